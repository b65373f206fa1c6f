/*
 * One program plays two parts, chosen in RunKivNavi by its arguments. Without arguments it is the
 * navigator: a tray icon and menu over a window that starts the configured programs, counts link
 * events and, when destroyed, closes the configured windows. A registered message carrying a
 * number makes the navigator start the program again with the matching message file, and that copy
 * slides a topmost window in from below the screen. Both windows take the same path: DoModal
 * creates the window, OnInitDialog sets it up, and a modal loop feeds WindowProc until EndDialog.
 */
#include "kivnavi/kivnavi_dlg.h"

#include <array>
#include <vector>

#include "calltrace/stacklog.h"
#include "common/about_box.h"
#include "common/drawing.h"
#include "common/exec.h"
#include "common/kiv_window.h"
#include "common/lang.h"
#include "common/product_version.h"
#include "kivtrigger/close_with_code.h"
#include "platform/codepage/format.h"
#include "platform/drawing/gdi.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/base/handles.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/ui/dialog.h"
#include "platform/machine/hostpath.h"
#include "platform/paint/paint.h"
#include "platform/process/process.h"
#include "platform/text/commandline.h"
#include "platform/text/text.h"
#include "platform/windows/layered.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/process/shell_execute.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/timers.h"
#include "platform/windows/windows.h"

namespace kiv::navi {
namespace {

constexpr char16_t kTrace[] = u"KivNavi";

// A setting's program joined to the program folder (an absolute one stands for itself).
std::u16string InFolder(const std::u16string& folder, const std::u16string& name) {
  return kiv::path::Combine(folder, name);
}

// A folder of that name does not count as a file.
bool FileExists(const std::u16string& path) {
  const win::DWORD a = win::GetFileAttributes(path.c_str());
  return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Starts a program with its parameters: never through a command interpreter.
void StartProgram(const std::u16string& program, const std::u16string& arguments, const std::u16string& folder) {
  // The quoted program name must lead the line, because the started program takes the first word
  // as its own name. The line is a local string since CreateProcess wants a writable buffer.
  std::u16string line = kiv::process::QuoteProgramName(program) + (arguments.empty() ? u"" : u" " + arguments);
  win::STARTUPINFO startup{};
  win::PROCESS_INFORMATION process{};
  if (win::CreateProcess(program.c_str(), line.data(), nullptr, nullptr, 0, 0, nullptr, folder.c_str(), &startup,
                         &process)) {
    // Closing both handles does not end the program; nobody waits for it, and keeping them would
    // leak two handles per start.
    win::CloseHandle(process.hThread);
    win::CloseHandle(process.hProcess);
  }
}

// CKivNaviAboutDlg: its caption and version line are set when it opens.
class CKivNaviAboutDlg : public kiv::ui::CDialog {
 public:
  CKivNaviAboutDlg(std::u16string caption, std::u16string version)
      : CDialog(kAboutTemplateId, nullptr), caption_(std::move(caption)), version_(std::move(version)) {
    // The static makes the template register once, at the first about box. Its caption and version
    // are left blank because OnInitDialog fills them in for each box.
    static const bool registered = [] {
      kiv::dialogs::RegisterTemplate(kAboutTemplateId, kiv::cmn::AboutBoxTemplate(u"", kVersionLine, u""));
      return true;
    }();
    static_cast<void>(registered);
  }

  win::BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    win::SetWindowText(GetSafeHwnd(), caption_.c_str());
    win::SetDlgItemText(GetSafeHwnd(), kVersionLine, version_.c_str());
    return win::TRUE;
  }

 private:
  std::u16string caption_, version_;
};

// A shell entry: the verb opens a document with the program its extension names; where no
// program is named, an "open" (or no verb) runs the file as a program. The outcome is ignored.
void ShellOpen(const KivNaviMenuItem& item, const std::u16string& folder) {
  const std::u16string file = InFolder(folder, item.file);
  win::SHELLEXECUTEINFO info{};
  // A null verb asks for the default action of the file's type.
  info.lpVerb = item.param.empty() ? nullptr : item.param.c_str();
  info.lpFile = file.c_str();
  info.lpParameters = item.args.empty() ? nullptr : item.args.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = win::SW_SHOWNORMAL;
  if (win::ShellExecuteEx(&info)) return;
  const bool open = item.param.empty() || kiv::text::EqualsNoCase(item.param, u"open");
  // Only a missing association leads to a direct start. A failed "print", or an "open" that fails
  // for another reason, ends here without a message.
  if (open && info.hInstApp == win::SE_ERR_NOASSOC) StartProgram(file, item.args, folder);
}

}  // namespace

// Alpha runs from 0, invisible, to 255, opaque. The colour key 0 has no effect because only
// LWA_ALPHA is set, and the window needs WS_EX_LAYERED.
int SetAlpha(win::BYTE alpha, win::HWND window) {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, nullptr, u"SetAlpha", u"%d", alpha);
  win::SetLayeredWindowAttributes(window, 0, alpha, win::LWA_ALPHA);
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", 0);
  return 0;
}

