// The menu's data send: link checks, the data-send program, the result file, the flash backup,
// the automatic send from the IO box and the "iobox" items.
#include <thread>

#include "common/csv.h"
#include "common/exec.h"
#include "common/file_ops.h"
#include "kivapp/kiv_msg.h"
#include "kivapp/screens/kiv_msg_box.h"
#include "kivapp/sys_func.h"
#include "kivapp/terminal_folders.h"
#include "kivmenu/menu_dlg.h"
#include "kivmenu/menu_shell.h"
#include "kivmenu/menu_windows.h"
#include "kivmenu/send_result.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/machine/hostpath.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/windows.h"
#include "termsys/termsys.h"

namespace kiv::menu {
namespace {

constexpr win::UINT kStatusTimeoutMs = 2000;
constexpr win::WPARAM kStatusAddress = 0;
constexpr win::WPARAM kStatusSignal = 1;
constexpr win::WPARAM kStatusBattery = 2;
constexpr int kCradlePolls = 5;
constexpr int kLanPolls = 15;
constexpr int kWlanPolls = 5;
constexpr std::size_t kArgBuffer = 1023;

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The number after an option such as "/msgno=", as the C library reads it; 0 when missing.
std::int32_t OptionNumber(std::u16string_view options, std::u16string_view name) {
  const std::size_t at = options.find(name);
  if (at == std::u16string_view::npos) return 0;
  return kiv::text::ParseLong(options.substr(at + name.size()));
}

}  // namespace

std::u16string CKivMenuDlg::UploadPattern() const {
  return kiv::app::SiblingFolder(u"HTOUT") + u"\\" + group_ + u"_" + terminal_ + u"_*.txt";
}

std::u16string CKivMenuDlg::ResultFilePath() const {
  return kiv::app::SiblingFolder(u"HTOUT") + u"\\" + group_ + u"_" + terminal_ + u".rst";
}

std::vector<std::u16string> CKivMenuDlg::UploadFiles() const {
  std::vector<std::u16string> names;
  win::WIN32_FIND_DATA found{};
  const std::u16string pattern = UploadPattern();
  const win::HANDLE search = win::FindFirstFile(pattern.c_str(), &found);
  if (search == win::INVALID_HANDLE_VALUE) return names;
  do {
    if (found.cFileName[0] != u'.') names.emplace_back(found.cFileName);
  } while (win::FindNextFile(search, &found));
  win::FindClose(search);
  return names;
}

int CKivMenuDlg::HasUploadData() const { return UploadFiles().empty() ? 0 : 1; }

int CKivMenuDlg::HasMasterScript() const {
  const auto host = kiv::machine::ToHostPath(kiv::app::SiblingFile(u"INI", u"_MTUsed.ini"));
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec)) return 0;
  const auto size = std::filesystem::file_size(*host, ec);
  return !ec && size != 0 ? 1 : 0;
}

win::LRESULT CKivMenuDlg::GetBezelStatus(win::WPARAM which) const {
  const win::HWND bar = win::FindWindow(nullptr, kBarTitle);
  if (bar == 0) return 0;
  win::DWORD answer = 0;
  if (!win::SendMessageTimeout(bar, DeviceStatusMessage(), which, 0, 0, kStatusTimeoutMs, &answer)) return 0;
  return static_cast<win::LRESULT>(answer);
}

win::DWORD CKivMenuDlg::WaitInCradle(kiv::ui::CWnd& window, int polls) {
  win::DWORD answer = SysCheckIOBOX(0);
  if (answer == 0) return 0;
  auto& sendWindow = static_cast<CKivMenuSendDlg&>(window);
  sendWindow.SetText(kSendTextId, kiv::app::KivMsg_GetMsg(10006));
  sendWindow.PumpMessages();
  for (int i = 0; i < polls; ++i) {
    answer = SysCheckIOBOX(0);
    if (answer == 0) break;
    win::Sleep(1000);
  }
  return answer;
}

