#include "kivmenu/menu_dlg.h"

#include "common/exec.h"
#include "common/file_ops.h"
#include "common/paths.h"
#include "kivapp/kiv_msg.h"
#include "kivapp/screens/kiv_app_dlg.h"
#include "kivapp/screens/kiv_img_btn.h"
#include "kivapp/screens/kiv_msg_box.h"
#include "kivapp/sys_func.h"
#include "kivapp/terminal_folders.h"
#include "kivmenu/menu_shell.h"
#include "kivmenu/menu_windows.h"
#include "platform/clock/clock.h"
#include "platform/clock/systemtime.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/windows.h"
#include "termsys/termsys.h"

namespace kiv::menu {
namespace {

// The symbologies the menu-sheet reader takes.
constexpr std::uint32_t kSheetSymbologies = 0x1FFFF;
// The history depth and the focus memory stop growing here: deeper levels share the last slot.
constexpr std::uint8_t kMaxDepth = 5;
// The page history keeps this many names at most: "menu" items that lead round in a circle
// would otherwise grow it for as long as the menu runs. The oldest names go first.
constexpr std::size_t kMaxHistory = 64;

std::u16string SysValue(std::u16string_view name) { return kiv::app::Kiv_GetSysFunc(name, nullptr); }

std::u16string Number(int n) { return kiv::text::Utf8ToUtf16(std::to_string(n)); }

// The application screen an "app" item runs: argument 1 is the INI's name in double quotes.
class ItemScreen final : public kiv::app::CKivAppDlg {
 public:
  ItemScreen(const std::u16string& ini, kiv::ui::CWnd* parent) : CKivAppDlg(kAppTemplateId, parent) {
    args_.SetArgParameter((u"\"" + ini + u"\"").c_str());
  }
};

}  // namespace

// A message used as a format whose one argument is the item's caption. Only its first "%s"
// takes the caption: a text from the message file never reaches a printf-style format.
std::u16string WithCaption(std::int32_t message, const std::u16string& caption) {
  const std::u16string text = kiv::app::KivMsg_GetMsg(message);
  std::u16string out;
  bool used = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size()) {
      if (text[i + 1] == u'%') {
        out.push_back(u'%');
        ++i;
        continue;
      }
      if (text[i + 1] == u's' && !used) {
        out += caption;
        used = true;
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

MenuSheetReader::MenuSheetReader() = default;
MenuSheetReader::~MenuSheetReader() = default;

void MenuSheetReader::Reader() {
  // The reader libraries load with the first use: a menu without menu sheets never needs them.
  if (!scans_) scans_ = std::make_unique<kiv::app::CKivScanMan>();
}

void MenuSheetReader::Setting(win::HWND window) {
  Reader();
  scans_->Laser().Setting(window);
}

void MenuSheetReader::Open(std::uint32_t symbologies) {
  Reader();
  scans_->Laser().Open(symbologies);
  open_ = true;
}

void MenuSheetReader::Close() {
  if (!open_) return;
  scans_->Laser().Close();
  open_ = false;
}

int MenuSheetReader::OnScan(win::WPARAM wParam, win::LPARAM lParam) {
  if (!open_) return 0;
  return scans_->OnScan(static_cast<win::UINT>(wParam), static_cast<long>(lParam));
}

std::u16string MenuSheetReader::GetText(int) const {
  std::u16string text;
  if (scans_) scans_->GetConvText(text, 0);
  return text;
}

CKivMenuDlg::CKivMenuDlg(CKivMenuApp* app, kiv::ui::CWnd* parent) : CKivBaseDlg(kMenuTemplateId, parent), app_(app) {}

CKivMenuDlg::~CKivMenuDlg() = default;

win::BOOL CKivMenuDlg::OnInitDialog() {
  menuIni_ = kiv::app::SiblingFile(u"INI", u"_Menu.ini");
  bool menuIniExists = kiv::app::FileExists(menuIni_);
  if (!menuIniExists) {
    menuIni_ = kiv::app::ProgramFolder() + u"\\_Menu.ini";
    menuIniExists = kiv::app::FileExists(menuIni_);
  }
  if (menuIniExists) {
    kiv::app::CKivIni ini;
    if (ini.Open(menuIni_.c_str())) {
      itemFonts_.ReadSpec(ini, u"FONT");
      itemColours_.ReadSpec(ini, u"COLOR");
      itemBitmaps_.ReadSpec(ini, u"BITMAP");
      ini.Close();
    }
  }
  // Suspended as SetActive(0) leaves it; its send button rule is applied at the end of this
  // initialisation, before anything can be painted.
  Suspend();
  if (args_.GetArgCount() == 0) {
    std::u16string form = CKivMenuApp::FormIniPath();
    if (form.find(u' ') != std::u16string::npos) form = u"\"" + form + u"\"";
    args_.SetArgParameter(form.c_str());
  }
  // The clock's PC (host and port of the data server) is read where the clock is set: only
  // TIMEADJUST=1 uses it, and that runs first of all after this initialisation.
  ReadTerminalSettings();

  const std::u16string form = args_.GetArg(1);
  if (!kiv::app::FileExists(form) || !ini_.Open(form.c_str())) {
    win::MessageBox(0, form.c_str(), u"Ini File Error", win::MB_OK);
    EndDialog(0);
    return win::TRUE;
  }
  CKivBaseDlg::OnInitDialog();
  SetWindowText(kMenuTitle);
  if (ini_.MoveSection(u"MENU") >= 0) {
    const SectionKeys menu(ini_);
    login_ = static_cast<std::uint8_t>(menu.Number(u"LOGIN", 0));
    timeAdjust_ = static_cast<std::uint8_t>(menu.Number(u"TIMEADJUST", 0));
    menuSheet_ = static_cast<std::uint8_t>(menu.Number(u"MENUSHEET", 0));
    initDelete_ = menu.Text(u"INITDEL", u"");
  }
  if (ini_.MoveSection(u"DATASEND") >= 0) {
    const SectionKeys send(ini_);
    sendProgram_ = send.Text(u"EXE", u"");
    sendArgs_ = send.Text(u"ARG", u"");
  }
  PostMessage(win::WM_COMMAND, kClockCommand, 0);
  PostMessage(win::WM_COMMAND, kStartMenuCommand, 0);
  if (kiv::ui::CWnd* title = GetDlgItem(kTitleId); title != nullptr) title->SetWindowText(u"");
  ini_.Close();

  NotifyBarIcon();
  sendCaptionCradle_ = kiv::app::KivMsg_GetMsg(10018);
  sendCaptionOther_ = kiv::app::KivMsg_GetMsg(10019);
  SetSendCaption();
  // The file deleted at start must be one of the terminal's own: the setting never reaches a
  // file of the host or above the device root.
  if (!initDelete_.empty() && kiv::app::FileExists(initDelete_)) {
    if (InsideTerminalTree(initDelete_)) {
      kiv::cmn::SetReadOnlyFile(initDelete_.c_str(), 0);
      win::DeleteFile(initDelete_.c_str());
    } else {
      std::fprintf(stderr, "KivMenu: INITDEL names a file outside the terminal's tree; not deleted\n");
    }
  }
  if (menuSheet_ == 1) {
    sheet_.Setting(m_hWnd);
    sheet_.Open(kSheetSymbologies);
  }
  ApplySendButtonRule();
  SetTimer(kSendTimer, kSendTimerMs);
  SetCtrlFocus(focus_.GetStartFocus());
  SetMenuKeys();
  return win::FALSE;
}

void CKivMenuDlg::ReadTerminalSettings() {
  group_ = SysValue(u"$SYSINI_INFO_GROUP_001");
  terminal_ = SysValue(u"$SYSINI_INFO_TERM_001");
  linkKind_ = static_cast<std::uint8_t>(kiv::text::ParseLong(SysValue(u"$SYSINI_COMM_DEVICE_0")));
  // Read from the start, not first on a resume: a terminal set to send by the button alone must
  // never send by itself when it goes into the IO box before any item has run.
  cradleSend_ = static_cast<std::uint8_t>(kiv::text::ParseLong(SysValue(u"$SYSINI_COMM_IOBOXSEND_1")));
}

void CKivMenuDlg::NotifyBarIcon() {
  if (const win::HWND bar = win::FindWindow(nullptr, kBarTitle); bar != 0)
    win::PostMessage(bar, SetIconMessage(), 0, linkKind_ == 1 ? 1 : 0);
}

void CKivMenuDlg::SetSendCaption() {
  if (kiv::ui::CWnd* button = GetDlgItem(kSendButtonId); button != nullptr)
    button->SetWindowText(cradleSend_ == 1 && (linkKind_ == 0 || linkKind_ == 2) ? sendCaptionCradle_ : sendCaptionOther_);
}

void CKivMenuDlg::BringToFront() {
  if (m_hWnd != 0) win::SetForegroundWindow(m_hWnd);
}

win::BOOL CKivMenuDlg::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  const win::UINT id = win::LOWORD(wParam);
  if (id == kStartMenuCommand) {
    StartMenu();
    return win::TRUE;
  }
  if (id == kClockCommand) {
    AdjustClock();
    return win::TRUE;
  }
  if (win::HIWORD(wParam) == win::BN_CLICKED) {
    if (id >= kFirstKeyButtonId && id < kFirstKeyButtonId + 4) {
      OnFunctionKey(static_cast<int>(id - kFirstKeyButtonId));
    } else if (id == kSendButtonId) {
      if (!(cradleSend_ == 1 && (linkKind_ == 0 || linkKind_ == 2))) ManualSend();
    } else if (id >= kFirstItemButtonId && id <= kSheetItemCommand) {
      OnItemButton(static_cast<int>(id - kFirstItemButtonId));
    } else if (id == kSendWindowCommand) {
      ShowSendWindow();
    }
  }
  return CKivBaseDlg::OnCommand(wParam, lParam);
}

win::BOOL CKivMenuDlg::PreTranslateMessage(win::MSG* msg) {
  if (sending_ && msg->message == win::WM_KEYDOWN) return win::TRUE;
  if (msg->message == win::WM_KEYDOWN) {
    const win::WPARAM key = msg->wParam;
    win::UINT command = 0;
    if (key == win::VK_RETURN) {
      const int focused = win::GetDlgCtrlID(win::GetFocus());
      if (focused >= static_cast<int>(kFirstItemButtonId) && focused <= static_cast<int>(kFirstItemButtonId) + 8)
        command = static_cast<win::UINT>(focused);
    } else if (key == 0x30 || key == 0x60) {
      command = kSendButtonId;
    } else if (key >= 0x31 && key <= 0x39) {
      command = kFirstItemButtonId + static_cast<win::UINT>(key - 0x31);
    } else if (key >= 0x61 && key <= 0x69) {
      command = kFirstItemButtonId + static_cast<win::UINT>(key - 0x61);
    } else if (key >= 0x70 && key <= 0x73) {
      command = kFirstKeyButtonId + static_cast<win::UINT>(key - 0x70);
    }
    if (command != 0) PostMessage(win::WM_COMMAND, command, 0);
  }
  return CKivBaseDlg::PreTranslateMessage(msg);
}

win::LRESULT CKivMenuDlg::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == kiv::app::WM_LZR_SCANNING) return OnLZRScanning(wParam, lParam);
  if (message == RestartMessage()) return OnMenuRestart(wParam, lParam);
  return CKivBaseDlg::WindowProc(message, wParam, lParam);
}