// ---- navigator --------------------------------------------------------------------------------

CKivNaviDlg::CKivNaviDlg(std::u16string programFolder, NaviSettings settings, std::u16string self)
    : programFolder_(std::move(programFolder)), settings_(std::move(settings)), self_(std::move(self)) {}

// Gives -1 when the window cannot be created, otherwise the value passed to EndDialog: 0 from the
// menu's end entry, IDCANCEL from WM_CLOSE. The handler captures this, so the object must outlive
// its window.
std::intptr_t CKivNaviDlg::DoModal() {
  hwnd_ = kiv::trigger::CreateProgramWindow(kNaviTitle, [this](win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                                                win::LPARAM lParam) {
    return WindowProc(hwnd, message, wParam, lParam);
  });
  if (hwnd_ == 0) return -1;
  OnInitDialog();
  return kiv::modal::RunModalLoop(hwnd_, 0);
}

void CKivNaviDlg::OnInitDialog() {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, this, u"CKivNaviDlg::OnInitDialog", u"");
  naviMsg_ = win::RegisterWindowMessage(u"KIVNAVI_MSG");
  zlyMsg_ = win::RegisterWindowMessage(u"KIVLINK_ZLYMSG");
  tray_.hWnd = hwnd_;
  tray_.uID = 0;
  tray_.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
  tray_.uCallbackMessage = kTrayCallback;
  tray_.hIcon = win::LoadIcon(0, kIdleIcon);
  // At most 63 characters are copied. copy adds no terminator; the zeros that tray_ was
  // initialised with end the text.
  settings_.tooltip.copy(tray_.szTip, std::min<std::size_t>(settings_.tooltip.size(), 63));
  win::Shell_NotifyIcon(win::NIM_ADD, &tray_);
  // Set before the start list runs, so relative paths used from here on count from the program
  // folder.
  win::SetCurrentDirectory(programFolder_.c_str());
  for (const StartEntry& entry : settings_.start) {
    const std::u16string program = InFolder(programFolder_, entry.program);
    // A program that cannot start is passed over.
    kiv::cmn::Kiv_ExecWaitInput(program.c_str(), entry.arguments.empty() ? nullptr : entry.arguments.c_str());
  }
  win::SetTimer(hwnd_, kActivityTimer, 1000, nullptr);
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", 1);
}

// The two registered messages get their numbers at run time, so they are compared before the
// switch and cannot be case labels. Their members stay 0 until OnInitDialog, or if registering
// fails; the tests against 0 keep WM_NULL, which is message 0 and which OnTrayCallback posts, from
// being taken for one of them.
win::LRESULT CKivNaviDlg::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == zlyMsg_ && zlyMsg_ != 0) {
    ++count_;
    return 0;
  }
  if (message == naviMsg_ && naviMsg_ != 0) return OnKivNaviMsg(lParam);
  switch (message) {
    case kTrayCallback: OnTrayCallback(lParam); break;
    case win::WM_COMMAND:
      // A high word of 0 marks a menu choice. Commands outside the menu's range go on to the
      // default handling.
      if (win::HIWORD(wParam) == 0 && OnMenuCommand(win::LOWORD(wParam))) return 0;
      break;
    case win::WM_TIMER:
      if (wParam == kActivityTimer) OnTimer();
      return 0;
    case win::WM_CLOSE: win::EndDialog(hwnd_, win::IDCANCEL); return 0;
    case win::WM_DESTROY: OnDestroy(); break;
    default: break;
  }
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