// Waits for the network's address; leaving the IO box ends the wait of the LAN IO box.
int CKivMenuDlg::WaitForAddress(kiv::ui::CWnd& window, int polls, bool inIoBox) {
  if (GetBezelStatus(kStatusAddress) != 0) return 1;
  auto& sendWindow = static_cast<CKivMenuSendDlg&>(window);
  sendWindow.SetText(kSendTextId, kiv::app::KivMsg_GetMsg(10014));
  sendWindow.PumpMessages();
  win::LRESULT status = 0;
  for (int i = 0; i < polls; ++i) {
    status = GetBezelStatus(kStatusAddress);
    if (status != 0 || (inIoBox && SysCheckIOBOX(0) != 0)) break;
    win::Sleep(1000);
  }
  return status != 0 ? 1 : 0;
}

int CKivMenuDlg::WaitLanLink(kiv::ui::CWnd& window, int polls) { return WaitForAddress(window, polls, true); }

int CKivMenuDlg::WaitWlanLink(kiv::ui::CWnd& window, int polls) { return WaitForAddress(window, polls, false); }

bool CKivMenuDlg::LinkChecks(kiv::ui::CWnd& sendWindow, std::int32_t& failure) {
  failure = 0;
  if ((linkKind_ == 0 || linkKind_ == 2) && WaitInCradle(sendWindow, kCradlePolls) != 0) {
    failure = 10008;
  } else if (linkKind_ == 2 && WaitLanLink(sendWindow, kLanPolls) != 1) {
    failure = 10015;
  } else if (linkKind_ == 1) {
    if (WaitWlanLink(sendWindow, kWlanPolls) != 1)
      failure = 10015;
    else if (GetBezelStatus(kStatusSignal) <= 10)
      failure = 10016;
    else if (GetBezelStatus(kStatusBattery) == 1)
      failure = 10017;
  }
  return failure == 0;
}

std::int32_t CKivMenuDlg::RunSendProgram() {
  std::vector<char16_t> buffer(sendArgs_.begin(),
                               sendArgs_.begin() + static_cast<std::ptrdiff_t>(std::min(sendArgs_.size(), kArgBuffer)));
  buffer.push_back(0);
  char16_t* cursor = buffer.data();
  std::u16string line;
  for (;;) {
    const std::u16string field = kiv::cmn::Kiv_CsvGetFldText(&cursor);
    if (field.empty()) break;
    line += field[0] == u'$' ? kiv::app::Kiv_GetSysFunc(field, nullptr) : field;
  }
  std::u16string program = kiv::app::ProgramFolder() + u"\\" + sendProgram_;
  if (!kiv::app::FileExists(program)) program = sendProgram_;
  std::uint32_t code = 0;
  if (kiv::cmn::Kiv_ExecWait(program.c_str(), line.c_str(), &code) != 1) return 10001;
  return static_cast<std::int32_t>(code);
}

std::int32_t CKivMenuDlg::ReadSendResult(const std::vector<std::u16string>& sent) {
  return kiv::menu::ReadSendResult(ResultFilePath(), kiv::app::SiblingFolder(u"HTOUT"), group_, terminal_, sent);
}

bool CKivMenuDlg::DeleteSendResult() {
  const std::u16string path = ResultFilePath();
  if (win::GetFileAttributes(path.c_str()) == win::INVALID_FILE_ATTRIBUTES) return true;
  kiv::cmn::SetReadOnlyFile(path.c_str(), 0);
  return win::DeleteFile(path.c_str()) != win::FALSE;
}

