#include <algorithm>
#include <array>

#include "calltrace/stacklog_wrappers.h"

namespace {

struct MessageName {
  win::UINT number;
  const char16_t* name;
};

// The messages the trace names; every other number is "NOMSGSTR".
constexpr std::array<MessageName, 105> kMessageNames{{
    {0x0000, u"WM_NULL"},
    {0x0001, u"WM_CREATE"},
    {0x0002, u"WM_DESTROY"},
    {0x0003, u"WM_MOVE"},
    {0x0005, u"WM_SIZE"},
    {0x0006, u"WM_ACTIVATE"},
    {0x0007, u"WM_SETFOCUS"},
    {0x0008, u"WM_KILLFOCUS"},
    {0x000B, u"WM_SETREDRAW"},
    {0x000C, u"WM_SETTEXT"},
    {0x000D, u"WM_GETTEXT"},
    {0x000E, u"WM_GETTEXTLENGTH"},
    {0x000F, u"WM_PAINT"},
    {0x0010, u"WM_CLOSE"},
    {0x0012, u"WM_QUIT"},
    {0x0014, u"WM_ERASEBKGND"},
    {0x0015, u"WM_SYSCOLORCHANGE"},
    {0x0018, u"WM_SHOWWINDOW"},
    {0x001A, u"WM_WININICHANGE"},
    {0x001D, u"WM_FONTCHANGE"},
    {0x001F, u"WM_CANCELMODE"},
    {0x0020, u"WM_SETCURSOR"},
    {0x0028, u"WM_NEXTDLGCTL"},
    {0x002B, u"WM_DRAWITEM"},
    {0x002C, u"WM_MEASUREITEM"},
    {0x002D, u"WM_DELETEITEM"},
    {0x002E, u"WM_VKEYTOITEM"},
    {0x002F, u"WM_CHARTOITEM"},
    {0x0030, u"WM_SETFONT"},
    {0x0031, u"WM_GETFONT"},
    {0x0037, u"WM_QUERYDRAGICON"},
    {0x0039, u"WM_COMPAREITEM"},
    {0x0047, u"WM_WINDOWPOSCHANGED"},
    {0x004A, u"WM_COPYDATA"},
    {0x004E, u"WM_NOTIFY"},
    {0x0053, u"WM_HELP"},
    {0x007D, u"WM_STYLECHANGED"},
    {0x0087, u"WM_GETDLGCODE"},
    {0x0100, u"WM_KEYDOWN"},
    {0x0101, u"WM_KEYUP"},
    {0x0102, u"WM_CHAR"},
    {0x0103, u"WM_DEADCHAR"},
    {0x0104, u"WM_SYSKEYDOWN"},
    {0x0105, u"WM_SYSKEYUP"},
    {0x0106, u"WM_SYSCHAR"},
    {0x0107, u"WM_SYSDEADCHAR"},
    {0x0108, u"WM_KEYLAST"},
    {0x010C, u"WM_IM_INFO"},
    {0x010D, u"WM_IME_STARTCOMPOSITION"},
    {0x010E, u"WM_IME_ENDCOMPOSITION"},
    {0x010F, u"WM_IME_KEYLAST"},
    {0x0110, u"WM_INITDIALOG"},
    {0x0111, u"WM_COMMAND"},
    {0x0112, u"WM_SYSCOMMAND"},
    {0x0113, u"WM_TIMER"},
    {0x0114, u"WM_HSCROLL"},
    {0x0115, u"WM_VSCROLL"},
    {0x0117, u"WM_INITMENUPOPUP"},
    {0x0120, u"WM_MENUCHAR"},
    {0x0132, u"WM_CTLCOLORMSGBOX"},
    {0x0133, u"WM_CTLCOLOREDIT"},
    {0x0134, u"WM_CTLCOLORLISTBOX"},
    {0x0135, u"WM_CTLCOLORBTN"},
    {0x0136, u"WM_CTLCOLORDLG"},
    {0x0137, u"WM_CTLCOLORSCROLLBAR"},
    {0x0138, u"WM_CTLCOLORSTATIC"},
    {0x0200, u"WM_MOUSEMOVE"},
    {0x0201, u"WM_LBUTTONDOWN"},
    {0x0202, u"WM_LBUTTONUP"},
    {0x0203, u"WM_LBUTTONDBLCLK"},
    {0x0204, u"WM_RBUTTONDOWN"},
    {0x0205, u"WM_RBUTTONUP"},
    {0x0206, u"WM_RBUTTONDBLCLK"},
    {0x0207, u"WM_MBUTTONDOWN"},
    {0x0208, u"WM_MBUTTONUP"},
    {0x0209, u"WM_MBUTTONDBLCLK"},
    {0x020A, u"WM_MOUSEWHEEL"},
    {0x0211, u"WM_ENTERMENULOOP"},
    {0x0212, u"WM_EXITMENULOOP"},
    {0x0215, u"WM_CAPTURECHANGED"},
    {0x0281, u"WM_IME_SETCONTEXT"},
    {0x0282, u"WM_IME_NOTIFY"},
    {0x0283, u"WM_IME_CONTROL"},
    {0x0284, u"WM_IME_COMPOSITIONFULL"},
    {0x0285, u"WM_IME_SELECT"},
    {0x0286, u"WM_IME_CHAR"},
    {0x0287, u"WM_IME_SYSTEM"},
    {0x0288, u"WM_IME_REQUEST"},
    {0x0290, u"WM_IME_KEYDOWN"},
    {0x0291, u"WM_IME_KEYUP"},
    {0x0300, u"WM_CUT"},
    {0x0301, u"WM_COPY"},
    {0x0302, u"WM_PASTE"},
    {0x0303, u"WM_CLEAR"},
    {0x0304, u"WM_UNDO"},
    {0x0305, u"WM_RENDERFORMAT"},
    {0x0306, u"WM_RENDERALLFORMATS"},
    {0x0307, u"WM_DESTROYCLIPBOARD"},
    {0x030F, u"WM_QUERYNEWPALETTE"},
    {0x0311, u"WM_PALETTECHANGED"},
    {0x03FD, u"WM_DBNOTIFICATION"},
    {0x03FE, u"WM_NETCONNECT"},
    {0x03FF, u"WM_HIBERNATE"},
    {0x040A, u"UWM_EXECAPP"},
    {0x8000, u"WM_APP"},
}};

constexpr bool SortedByNumber() {
  for (std::size_t i = 1; i < kMessageNames.size(); ++i)
    if (kMessageNames[i - 1].number >= kMessageNames[i].number) return false;
  return true;
}
static_assert(SortedByNumber(), "kMessageNames must stay sorted for the binary search");

}  // namespace

extern "C" const char16_t* LogGetMsgStr(win::UINT message) {
  auto it = std::lower_bound(kMessageNames.begin(), kMessageNames.end(), message,
                             [](const MessageName& m, win::UINT n) { return m.number < n; });
  return it != kMessageNames.end() && it->number == message ? it->name : u"NOMSGSTR";
}