void CKivMenuDlg::StartMenu() {
  if (login_ == 1) {
    for (;;) {
      const int answer = RunLogin();
      if (answer == 1) break;
      if (answer == 2) {
        EndDialog(0);
        return;
      }
      // Without a login layout the dialog cannot be shown at all (its reader has said so in a
      // box): asking again would never end, so the main page follows.
      if (answer == 0) break;
    }
  }
  depth_ = 0;
  ShowMenuPage(nullptr);
}

int CKivMenuDlg::RunLogin() {
  CKivLoginDlg login;
  const std::intptr_t result = login.DoModal();
  return result < 0 ? 0 : static_cast<int>(result);
}

void CKivMenuDlg::ShowItem(kiv::ui::CWnd* button, const MenuItem& item, int number) {
  auto* image = dynamic_cast<kiv::app::CKivImgBtn*>(button);
  if (IsShownItem(item)) {
    button->SetWindowText(Number(number) + u"." + item.caption);
    button->ShowWindow(win::SW_SHOW);
  }
  const win::HBITMAP picture = itemBitmaps_.GetHBITMAP(item.bitmap - 1);
  kiv::ui::CFont* font = itemFonts_.GetFont(item.font - 1);
  const win::COLORREF colour = itemColours_.GetColorRef(item.colour - 1);
  if (image != nullptr && picture != 0) image->SetCtrlHBITMAP(picture);
  if (font != nullptr) button->SendMessage(win::WM_SETFONT, static_cast<win::WPARAM>(static_cast<win::HFONT>(*font)), 1);
  if (image != nullptr) image->SetTextColor(colour);
}

