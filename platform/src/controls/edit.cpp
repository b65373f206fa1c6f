/*
 * Implements a one-line text field whose text, selection, limit and scroll live in one Edit per
 * procedure. Typing, deleting and EM_REPLACESEL go through ReplaceSelection, which applies the
 * limit and places the caret, and then through Changed, which updates the window table and
 * notifies the parent. WM_SETTEXT stores its text directly but ends in Changed too. Painting works
 * from the same state and adjusts the scroll to the caret. Positions count UTF-16 units, and the
 * movement helpers step over a surrogate pair as one character.
 */
#include "platform/controls/edit.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "controls/control_support.h"
#include "controls/control_classes.h"
#include "platform/controls/colours.h"
#include "platform/controls/dialog.h"
#include "platform/text/text.h"
#include "platform/windows/keys.h"
#include "platform/windows/window_store.h"

namespace kiv::controls {
namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Anchor and caret may stand in either order, so code that needs a range takes Low and High. Both
// must stay within the text, since ReplaceSelection and Paint cut the string at them unchecked.
struct Edit {
  std::u16string text;
  std::size_t selStart = 0;  // anchor
  std::size_t selEnd = 0;    // caret
  std::size_t limit = win::kEditDefaultLimit;
  bool modified = false;
  win::HFONT font = 0;
  char16_t pendingHigh = 0;  // the first half of a pair typed as two characters
  int scroll = 0;            // pixels of the text scrolled out at the left
  bool child = false;        // made with a parent (WS_CHILD), which it keeps

  std::size_t Low() const { return std::min(selStart, selEnd); }
  std::size_t High() const { return std::max(selStart, selEnd); }