void CKivNaviDlg::OnTrayCallback(win::LPARAM lParam) {
  if (static_cast<win::UINT>(lParam) != win::WM_RBUTTONDOWN) return;  // left clicks do nothing
  win::POINT at;
  win::GetCursorPos(&at);
  const win::HMENU menu = win::CreatePopupMenu();
  for (const KivNaviMenuItem& item : settings_.menu) {
    if (item.name.empty()) break;
    if (item.IsSeparator()) {
      win::AppendMenu(menu, win::MF_SEPARATOR, 0, nullptr);
    } else {
      // The command must be kFirstMenuCommand plus the item's index in settings_.menu, since
      // OnMenuCommand turns it back into that index.
      win::AppendMenu(menu, win::MF_STRING, item.command, item.name.c_str());
    }
  }
  // Without the foreground, the menu would stay open when the user clicks elsewhere. The WM_NULL
  // posted after it belongs to the same well-known tray menu practice. The choice itself arrives
  // later as WM_COMMAND.
  win::SetForegroundWindow(hwnd_);
  win::TrackPopupMenu(menu, win::TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd_, nullptr);
  win::PostMessage(hwnd_, win::WM_NULL, 0, 0);
  win::DestroyMenu(menu);
}

bool CKivNaviDlg::OnMenuCommand(win::UINT id) {
  // Commands 3000 to 3015 belong to the menu: 3002 is slot 2. One beyond the loaded items still
  // counts as handled but does nothing, as does an unknown type.
  if (id < kFirstMenuCommand || id >= kFirstMenuCommand + kMenuSlots) return false;
  const std::size_t slot = id - kFirstMenuCommand;
  if (slot >= settings_.menu.size()) return true;
  const KivNaviMenuItem& item = settings_.menu[slot];
  if (item.type == u"end") {
    if (win::MessageBox(hwnd_, item.param.c_str(), settings_.tooltip.c_str(), win::MB_YESNO) == win::IDYES)
      win::EndDialog(hwnd_, 0);
  } else if (item.type == u"ver") {
    std::array<char16_t, 64> version{};
    kiv::cmn::Kiv_GetProductVersion(self_.c_str(), version.data());
    CKivNaviAboutDlg about(settings_.aboutTitle, kiv::text::Format(u"Datrove Version %s", version.data()));
    about.DoModal();
  } else if (item.type == u"shell") {
    ShellOpen(item, programFolder_);
  }
  return true;
}

// Compares the event count with that of the last tick: with seen_ 5 and count_ 8 an activity icon
// is due, and if no event follows, the next tick brings back the idle one. tray_.hIcon is used as
// an icon number here, so LoadIcon has to return the number it was given.
void CKivNaviDlg::OnTimer() {
  const win::UINT icon = NextTrayIcon(tray_.hIcon, count_, seen_);
  seen_ = count_;
  if (icon != tray_.hIcon) SetTrayIcon(icon);
}

void CKivNaviDlg::SetTrayIcon(win::UINT icon) {
  tray_.hIcon = win::LoadIcon(0, icon);
  win::Shell_NotifyIcon(win::NIM_MODIFY, &tray_);
}

// Number 7 gives KivNavi_00000007.txt in the program folder. The path is quoted if it has spaces,
// because RunKivNavi in the new copy reads only the first argument as the file. The answer is 1
// when the copy was started, else 0.
win::LRESULT CKivNaviDlg::OnKivNaviMsg(win::LPARAM number) {
  std::u16string file = InFolder(programFolder_, kiv::text::Format(u"KivNavi_%08d.txt", number));
  kiv::path::QuoteSpaces(file);
  return kiv::cmn::Kiv_ExecNoWait(self_.c_str(), file.c_str()) ? 1 : 0;
}

void CKivNaviDlg::OnDestroy() {
  // Stopped first, because the loop below dispatches messages and a tick could otherwise still
  // change the icon.
  win::KillTimer(hwnd_, kActivityTimer);
  kiv::windows::WindowOptions options;
  options.title = settings_.tooltip;
  options.style = win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE;
  const win::HWND ending = kiv::windows::Create(options);
  kiv::windows::WindowOptions text;
  text.className = u"STATIC";
  text.title = settings_.endMessage;
  text.style = win::WS_CHILD | win::WS_VISIBLE;
  text.parent = ending;
  text.id = 1002;
  kiv::windows::Create(text);
  // Waiting messages are dispatched before each slot, so the ending window can paint between the
  // closes. An empty class or title is passed as null, meaning any. The tray icon goes only after
  // the last slot.
  for (std::size_t n = 0; n < settings_.close.size(); ++n) {
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    if (!settings_.closeSet[n]) continue;
    const CloseEntry& entry = settings_.close[n];
    kiv::cmn::Kiv_PostCloseMessage(entry.className.empty() ? nullptr : entry.className.c_str(),
                                   entry.title.empty() ? nullptr : entry.title.c_str(), 500);
  }
  win::Shell_NotifyIcon(win::NIM_DELETE, &tray_);
  if (ending != 0) win::DestroyWindow(ending);
}

// ---- message window ---------------------------------------------------------------------------