void CKivMenuDlg::ShowMenuPage(const char16_t* page) {
  MenuPage loaded;
  if (!ReadMenuPage(menuIni_, page != nullptr ? page : u"MAIN", loaded)) return;
  if (kiv::ui::CWnd* title = GetDlgItem(kTitleId); title != nullptr) title->SetWindowText(loaded.title);
  sendMenu_ = loaded.sendMenu ? 1 : 0;

  win::RECT client{};
  GetClientRect(&client);
  auto heightOf = [this](win::UINT id) {
    kiv::ui::CWnd* control = GetDlgItem(id);
    if (control == nullptr) return 0;
    win::RECT r{};
    control->GetClientRect(&r);
    return static_cast<int>(r.bottom - r.top);
  };
  const RowLayout rows = LayoutRows(client.bottom - client.top, heightOf(kTitleId), heightOf(kFirstKeyButtonId), loaded.rows);
  for (int i = 0; i < 9; ++i) {
    kiv::ui::CWnd* button = GetDlgItem(kFirstItemButtonId + static_cast<win::UINT>(i));
    if (button == nullptr) continue;
    button->ShowWindow(win::SW_HIDE);
    button->MoveWindow(win::RECT{8, rows.top + i * (rows.height + rows.gap), client.right - 8,
                                 rows.top + i * (rows.height + rows.gap) + std::min(rows.height, 40)},
                       win::FALSE);
  }
  for (int i = 0; i < 9; ++i) {
    items_[static_cast<std::size_t>(i)] = loaded.items[static_cast<std::size_t>(i)];
    if (kiv::ui::CWnd* button = GetDlgItem(kFirstItemButtonId + static_cast<win::UINT>(i)); button != nullptr)
      ShowItem(button, items_[static_cast<std::size_t>(i)], i + 1);
  }
  for (int i = 0; i < 4; ++i) {
    keys_[static_cast<std::size_t>(i)] = loaded.keys[static_cast<std::size_t>(i)];
    if (kiv::ui::CWnd* button = GetDlgItem(kFirstKeyButtonId + static_cast<win::UINT>(i)); button != nullptr)
      button->ShowWindow(win::SW_HIDE);
  }
  for (int i = 0; i < 4; ++i) {
    const MenuItem& key = keys_[static_cast<std::size_t>(i)];
    kiv::ui::CWnd* button = GetDlgItem(kFirstKeyButtonId + static_cast<win::UINT>(i));
    if (button == nullptr || key.bitmap == 0) continue;
    button->EnableWindow(key.kind == u"disabled" ? win::FALSE : win::TRUE);
    auto* image = dynamic_cast<kiv::app::CKivImgBtn*>(button);
    if (const win::HBITMAP picture = itemBitmaps_.GetHBITMAP(key.bitmap - 1); image != nullptr && picture != 0)
      image->SetCtrlHBITMAP(picture);
    button->ShowWindow(win::SW_SHOW);
  }
  SetCtrlFocus(kFirstItemButtonId + focusMemory_[std::min<std::size_t>(depth_, focusMemory_.size() - 1)]);
  ApplySendButtonRule();
}

