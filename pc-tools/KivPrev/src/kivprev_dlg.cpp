/*
 * Opens a topmost frame the size of a terminal screen, starts the configured programs and keeps
 * the configured windows placed over its client area. RunKivPrev takes the mutex, registers the
 * class and templates, then runs the frame modally. OnInitDialog reads the settings, measures and
 * sizes the window, and only then fills moves_, starts the programs and does the first layout.
 * Layout depends on metrics_ and moves_ and runs again at each WM_MOVE, so windows follow the
 * frame. WM_CLOSE first posts close messages to the configured windows, then ends the dialog.
 */
#include "kivprev/kivprev_dlg.h"

#include <cstdint>
#include <cstdlib>

#include "calltrace/stacklog.h"
#include "common/exec.h"
#include "common/kiv_window.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/static.h"
#include "platform/drawing/region.h"
#include "platform/files/pathstr.h"
#include "platform/machine/machine.h"
#include "platform/machine/system_info.h"
#include "platform/paint/paint.h"
#include "platform/windows/keys.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/tray.h"
#include "platform/windows/windows.h"

namespace kiv::kivprev {
namespace {

constexpr char16_t kTrace[] = u"KivPrev";

class CKivPrevAboutDlg : public kiv::ui::CDialog {
 public:
  CKivPrevAboutDlg() : CDialog(kAboutTemplateId, nullptr) {}
};

// Newer frames (from system version 6.2 on) have wide invisible borders. The version is
// compared as a pair: 10.0 is newer than 6.2.
bool NewStyleFrame() {
  win::OSVERSIONINFO version;
  // A failed version query counts as the older frame, so the client area is then cut out and no
  // correction applies.
  if (!win::GetVersionEx(&version)) return false;
  return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

// FindWindow takes a null name as "any", while an empty string would be compared as a name. The
// pointer belongs to the string passed in and is valid only as long as that string is unchanged.
const char16_t* AnyWhenEmpty(const std::u16string& name) { return name.empty() ? nullptr : name.c_str(); }

}  // namespace

// The result tells only whether the class was registered; both templates are registered either
// way.
bool RegisterKivPrevClassAndTemplates() {
  win::WNDCLASS dialogClass;
  // A class of its own lets others find the frame by kClassName, and DefDlgProc makes windows of
  // that class behave as dialogs.
  dialogClass.lpfnWndProc = win::DefDlgProc;
  dialogClass.cbWndExtra = 30;  // the dialog class's own extra bytes (DLGWINDOWEXTRA)
  dialogClass.lpszClassName = kClassName;
  const bool registered = win::RegisterClass(&dialogClass) != 0;

  kiv::dialogs::DialogTemplate frame;
  frame.className = kClassName;
  frame.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_VISIBLE;
  frame.title = u"Preview";
  // Only the size until OnInitDialog moves the window. It equals the default 240 x 320 client area
  // with a 21 pixel caption and 3 pixel borders: 240 + 6 and 21 + 320 + 3.
  frame.rect = win::RECT{0, 0, 246, 344};
  kiv::dialogs::RegisterTemplate(kFrameTemplateId, frame);

  kiv::dialogs::DialogTemplate about;
  about.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_VISIBLE;
  about.title = kAboutTitle;
  about.rect = win::RECT{20, 60, 220, 160};
  kiv::dialogs::ControlTemplate text;
  text.className = u"STATIC";
  text.text = kAboutText;
  text.id = 0xFFFF;
  text.rect = win::RECT{40, 12, 190, 30};
  kiv::dialogs::ControlTemplate ok;
  ok.className = u"BUTTON";
  ok.text = u"OK";
  ok.id = win::IDOK;
  ok.style = win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON;
  ok.rect = win::RECT{130, 40, 180, 60};
  about.controls = {text, ok};
  kiv::dialogs::RegisterTemplate(kAboutTemplateId, about);
  return registered;
}

CKivPrevDlg::CKivPrevDlg(std::u16string programFolder, std::u16string iniPath)
    : CDialog(kFrameTemplateId, nullptr), programFolder_(std::move(programFolder)), iniPath_(std::move(iniPath)) {}

win::BOOL CKivPrevDlg::OnInitDialog() {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, this, u"CKivPrevDlg::OnInitDialog", u"");
  CDialog::OnInitDialog();
  const win::HWND hwnd = GetSafeHwnd();
  // FALSE asks for this window's own copy of the system menu, which may be changed. With an empty
  // menu text not even the separator is added.
  if (const win::HMENU menu = win::GetSystemMenu(hwnd, win::FALSE); menu != 0 && kAboutMenuText[0] != 0) {
    win::AppendMenu(menu, win::MF_SEPARATOR, 0, nullptr);
    win::AppendMenu(menu, win::MF_STRING, kAboutCommand, kAboutMenuText);
  }
  settings_ = ReadSettings(iniPath_);
  win::SetWindowText(hwnd, settings_.title.c_str());