CKivNaviMsgDlg::CKivNaviMsgDlg(std::u16string programFolder, NaviMessage message)
    : programFolder_(std::move(programFolder)), message_(std::move(message)) {}

// The object owns the bitmap, which is why copying is deleted: two copies would delete the same
// handle.
CKivNaviMsgDlg::~CKivNaviMsgDlg() {
  if (background_ != 0) win::DeleteObject(background_);
}

// The window is created without WS_VISIBLE and shown by OnInitDialog once size and place are
// known. WS_EX_NOACTIVATE keeps it from taking the focus from the user's work.
std::intptr_t CKivNaviMsgDlg::DoModal() {
  kiv::windows::WindowOptions options;
  options.className = u"#32770";
  options.title = kMessageTitle;
  options.style = win::WS_POPUP;
  options.exStyle = win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE | win::WS_EX_LAYERED;
  options.proc = [this](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return WindowProc(hwnd, message, wParam, lParam);
  };
  hwnd_ = kiv::windows::Create(options);
  if (hwnd_ == 0) return -1;
  OnInitDialog();
  return kiv::modal::RunModalLoop(hwnd_, 0);
}

void CKivNaviMsgDlg::OnInitDialog() {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, this, u"CKivNaviMsgDlg::OnInitDialog", u"");
  const int screenRight = win::GetSystemMetrics(win::SM_CXSCREEN);
  const int screenBottom = win::GetSystemMetrics(win::SM_CYSCREEN);
  const std::u16string bitmap = InFolder(programFolder_, message_.bitmap);
  // A missing picture is reported by its path and the window goes on with its default 300 by 100.
  // A picture that exists but does not load leaves the same size, without a message.
  if (win::GetFileAttributes(bitmap.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
    win::MessageBox(hwnd_, bitmap.c_str(), nullptr, win::MB_OK);
  } else if ((background_ = kiv::cmn::Kiv_LoadBitmap(bitmap.c_str())) != 0) {
    win::BITMAP info;
    win::GetObject(background_, sizeof info, &info);
    width_ = info.bmWidth;
    height_ = info.bmHeight;
  }
  if (const std::u16string picture = InFolder(programFolder_, message_.buttonBitmap);
      !message_.buttonBitmap.empty() && FileExists(picture)) {
    auto button = std::make_unique<kiv::app::CKivImgBtn>();
    // The button is 120 by 40, centred, its lower edge 20 above the window's. At 300 by 100 it
    // spans 90 to 210 across and 40 to 80 down.
    const int left = (width_ - 120) / 2;
    const win::RECT place{left, height_ - 60, left + 120, height_ - 20};
    if (button->Create(u"", win::WS_CHILD | win::WS_VISIBLE, place, kiv::ui::CWnd::FromHandle(hwnd_), kCloseButton)) {
      button->SetCtrlImage(picture.c_str());
      // Kept only when creation succeeded, because a set button_ makes SlideStepAt leave the
      // window waiting for a click.
      button_ = std::move(button);
    }
  }
  // Leaves 100 pixels free at the right: a screen 1920 wide and a window 300 wide give 1520.
  left_ = screenRight - 100 - width_;
  top_ = screenBottom;  // just below the visible screen
  win::SetWindowPos(hwnd_, win::HWND_TOPMOST, left_, top_, width_, height_, win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW);
  SetAlpha(200, hwnd_);
  win::SetTimer(hwnd_, kSlideTimer, 50, nullptr);
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", 1);
}