void CKivMenuDlg::OnItemButton(int n) {
  const std::u16string kind = items_[static_cast<std::size_t>(n)].kind;
  const MenuItem item = items_[static_cast<std::size_t>(n)];
  RunItem(item, n);
  if (m_hWnd == 0) return;
  if (kind == u"menu") {
    SetCtrlFocus(kFirstItemButtonId);
  } else if (kiv::ui::CWnd* button = GetDlgItem(kFirstItemButtonId + static_cast<win::UINT>(n));
             button != nullptr && button->IsWindowVisible()) {
    SetCtrlFocus(kFirstItemButtonId + static_cast<win::UINT>(n));
  }
}

void CKivMenuDlg::OnFunctionKey(int n) {
  kiv::ui::CWnd* button = GetDlgItem(kFirstKeyButtonId + static_cast<win::UINT>(n));
  if (button == nullptr || !button->IsWindowEnabled()) return;
  const MenuItem item = keys_[static_cast<std::size_t>(n)];
  RunItem(item, 0);
}

void CKivMenuDlg::RunItem(const MenuItem& item, int index) {
  const std::u16string& kind = item.kind;
  if (kind == u"menu") {
    focusMemory_[std::min<std::size_t>(depth_, focusMemory_.size() - 1)] = static_cast<std::uint8_t>(index);
    if (depth_ < kMaxDepth) ++depth_;
    history_.push_back(item.target);
    if (history_.size() > kMaxHistory) history_.erase(history_.begin());
    ShowMenuPage(item.target.c_str());
  } else if (kind == u"end") {
    if (IsYesAnswer(kiv::app::KivQuestionBox(this, 10012))) PostMessage(win::WM_CLOSE);
    BringToFront();
  } else if (kind == u"app") {
    SetActive(0);
    {
      ItemScreen screen(item.target, this);
      screen.DoModal();
    }
    BringToFront();
    SetActive(1);
  } else if (kind == u"exec") {
    SetActive(0);
    RunProgramItem(item, nullptr);
    SetActive(1);
    BringToFront();
  } else if (kind == u"msgexec") {
    SetActive(0);
    if (IsYesAnswer(kiv::app::KivQuestionBox(this, WithCaption(10011, item.caption).c_str()))) {
      std::uint32_t code = 0;
      if (RunProgramItem(item, &code) == 1) {
        if (code != 0)
          kiv::app::KivErrBox(this, 10001);
        else
          kiv::app::KivInfoBox(this, 0, item.caption.c_str());
      }
    }
    SetActive(1);
    BringToFront();
  } else if (kind == u"iobox" || kind.rfind(u"iobox ", 0) == 0) {
    SetActive(0);
    const std::u16string options = kind.size() > 6 ? kind.substr(6) : std::u16string();
    RunIoBox(item, kind == u"iobox" ? nullptr : options.c_str());
    SetActive(1);
    BringToFront();
  } else if (kind == u"deldata") {
    SetActive(0);
    DeleteData(item);
    SetActive(1);
    BringToFront();
  } else if (kind == u"main") {
    depth_ = 0;
    history_.clear();
    ShowMenuPage(nullptr);
  } else if (kind == u"back") {
    if (!history_.empty()) {
      history_.pop_back();
      if (depth_ > 0) --depth_;
      ShowMenuPage(history_.empty() ? nullptr : history_.back().c_str());
    }
  }
}