  // A position never stands between the halves of a pair.
  std::size_t Snap(std::size_t at) const {
    // For a letter followed by a pair (size 3), 2 falls inside the pair and becomes 1, while 9 is
    // cut to 3.
    at = std::min(at, text.size());
    if (at > 0 && at < text.size() && IsHigh(text[at - 1]) && IsLow(text[at])) --at;
    return at;
  }
  // In the same text 3 goes back to 1, across the whole pair; an unpaired half counts as one step.
  std::size_t Previous(std::size_t at) const {
    if (at == 0) return 0;
    return at >= 2 && IsLow(text[at - 1]) && IsHigh(text[at - 2]) ? at - 2 : at - 1;
  }
  std::size_t Next(std::size_t at) const {
    if (at >= text.size()) return text.size();
    return at + 1 < text.size() && IsHigh(text[at]) && IsLow(text[at + 1]) ? at + 2 : at + 1;
  }
};

// The window table keeps a copy of a top-level edit's text, so that the window lists show it.
// A child is in no list: its text is asked of it (WM_GETTEXT, from any thread), and a typed
// character copies nothing more.
void Mirror(win::HWND hwnd, const Edit& e) {
  if (!e.child) windows::StoreText(hwnd, e.text);
}

// The text is stored before the parent is told, because its handlers may read it at once. They run
// inside this call: one that sets the text again comes back here.
void Changed(win::HWND hwnd, const Edit& e) {
  Mirror(hwnd, e);
  NotifyParent(hwnd, win::EN_UPDATE);
  NotifyParent(hwnd, win::EN_CHANGE);
}

// Replaces the selection with insert when the limit leaves room for all of it (a pair is never
// split); true when anything changed.
bool ReplaceSelection(win::HWND hwnd, Edit& e, std::u16string_view insert) {
  const std::size_t low = e.Low();
  const std::size_t high = e.High();
  // Room is counted as if the selection were already gone: limit 10, 8 units of text and 3
  // selected leave 10 - 5 = 5. The comparison keeps the unsigned subtraction from wrapping when
  // the text is already over the limit, which WM_SETTEXT allows.
  const std::size_t room = e.limit > e.text.size() - (high - low) ? e.limit - (e.text.size() - (high - low)) : 0;
  // Input that is too long is cut to what fits, after EN_MAXTEXT; if nothing fits, text and
  // selection stay as they were. An empty insert never gets here, so deleting works even over the
  // limit.
  if (insert.size() > room) {
    const std::size_t fits = text::FittingLength(insert, room);
    NotifyParent(hwnd, win::EN_MAXTEXT);
    insert = insert.substr(0, fits);
    if (insert.empty()) return false;
  }
  // Low at the end means High is there too, so there is no selection to remove.
  if (low == e.text.size()) {
    e.text.append(insert);  // typing at the end, the usual case
  } else {
    e.text.replace(low, high - low, insert);
  }
  e.selStart = e.selEnd = low + insert.size();
  e.modified = true;
  return true;
}

char16_t Cased(win::DWORD style, char16_t c) {
  if ((style & win::ES_UPPERCASE) != 0) c = text::ToUpper(c);
  if ((style & win::ES_LOWERCASE) != 0) c = text::ToLower(c);
  return c;
}

void OnChar(win::HWND hwnd, Edit& e, char16_t c) {
  const win::DWORD style = StyleOf(hwnd);
  if ((style & win::ES_READONLY) != 0) return;
  if (c == 0x08) {
    // Backspace without a selection first selects the character before the caret, then deletes
    // like any selection. At position 0 the selection stays empty, and the next test stops it
    // there.
    if (e.Low() == e.High()) e.selStart = e.Previous(e.selEnd);
    if (e.Low() != e.High() && ReplaceSelection(hwnd, e, u"")) Changed(hwnd, e);
    return;
  }
  if (c < 0x20 || c == 0x7F) return;  // Enter, Escape, Tab and control characters are not text
  // A character above U+FFFF arrives as two messages: for U+1F600, 0xD83D waits here until 0xDE00
  // comes. Both then go in together, so the limit cannot part them and the parent hears of one
  // change.
  if (IsHigh(c)) {
    e.pendingHigh = c;
    return;
  }
  std::array<char16_t, 2> insert{};
  std::size_t length = 1;
  if (IsLow(c)) {
    // A second half without a first is dropped.
    if (e.pendingHigh == 0) return;
    insert = {e.pendingHigh, c};
    length = 2;
  } else {
    if ((style & win::ES_NUMBER) != 0 && (c < u'0' || c > u'9')) return;
    insert[0] = Cased(style, c);
  }
  e.pendingHigh = 0;
  if (ReplaceSelection(hwnd, e, std::u16string_view(insert.data(), length))) Changed(hwnd, e);
}

// IsDialogMessage and MoveFocus act on these: arrows reach OnKey instead of moving the focus, and
// arriving by Tab selects the whole text. DLGC_WANTTAB is absent, so Tab still leaves the field.
constexpr win::LRESULT kDialogCode = win::DLGC_WANTCHARS | win::DLGC_HASSETSEL | win::DLGC_WANTARROWS;

void OnKey(win::HWND hwnd, Edit& e, win::UINT key) {
  switch (key) {
    // With a selection, Left and Right collapse it to its near end without a further step: for 2
    // to 5, Left gives 2 and Right gives 5.
    case win::VK_LEFT: e.selStart = e.selEnd = e.Low() != e.High() ? e.Low() : e.Previous(e.selEnd); break;
    case win::VK_RIGHT: e.selStart = e.selEnd = e.Low() != e.High() ? e.High() : e.Next(e.selEnd); break;
    case win::VK_HOME: e.selStart = e.selEnd = 0; break;
    case win::VK_END: e.selStart = e.selEnd = e.text.size(); break;
    case win::VK_DELETE:
      if ((StyleOf(hwnd) & win::ES_READONLY) != 0) break;
      // Like Backspace, but the caret moves over the next character to form the selection.
      if (e.Low() == e.High()) e.selEnd = e.Next(e.selEnd);
      if (e.Low() != e.High() && ReplaceSelection(hwnd, e, u"")) Changed(hwnd, e);
      break;
    default: break;
  }
}

void Paint(win::HWND hwnd, Edit& e) {
  ControlPaint p(hwnd, e.font);
  if (!p.ok()) return;
  auto& c = p.canvas();
  const win::DWORD style = StyleOf(hwnd);
  const win::HBRUSH brush = ControlColour(hwnd, win::WM_CTLCOLOREDIT, p.dc());
  win::RECT area = ClientOf(hwnd);
  c.FillRect(area, brush);
  const win::DWORD exStyle = static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_EXSTYLE));
  if ((exStyle & win::WS_EX_CLIENTEDGE) != 0 || (style & win::WS_BORDER) != 0) {
    Frame(c, area, (style & win::WS_BORDER) != 0 ? win::RGB(0, 0, 0) : win::RGB(128, 128, 128));
    area = {area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
  }
  area = {area.left + 1, area.top, area.right - 1, area.bottom};
  // One star for each UTF-16 unit, so that positions in the text are valid in the shown string
  // too.
  const std::u16string shown = (style & win::ES_PASSWORD) != 0 ? std::u16string(e.text.size(), u'*') : e.text;
  const int textWidth = c.GetTextExtent(shown).width;
  // Measured on a fixed character, so that an empty field still has a line height for its caret.
  const int textHeight = c.GetTextExtent(u"0").height;
  const int areaWidth = std::max<int>(0, area.right - area.left);
  auto xOf = [&](std::size_t at) { return c.GetTextExtent(std::u16string_view(shown).substr(0, at)).width; };
  const int caretX = xOf(e.selEnd);
  int left = area.left;
  if ((style & win::ES_RIGHT) != 0 && textWidth < areaWidth) left = area.right - textWidth;
  if ((style & win::ES_CENTER) != 0 && textWidth < areaWidth) left = area.left + (areaWidth - textWidth) / 2;
  // With an area of 100 and the caret at 130, the scroll becomes 31 and the caret lands on the
  // last pixel, 99. If it then moves to 20, the scroll drops to 20 and it stands at the left edge.
  // Text exactly as wide as the area counts as too wide, because a caret at its end needs one more
  // pixel.
  if (textWidth >= areaWidth) {
    // Scrolled so that the caret stays in view.
    if (caretX - e.scroll > areaWidth - 1) e.scroll = caretX - areaWidth + 1;
    if (caretX < e.scroll) e.scroll = caretX;
    left = area.left - e.scroll;
  } else {
    e.scroll = 0;
  }
  const int top = area.top + (area.bottom - area.top - textHeight) / 2;
  const int mode = c.SetBkMode(win::TRANSPARENT);
  if ((style & win::WS_DISABLED) != 0) c.SetTextColor(win::GetSysColor(win::COLOR_GRAYTEXT));
  c.ExtTextOut(left, top, win::ETO_CLIPPED, &area, shown);
  const bool focused = win::GetFocus() == hwnd;
  // The selected part is drawn a second time over the plain text in highlight colours. Without the
  // focus neither selection nor caret is shown.
  if (focused && e.Low() != e.High()) {
    const int x0 = left + xOf(e.Low());
    const int x1 = left + xOf(e.High());
    const win::RECT sel{x0, top, x1, top + textHeight};
    const win::COLORREF text = c.SetTextColor(win::GetSysColor(win::COLOR_HIGHLIGHTTEXT));
    c.SetBkColor(win::GetSysColor(win::COLOR_HIGHLIGHT));
    c.ExtTextOut(x0, top, win::ETO_OPAQUE | win::ETO_CLIPPED, &sel,
                 std::u16string_view(shown).substr(e.Low(), e.High() - e.Low()));
    c.SetTextColor(text);
  } else if (focused) {
    const win::RECT caret{left + caretX, top, left + caretX + 1, top + textHeight};
    // An opaque, empty text output fills its rectangle with the background colour, so the caret
    // takes the text colour as background.
    c.SetBkColor(c.GetTextColor());
    c.ExtTextOut(0, 0, win::ETO_OPAQUE, &caret, u"");
  }
  c.SetBkMode(mode);
}