void CKivNaviMsgDlg::MoveTo(int left, int top) {
  left_ = left;
  top_ = top;
  win::SetWindowPos(hwnd_, win::HWND_TOPMOST, left_, top_, 0, 0, win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

// Carries out one step of the slide. The move comes before the end, so a final step can do both.
// When the timer stops without an end, no more ticks come and the window stays until the close
// button's WM_COMMAND.
void CKivNaviMsgDlg::OnTimer() {
  const SlideStep step = SlideStepAt(tick_, button_ != nullptr);
  if (step.dy != 0) MoveTo(left_, top_ + step.dy);
  if (step.stopTimer) win::KillTimer(hwnd_, kSlideTimer);
  if (step.end) {
    tick_ = 0;
    win::EndDialog(hwnd_, 0);
    return;
  }
  ++tick_;
}

void CKivNaviMsgDlg::OnPaint() {
  // BeginPaint and EndPaint run even without a canvas; otherwise the area would stay invalid and
  // WM_PAINT would keep coming.
  win::PAINTSTRUCT ps;
  const win::HDC dc = win::BeginPaint(hwnd_, &ps);
  if (kiv::canvas::Canvas* canvas = kiv::paint::CanvasOf(dc)) {
    const int w = width_, h = height_;
    if (background_ != 0) {
      win::BITMAP info;
      win::GetObject(background_, sizeof info, &info);
      canvas->StretchBlt(win::RECT{0, 0, w, h}, background_, win::RECT{0, 0, info.bmWidth, info.bmHeight});
    }
    win::LOGFONT lf{};
    // 14 × 96 / 72 is 18.67, rounded to 19; the minus sign asks for character height rather than
    // cell height.
    lf.lfHeight = -19;  // 14 points at 96 dots an inch
    lf.lfWeight = 700;
    std::u16string(u"Tahoma").copy(lf.lfFaceName, 6);
    const win::HFONT font = win::CreateFontIndirect(&lf);
    const win::HFONT old = canvas->SelectObject(font);
    canvas->SetBkMode(win::TRANSPARENT);
    canvas->SetTextColor(win::RGB(255, 255, 255));
    canvas->DrawText(message_.title, win::RECT{10, 4, w - 10, 30}, win::DT_LEFT | win::DT_TOP | win::DT_NOPREFIX);
    canvas->SetTextColor(message_.textColour);
    // Message lines are joined by CR LF, so a CR means at least two of them. These start at 60
    // from the top, since DT_VCENTER works only together with DT_SINGLELINE; a single line is
    // centred in the space below the title.
    if (message_.text.find(u'\r') != std::u16string::npos) {
      canvas->DrawText(message_.text, win::RECT{10, 60, w - 10, h - 10}, win::DT_CENTER | win::DT_TOP | win::DT_NOPREFIX);
    } else {
      canvas->DrawText(message_.text, win::RECT{0, 30, w, h},
                       win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
    }
    // The old font goes back first, because a font still selected should not be deleted.
    canvas->SelectObject(old);
    win::DeleteObject(font);
  }
  win::EndPaint(hwnd_, &ps);
}

win::LRESULT CKivNaviMsgDlg::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_TIMER:
      if (wParam == kSlideTimer) OnTimer();
      return 0;
    case win::WM_PAINT: OnPaint(); return 0;
    case win::WM_DRAWITEM: {
      // The image button draws itself, as a control of a class-library dialog does.
      win::LRESULT result = win::TRUE;
      if (button_ != nullptr && button_->OnChildNotify(message, wParam, lParam, &result)) return result;
      return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
    // Only the close button ends the window here; other commands are swallowed.
    case win::WM_COMMAND:
      if (win::LOWORD(wParam) == kCloseButton) win::EndDialog(hwnd_, 0);
      return 0;
    default: return win::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// ---- program ----------------------------------------------------------------------------------

int RunKivNavi(const std::vector<std::u16string>& arguments, const std::u16string& programFolder,
               const std::u16string& self) {
  // Every path returns 0, even for a missing file or a window that could not be created, so the
  // exit code tells a caller nothing.
  if (arguments.empty()) {
    const win::HANDLE mutex = kiv::cmn::GetAppMutex(u"NELVO_KIVNAVI_MUTEX");
    // Without the mutex no navigator runs and no message is shown.
    if (mutex == 0) return 0;
    const std::u16string ini = kiv::path::Combine(
        kiv::path::Combine(programFolder, kiv::cmn::KivCmnPC_GetLangPath(programFolder.c_str())), u"KivNavi.ini");
    {
      // The inner block destroys the dialog before the mutex is given back.
      CKivNaviDlg dialog(programFolder, ReadNaviSettings(ini), self);
      dialog.DoModal();
    }
    kiv::cmn::EndAppMutex(mutex);
    return 0;
  }
  // The comparison is exact, so "/CLOSE" would be looked up as a file. The running navigator is
  // found by the window title that its DoModal sets.
  if (arguments.front() == u"/close") {
    kiv::cmn::Kiv_PostCloseMessage(nullptr, kNaviTitle, 500);
    return 0;
  }
  const std::u16string& file = arguments.front();
  if (!FileExists(file)) {
    const std::u16string text = kiv::text::Format(u"File Not Found\r\n%s", file.c_str());
    win::MessageBox(0, text.c_str(), nullptr, win::MB_OK);
    return 0;
  }
  {
    CKivNaviMsgDlg dialog(programFolder, ReadNaviMessage(file));
    dialog.DoModal();
  }
  // Only the data server's message files of the program folder are ever deleted.
  if (IsOwnMessageFile(file, programFolder)) win::DeleteFile(file.c_str());
  return 0;
}

}  // namespace kiv::navi