bool CKivMenuDlg::RunItemProgram(const MenuItem& item, std::uint32_t* exitCode) {
  std::u16string program = item.target;
  if (program.empty() || program[0] != u'\\') {
    const std::u16string beside = kiv::app::ProgramFolder() + u"\\" + item.target;
    if (kiv::app::FileExists(beside)) program = beside;
  }
  return kiv::cmn::Kiv_ExecWait(program.c_str(), item.arg.c_str(), exitCode) == 1;
}

std::int32_t CKivMenuDlg::RunProgramItem(const MenuItem& item, std::uint32_t* exitCode) {
  win::Sleep(0);
  ResetMenuKeys();
  win::Sleep(0);
  std::uint32_t code = 0;
  const bool ran = RunItemProgram(item, &code);
  ResetMenuKeys();
  SetMenuKeys();
  if (!ran) {
    kiv::app::KivErrBox(this, (kiv::app::KivMsg_GetMsg(10001) + u"\r\n" + item.target).c_str());
    return 0;
  }
  if (exitCode != nullptr) *exitCode = code;
  return 1;
}

void CKivMenuDlg::DeleteData(const MenuItem& item) {
  if (IsYesAnswer(kiv::app::KivQuestionBox(this, 10002))) {
    const std::u16string htout = kiv::app::SiblingFolder(u"HTOUT");
    if (kiv::cmn::Kiv_DeleteFolder(htout.c_str(), u"*.*") == 1)
      kiv::app::KivInfoBox(this, 0, item.caption.c_str());
    else
      kiv::app::KivErrBox(this, 10003);
    const std::u16string backup = FlashBackupFolder() + u"\\HTOUT";
    kiv::cmn::Kiv_DeleteFolder(backup.c_str(), u"*.*");
  }
  ApplySendButtonRule();
}