void CKivMenuDlg::PruneFlashBackup() {
  const std::u16string flash = FlashBackupFolder() + u"\\HTOUT";
  const std::u16string work = kiv::app::SiblingFolder(u"HTOUT");
  win::WIN32_FIND_DATA found{};
  const win::HANDLE search = win::FindFirstFile((flash + u"\\*.*").c_str(), &found);
  if (search == win::INVALID_HANDLE_VALUE) return;
  std::vector<std::u16string> gone;
  do {
    if ((found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const std::u16string name = found.cFileName;
    if (win::GetFileAttributes((work + u"\\" + name).c_str()) == win::INVALID_FILE_ATTRIBUTES) gone.push_back(name);
  } while (win::FindNextFile(search, &found));
  win::FindClose(search);
  for (const std::u16string& name : gone) win::DeleteFile((flash + u"\\" + name).c_str());
}

void CKivMenuDlg::ShowLinkFailure(std::int32_t message) { kiv::app::KivErrBox(this, message); }

void CKivMenuDlg::DataSend() {
  win::DWORD autoConnect = 0;
  if (ReadAutoConnect(&autoConnect) && autoConnect == 1) SetAutoConnectOff();
  sending_ = true;
  std::int32_t code = 0;
  std::vector<std::u16string> sent;  // the data files the PC is to take
  {
    CKivMenuSendDlg window;
    if (window.Start() != 1) {
      sending_ = false;
      win::MessageBox(m_hWnd, u"dlg.Start Error", u"", win::MB_OK);
      return;
    }
    const std::u16string sendingText = window.GetText(kSendTextId);
    if (linkKind_ == 1) window.SetText(kSendHeadingId, window.GetText(kSendHeadingId) + u" (WLAN)");
    if (linkKind_ == 2) window.SetText(kSendHeadingId, window.GetText(kSendHeadingId) + u" (LANIOBOX)");
    std::int32_t failure = 0;
    if (!LinkChecks(window, failure)) {
      window.End();
      sending_ = false;
      ShowLinkFailure(failure);
      return;
    }
    window.SetText(kSendTextId, sendingText);
    window.PumpMessages();
    // A result file left from an earlier send would be taken for this send's answer: when it
    // cannot be removed, the send does not run.
    if (!DeleteSendResult()) {
      window.End();
      sending_ = false;
      kiv::app::KivErrBox(this, (kiv::app::KivMsg_GetMsg(10001) + u"\r\n" + ResultFilePath()).c_str());
      return;
    }
    sent = UploadFiles();
    code = RunSendProgram();
    window.End();
  }
  sending_ = false;
  win::Sleep(0);
  BringToFront();
  if (EqualsNoCase(sendProgram_, u"KivFlink.exe")) {
    if (code == 0 && sendArgs_.find(u" /T ") != std::u16string::npos) code = ReadSendResult(sent);
  } else if (code != 0) {
    code = 10010;
  }
  PruneFlashBackup();
  if (code == 0)
    kiv::app::KivInfoBox(this, 0);
  else
    kiv::app::KivErrBox(this, code);
}

void CKivMenuDlg::SendAndRefresh() {
  sendLatch_ = 1;
  if (menuSheet_ == 1) sheet_.Close();
  DataSend();
  if (menuSheet_ == 1) {
    sheet_.Setting(m_hWnd);
    sheet_.Open(0x1FFFF);
  }
  ApplySendButtonRule();
}

void CKivMenuDlg::RefocusAfterSend(win::HWND noted) {
  win::Sleep(0);
  BringToFront();
  if (noted != 0 && win::IsChild(m_hWnd, noted)) SendMessage(win::WM_NEXTDLGCTL, static_cast<win::WPARAM>(noted), 1);
}

void CKivMenuDlg::ManualSend() {
  KillTimer(kSendTimer);
  if ((history_.empty() || (sendMenu_ & 1) != 0) && HasUploadData() == 1) {
    const win::HWND noted = win::GetFocus();
    if (IsYesAnswer(kiv::app::KivQuestionBox(this, 10013))) SendAndRefresh();
    RefocusAfterSend(noted);
  }
  SetTimer(kSendTimer, kSendTimerMs);
}

void CKivMenuDlg::OnTimer(win::UINT id) {
  if (id != kSendTimer) {
    CKivBaseDlg::OnTimer(id);
    return;
  }
  KillTimer(kSendTimer);
  if (cradleSend_ != 0 && linkKind_ != 1 && (history_.empty() || (sendMenu_ & 1) != 0) && HasUploadData() == 1) {
    if (SysCheckIOBOX(0) != 0) {
      sendLatch_ = 0;
      SetTimer(kSendTimer, kSendTimerMs);
      return;
    }
    if (sendLatch_ != 1) {
      const win::HWND noted = win::GetFocus();
      SendAndRefresh();
      RefocusAfterSend(noted);
    }
  }
  if (m_hWnd != 0) SetTimer(kSendTimer, kSendTimerMs);
}

int CKivMenuDlg::RunIoBox(const MenuItem& item, const char16_t* options) {
  const std::u16string opts = options != nullptr ? options : u"";
  const bool restart = opts.find(u"/restart") != std::u16string::npos;
  const std::int32_t extraQuestion = OptionNumber(opts, u"/msgno=");
  const std::int32_t masterItem = OptionNumber(opts, u"/mtrecv=");
  if (!IsYesAnswer(kiv::app::KivQuestionBox(this, WithCaption(10011, item.caption).c_str()))) return 0;
  if (extraQuestion > 0 && !IsYesAnswer(kiv::app::KivQuestionBox(this, extraQuestion))) return 0;
  win::DWORD autoConnect = 0;
  if (ReadAutoConnect(&autoConnect) && autoConnect == 1) SetAutoConnectOff();
  std::u16string text;
  const std::int32_t code = RunIoBoxProgram(item, text);
  if (code != 0) {
    kiv::app::KivErrBox(this, text.c_str());
    return code;
  }
  if (masterItem > 0 && masterItem <= 10 && HasMasterScript() == 1) {
    kiv::app::KivInfoBox(this, text.c_str(), item.caption.c_str());
    text.clear();
    const MenuItem master = items_[static_cast<std::size_t>(masterItem - 1)];
    while (RunIoBox(master, master.arg.c_str()) != 0) {
    }
  }
  if (restart)
    ShowRestartNotice(text, item.caption, opts.c_str());
  else
    kiv::app::KivInfoBox(this, text.c_str(), item.caption.c_str());
  return 0;
}

std::int32_t CKivMenuDlg::RunIoBoxProgram(const MenuItem& item, std::u16string& text) {
  sending_ = true;
  CKivMenuSendDlg window;
  if (window.Start() != 1) {
    sending_ = false;
    return 1;
  }
  window.SetText(kSendHeadingId, item.caption);
  std::int32_t failure = 0;
  if (!LinkChecks(window, failure)) {
    window.End();
    sending_ = false;
    text = kiv::app::KivMsg_GetMsg(failure);
    return failure;
  }
  window.SetText(kSendTextId, kiv::app::KivMsg_GetMsg(10007));
  window.PumpMessages();
  win::Sleep(0);
  std::uint32_t code = 0;
  const bool ran = RunItemProgram(item, &code);
  window.End();
  sending_ = false;
  if (!ran) {
    text = kiv::app::KivMsg_GetMsg(10001) + u"\r\n" + item.target;
    return 10001;
  }
  text = kiv::app::KivMsg_GetMsg(static_cast<std::int32_t>(code));
  return static_cast<std::int32_t>(code);
}

void CKivMenuDlg::ShowRestartNotice(const std::u16string& text, const std::u16string& caption, const char16_t* options) {
  if (options == nullptr || std::u16string_view(options).find(u"/restart") == std::u16string_view::npos) return;
  std::u16string notice = text;
  if (!notice.empty()) notice += u"\r\n";
  notice += kiv::app::KivMsg_GetMsg(10009);
  kiv::app::KivInfoBox(this, notice.c_str(), caption.c_str());
  PostMessage(RestartMessage());
  win::Sleep(0);
}

void CKivMenuDlg::ShowSendWindow() {
  if (HasUploadData() == 1) {
    if (menuSheet_ == 1) sheet_.Close();
    {
      CKivMenuSendDlg window;
      window.DoModal();
    }
    if (menuSheet_ == 1) {
      sheet_.Setting(m_hWnd);
      sheet_.Open(0x1FFFF);
    }
    ApplySendButtonRule();
  }
  SetTimer(kSendTimer, kSendTimerMs);
}

}  // namespace kiv::menu