  // The frame as the system made it.
  win::RECT window;
  win::RECT client;
  win::GetWindowRect(hwnd, &window);
  win::GetClientRect(hwnd, &client);
  // The client corners are turned into screen coordinates so they can be subtracted from the
  // window rectangle. A window at 10,20,256,364 with its client area at 13,41,253,361 gives a
  // caption of 21 and borders of 3.
  win::POINT topLeft{client.left, client.top};
  win::POINT bottomRight{client.right, client.bottom};
  win::ClientToScreen(hwnd, &topLeft);
  win::ClientToScreen(hwnd, &bottomRight);
  metrics_.captionHeight = topLeft.y - window.top;
  metrics_.bottomBorder = window.bottom - bottomRight.y;
  metrics_.sideBorder = ((window.right - bottomRight.x) + (topLeft.x - window.left)) / 2;
  const bool newStyle = NewStyleFrame();
  metrics_.xCorrection = newStyle ? metrics_.sideBorder : 0;

  // Newer frames: the invisible borders count into the terminal's width and height, so the
  // terminal windows laid over the client area cover the window exactly.
  int width = settings_.clientWidth;
  int height = settings_.clientHeight;
  // With side borders of 8, a 240 x 320 setting becomes a 224 x 312 client area, and the whole
  // window is 240 wide again.
  if (newStyle) {
    width -= 2 * metrics_.sideBorder;
    height -= metrics_.sideBorder;
  }
  // The configured X and Y count from the work area's corner, not from the screen's.
  win::RECT work;
  win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
  const int frameWidth = 2 * metrics_.sideBorder + width;
  const int frameHeight = metrics_.captionHeight + height + metrics_.bottomBorder;
  win::MoveWindow(hwnd, work.left + settings_.x, work.top + settings_.y, frameWidth, frameHeight, win::TRUE);
  win::SetWindowPos(hwnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);

  if (!newStyle) {
    // The client area is cut out of the frame: what lies behind it shows and takes the clicks.
    const int left = metrics_.sideBorder;
    const int top = metrics_.captionHeight;
    // Region coordinates count from the window's top left corner. The four strips are caption,
    // left, right and bottom; the rectangle they leave out is exactly the client area.
    kiv::canvas::Region frameOnly;
    frameOnly.UnionRect({0, 0, frameWidth, top});
    frameOnly.UnionRect({0, top, left, top + height});
    frameOnly.UnionRect({left + width, top, frameWidth, top + height});
    frameOnly.UnionRect({0, top + height, frameWidth, frameHeight});
    win::SetWindowRgn(hwnd, &frameOnly, win::TRUE);
  }

  // Filled only after the frame has its place: a WM_MOVE caused by the calls above finds an empty
  // list and moves nothing.
  moves_ = settings_.moves;
  StartPrograms();