void CKivMenuDlg::SetActive(int resume) {
  if (resume == 1) {
    SysSetEnableKeyMode(1);
    SysSetInputMode(1);
    if (menuSheet_ == 1) {
      sheet_.Setting(m_hWnd);
      sheet_.Open(kSheetSymbologies);
    }
    ReadTerminalSettings();
    NotifyBarIcon();
    SetSendCaption();
    SetTimer(kSendTimer, kSendTimerMs);
  } else {
    Suspend();
  }
  ApplySendButtonRule();
}

void CKivMenuDlg::Suspend() {
  if (m_hWnd != 0) KillTimer(kSendTimer);
  if (menuSheet_ == 1) sheet_.Close();
  sendLatch_ = 1;
}

void CKivMenuDlg::ApplySendButtonRule() {
  kiv::ui::CWnd* button = m_hWnd != 0 ? GetDlgItem(kSendButtonId) : nullptr;
  if (button == nullptr) return;
  const bool show = HasUploadData() == 1 && (history_.empty() || (sendMenu_ & 1) != 0);
  button->ShowWindow(show ? win::SW_SHOW : win::SW_HIDE);
}

int CKivMenuDlg::OnLZRScanning(win::WPARAM wParam, win::LPARAM lParam) {
  if (sheet_.OnScan(wParam, lParam) <= 0) return 0;
  std::u16string section;
  std::u16string key;
  if (!kiv::app::FileExists(menuIni_)) return -1;
  if (!MenuSheetTarget(sheet_.GetText(0), section, key)) return 0;
  kiv::app::CKivIni ini;
  if (!ini.Open(menuIni_.c_str())) return -1;
  std::u16string value;
  if (ini.MoveSection(section.c_str()) >= 0) ini.GetValue(key.c_str(), u"", value);
  ini.Close();
  if (value.empty()) return 0;
  LoadMenuItem(value, items_[9]);
  PostMessage(win::WM_COMMAND, kSheetItemCommand, 0);
  return 0;
}

void CKivMenuDlg::AdjustClock() {
  if (timeAdjust_ != 1) return;
  pc_.SetServer(SysValue(u"$SYSINI_INFO_SVIP_localhost"), kiv::text::ParseLong(SysValue(u"$SYSINI_INFO_PORT_12345")));
  win::SYSTEMTIME time{};
  // The PC is not authenticated: its answer sets the clock only when it is a real date and time
  // (SetLocalTime refuses anything else).
  if (pc_.GetLocalTime(&time) == 1 && win::SetLocalTime(&time)) return;
  win::MessageBox(m_hWnd, u"LocalTime Setting Error", u"", win::MB_OK);
}

win::LRESULT CKivMenuDlg::OnMenuRestart(win::WPARAM, win::LPARAM) {
  restart_ = 1;
  const std::u16string argument = u"/execbezel=" + Number(app_ != nullptr && app_->OwnsBar() ? 1 : 0);
  kiv::cmn::Kiv_ExecNoWait((kiv::app::ProgramFolder() + u"\\" + kResetProgram).c_str(), argument.c_str());
  return 0;
}

void CKivMenuDlg::OnDestroy() {
  SetActive(0);
  if (app_ != nullptr && app_->OwnsBar() && restart_ == 0) {
    if (const win::HWND bar = win::FindWindow(kBarClass, nullptr); bar != 0) win::PostMessage(bar, win::WM_CLOSE, 0, 0);
  }
  ResetMenuKeys();
  CKivBaseDlg::OnDestroy();
}

}  // namespace kiv::menu
