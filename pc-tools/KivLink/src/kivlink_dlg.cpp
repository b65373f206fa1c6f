#include "kivlink/kivlink_dlg.h"

#include <array>

#include "calltrace/stacklog.h"
#include "common/file_ops.h"
#include "kivlink/terminal_folders.h"
#include "kivtrigger/close_with_code.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/profile/profile.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"

namespace kiv::link {
namespace {

constexpr char16_t kTrace[] = u"KivLinkDlg";
constexpr char16_t kLogPattern[] = u"????????_KivLink.log";

std::u16string ReadText(const std::u16string& ini, const char16_t* section, const char16_t* key,
                        const char16_t* fallback) {
  std::array<char16_t, win::MAX_PATH> value{};
  win::GetPrivateProfileString(section, key, fallback, value.data(), static_cast<win::DWORD>(value.size()),
                               ini.c_str());
  return value.data();
}

void MakeFolder(const std::u16string& folder) {
  win::MakeSureDirectoryPathExists(kiv::codepage::Utf16ToAnsi(kiv::path::Combine(folder, u"temp.tmp")).c_str());
}

}  // namespace

KivLinkSettings ReadKivLinkSettings(const std::u16string& programFolder) {
  return ReadKivLinkSettingsFrom(kiv::path::Combine(programFolder, u"KivLink.ini"), programFolder);
}

KivLinkSettings ReadKivLinkSettingsFrom(const std::u16string& ini, const std::u16string& programFolder) {
  KivLinkSettings s;
  s.logPath = InProgramFolder(programFolder, ReadText(ini, u"LOG", u"PATH", u""));
  s.backupDays = static_cast<std::int32_t>(win::GetPrivateProfileInt(u"LOG", u"BACKUPDAYS", 7, ini.c_str()));
  s.sourcePath = InProgramFolder(programFolder, ReadText(ini, u"PC", u"SRC_PATH", u""));
  s.destinationPath = InProgramFolder(programFolder, ReadText(ini, u"PC", u"DST_PATH", u""));
  s.watcherTitle = ReadText(ini, u"PC", u"ZLYMSG_SENDWINDOW", u"NELVO_KIVNAVI");
  return s;
}

CKivLinkDlg::CKivLinkDlg(std::u16string programFolder, std::u16string script)
    : programFolder_(std::move(programFolder)), script_(std::move(script)) {}

std::intptr_t CKivLinkDlg::DoModal() {
  hwnd_ = kiv::trigger::CreateProgramWindow(u"KivLink", [this](win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                                         win::LPARAM lParam) {
    return WindowProc(hwnd, message, wParam, lParam);
  });
  if (hwnd_ == 0) return -1;
  OnInitDialog();
  return kiv::modal::RunModalLoop(hwnd_, 0);
}

void CKivLinkDlg::OnInitDialog() {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, this, u"CKivLinkDlg::OnInitDialog", u"");
  kivlinkPc_ = win::RegisterWindowMessage(u"KIVLINK_PC");
  // Other programs find the link program by this title.
  win::SetWindowText(hwnd_, kWindowTitle);
  settings_ = ReadKivLinkSettings(programFolder_);
  MakeFolder(settings_.logPath);
  kiv::cmn::DeleteOverDayFile(settings_.logPath.c_str(), kLogPattern, settings_.backupDays);
  MakeFolder(settings_.destinationPath);
  ports_ = std::make_unique<LinkPorts>(hwnd_, programFolder_, script_, settings_.watcherTitle);
  // Without the link library the program has nothing to do.
  if (!ports_->Start()) win::EndDialog(hwnd_, 0);
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", 1);
}

win::LRESULT CKivLinkDlg::OnKivRecvfilePc(win::WPARAM wParam, win::LPARAM lParam) {
  const auto bits = static_cast<std::uint32_t>(lParam);
  const RelayFolders folders{programFolder_, settings_.sourcePath, settings_.destinationPath};
  const std::uint32_t code = RelayUpload(folders, bits >> 16, bits & 0xFFFF);
  kiv::trigger::CloseWithCode(static_cast<win::HWND>(wParam), kiv::trigger::kKivFLinkTitle, code);
  return 0;
}

win::LRESULT CKivLinkDlg::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == kivlinkPc_ && kivlinkPc_ != 0) return OnKivRecvfilePc(wParam, lParam);
  if (ports_ && ports_->Handles(message)) return ports_->OnMessage(message, wParam, lParam);
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace kiv::link