  win::SetForegroundWindow(hwnd);
  win::POINT origin{};
  win::ClientToScreen(hwnd, &origin);
  // Places the windows that exist by now. One that appears later is picked up at the next WM_MOVE.
  Layout(origin.x, origin.y);
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", 1);
  return win::TRUE;
}

void CKivPrevDlg::StartPrograms() {
  // The terminal programs find the preview tree (the program folder's parent) as their "\".
  if (settings_.programs.empty()) return;
  // Must come before the programs are started, since they inherit the environment. A value that is
  // already set is kept, and a folder without a host path leaves the variable unset.
  if (kiv::machine::Current().kind == kiv::machine::Kind::PC && std::getenv(kiv::machine::kDeviceRootVariable) == nullptr) {
    if (auto tree = kiv::machine::ToHostPath(kiv::path::Combine(programFolder_, u"..")))
      ::setenv(kiv::machine::kDeviceRootVariable, tree->c_str(), 1);
  }
  for (const std::u16string& program : settings_.programs) {
    const std::u16string path = kiv::path::Combine(programFolder_, program);
    kiv::cmn::Kiv_ExecWaitInput(path.c_str(), nullptr);
  }
}

void CKivPrevDlg::Layout(int clientX, int clientY) {
  for (const KivPrevMoveItem& item : moves_) {
    const win::HWND target = win::FindWindow(AnyWhenEmpty(item.className), AnyWhenEmpty(item.title));
    // A missing window is skipped without leaving the list, so later moves look for it again. The
    // frame itself must not be moved from here, even if an entry matches it.
    if (target == 0 || target == GetSafeHwnd()) continue;
    // Only the position is applied; the entry's width and height are not used. With a client
    // origin of 108,81 and a correction of 8, an entry at 0,0 lands at 100,81.
    win::SetWindowPos(target, win::HWND_TOPMOST, clientX + item.x - metrics_.xCorrection, clientY + item.y, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  }
}

// The messages are posted, not sent, so the frame ends without waiting for the other windows to
// close.
void CKivPrevDlg::OnClose() {
  for (const CloseItem& item : settings_.closes)
    kiv::cmn::Kiv_PostCloseMessage(AnyWhenEmpty(item.className), AnyWhenEmpty(item.title), 0);
  EndDialog(win::IDCANCEL);
}

// TRUE marks the key as handled, which keeps Enter and Escape from the dialog's default OK and
// Cancel handling. Other messages go on to the base class.
win::BOOL CKivPrevDlg::PreTranslateMessage(win::MSG* msg) {
  // The frame never closes by keyboard.
  if (msg->message == win::WM_KEYDOWN && (msg->wParam == win::VK_RETURN || msg->wParam == win::VK_ESCAPE))
    return win::TRUE;
  return CDialog::PreTranslateMessage(msg);
}

win::LRESULT CKivPrevDlg::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_SYSCOMMAND:
      // The system uses the low four bits of wParam for itself, so the command is compared only
      // after masking.
      if ((wParam & kSysCommandMask) == kAboutCommand) {
        CKivPrevAboutDlg about;
        about.DoModal();
        return 0;
      }
      break;
    case win::WM_MOVE: {
      const win::LRESULT result = CDialog::WindowProc(message, wParam, lParam);
      // WM_MOVE carries the client area's origin as two 16-bit halves. The signed casts keep
      // places left of or above the main screen: 0xFFF8 is -8, not 65528.
      Layout(static_cast<std::int16_t>(win::LOWORD(lParam)), static_cast<std::int16_t>(win::HIWORD(lParam)));
      return result;
    }
    case win::WM_CLOSE:
      OnClose();
      return 0;
    case win::WM_DESTROY:
      // From here on a late WM_MOVE has nothing to lay out.
      moves_.clear();
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

int RunKivPrev(const std::u16string& programFolder, const std::u16string& iniPath) {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, nullptr, u"CKivPrevApp::InitInstance", u"");
  const win::HANDLE mutex = kiv::cmn::GetAppMutex(kMutexName);
  // Without the mutex no frame is opened: a second start leaves here while the first one runs.
  if (mutex == 0) {
    if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", 0);
    return 0;
  }
  RegisterKivPrevClassAndTemplates();
  {
    // The inner block destroys the frame before the mutex is given back, so the next start cannot
    // overlap with it.
    CKivPrevDlg frame(programFolder, iniPath);
    frame.DoModal();
  }
  kiv::cmn::EndAppMutex(mutex);
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", 0);
  return 0;
}

}  // namespace kiv::kivprev