win::LRESULT EditProc(Edit& e, win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_CREATE:
      // The creation text is taken without the limit and without notifying the parent. The child
      // flag set here decides in Mirror whether the window table gets copies.
      if (auto* cs = messages::ParamAs<const win::CREATESTRUCT>(lParam); cs != nullptr) {
        if (cs->lpszName != nullptr) e.text = cs->lpszName;
        e.child = (static_cast<win::DWORD>(cs->style) & win::WS_CHILD) != 0;
      }
      return 0;
    case win::WM_SETTEXT: {
      const auto* text = messages::ParamAs<const char16_t>(lParam);
      e.text = text != nullptr ? text : u"";
      e.selStart = e.selEnd = 0;
      e.scroll = 0;
      e.modified = false;
      e.pendingHigh = 0;
      Changed(hwnd, e);
      return win::TRUE;
    }
    case win::WM_GETTEXT:
      return text::CopyFitting(e.text, messages::ParamAs<char16_t>(lParam), static_cast<int>(wParam));
    case win::WM_GETTEXTLENGTH:
      return static_cast<win::LRESULT>(e.text.size());
    case win::WM_CHAR:
      OnChar(hwnd, e, static_cast<char16_t>(wParam));
      return 0;
    case win::WM_KEYDOWN:
      OnKey(hwnd, e, wParam);
      return 0;
    case win::WM_KEYUP:
      return win::DefWindowProc(hwnd, message, wParam, lParam);
    case win::WM_SETFOCUS:
      NotifyParent(hwnd, win::EN_SETFOCUS);
      return 0;
    case win::WM_KILLFOCUS:
      // A waiting first half is forgotten, so it cannot join a second half typed after the focus
      // returns.
      e.pendingHigh = 0;
      NotifyParent(hwnd, win::EN_KILLFOCUS);
      return 0;
    case win::WM_GETDLGCODE:
      return kDialogCode;
    case win::WM_SETFONT:
      e.font = static_cast<win::HFONT>(wParam);
      return 0;
    case win::WM_GETFONT:
      return static_cast<win::LRESULT>(e.font);
    case win::EM_GETSEL: {
      if (auto* start = messages::ParamAs<win::DWORD>(static_cast<win::LPARAM>(wParam))) *start = static_cast<win::DWORD>(e.Low());
      if (auto* end = messages::ParamAs<win::DWORD>(lParam)) *end = static_cast<win::DWORD>(e.High());
      // The packed result has 16 bits for each end, so larger positions read 0xFFFF; the two
      // pointers receive the uncapped values.
      return static_cast<win::LRESULT>(win::MAKELONG(static_cast<win::WORD>(std::min<std::size_t>(e.Low(), 0xFFFF)),
                                                     static_cast<win::WORD>(std::min<std::size_t>(e.High(), 0xFFFF))));
    }
    case win::EM_SETSEL: {
      const auto start = static_cast<win::LONG>(wParam);
      const auto end = static_cast<win::LONG>(lParam);
      // A negative start drops the selection, a negative end means the end of the text: 0, -1
      // selects everything. Start may lie after end: 5, 2 puts the caret at 2.
      if (start < 0) {
        e.selStart = e.selEnd;  // no selection, caret where it was
      } else {
        e.selStart = e.Snap(static_cast<std::size_t>(start));
        e.selEnd = end < 0 ? e.text.size() : e.Snap(static_cast<std::size_t>(end));
      }
      return 0;
    }
    case win::EM_REPLACESEL: {
      const auto* text = messages::ParamAs<const char16_t>(lParam);
      // A null text deletes the selection. ES_READONLY is tested for keys and characters, not
      // here, so a program can still change a read-only field.
      if (ReplaceSelection(hwnd, e, text != nullptr ? text : u"")) Changed(hwnd, e);
      return 0;
    }
    case win::EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer than a new limit is kept; the limit
      // applies to later insertions.
      e.limit = wParam == 0 ? win::kEditLargestLimit : wParam;
      return 0;
    case win::EM_GETLIMITTEXT:
      return static_cast<win::LRESULT>(std::min<std::size_t>(e.limit, 0x7FFFFFFF));
    case win::EM_GETMODIFY:
      return e.modified ? win::TRUE : win::FALSE;
    case win::EM_SETMODIFY:
      e.modified = wParam != 0;
      return 0;
    case win::EM_SETREADONLY: {
      const win::DWORD style = StyleOf(hwnd);
      win::SetWindowLong(hwnd, win::GWL_STYLE,
                         static_cast<win::LONG>(wParam ? style | win::ES_READONLY : style & ~win::ES_READONLY));
      return win::TRUE;
    }
    case win::WM_PAINT:
      Paint(hwnd, e);
      return 0;
    default:
      return win::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

// Each call makes a new Edit, which the returned procedure and its copies share and keep alive.
windows::WindowProc MakeEditProc() {
  auto state = std::make_shared<Edit>();
  return [state](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return EditProc(*state, hwnd, message, wParam, lParam);
  };
}

}  // namespace kiv::controls
