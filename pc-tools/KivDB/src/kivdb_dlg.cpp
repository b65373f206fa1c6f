#include "kivdb/kivdb_dlg.h"

#include <sys/socket.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "common/file_ops.h"
#include "kivtrigger/close_with_code.h"
#include "kivdb/statement_policy.h"
#include "kivdb/upload_processor.h"
#include "request_server.h"
#include "source_writer.h"
#include "dlg_trace.h"
#include "kivdb/ws_socket.h"
#include "platform/clock/clock.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/base/handles.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/windows/msgbox.h"
#include "platform/files/pathstr.h"
#include "platform/windows/registered_messages.h"
#include "platform/text/text.h"
#include "platform/process/thread.h"
#include "platform/windows/timers.h"
#include "platform/clock/wait.h"
#include "platform/windows/windows.h"

namespace kiv::db {
namespace {

constexpr char16_t kLogPattern[] = u"????????_KivDB.log";
// Posted to the window: a notice of another thread waits to be shown in a box.
constexpr win::UINT kShowNotice = win::WM_APP + 1;

}  // namespace

CKivDBDlg::CKivDBDlg(std::u16string iniPath, std::u16string programFolder)
    : iniPath_(std::move(iniPath)),
      programFolder_(std::move(programFolder)),
      writers_(std::make_unique<WriterPool>(
          WriterSettings{.notice = [this](const std::u16string& text) { Notify(text); }})),
      commands_(std::make_unique<CKivDBCommands>(log_, *writers_)),
      upload_(std::make_unique<CKivDBUpload>(log_, *writers_)),
      server_(std::make_unique<RequestServer>(
          log_, [this](std::uint64_t id, std::int32_t socket, const std::string& bytes, RequestLog lines) {
            commands_->OnRequest(id, socket, bytes, std::move(lines));
          })) {
  commands_->SetServer(server_.get());
}

CKivDBDlg::~CKivDBDlg() {
  server_->Stop();
  upload_->Drain();
  writers_->Shutdown();
}

std::intptr_t CKivDBDlg::DoModal() {
  hwnd_ = kiv::trigger::CreateProgramWindow(u"KivDB", [this](win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                                         win::LPARAM lParam) {
    return WindowProc(hwnd, message, wParam, lParam);
  });
  if (hwnd_ == 0) return -1;
  OnInitDialog();
  return kiv::modal::RunModalLoop(hwnd_, 0);
}

void CKivDBDlg::OnInitDialog() {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OnInitDialog", u"");
  cmdUpdate_ = win::RegisterWindowMessage(u"KIVDB_CMDUPDATE");
  settings_ = ReadKivDBSettings(iniPath_, programFolder_);
  log_.SetFolder(settings_.logPath);
  const std::string folder = kiv::codepage::Utf16ToAnsi(kiv::path::Combine(settings_.logPath, u"temp.tmp"));
  win::MakeSureDirectoryPathExists(folder.c_str());
  kiv::cmn::DeleteOverDayFile(settings_.logPath.c_str(), kLogPattern, settings_.backupDays);
  // An upload request may come as soon as the title can be found: the settings it needs are
  // read before.
  ResetIni();
  // Other programs find the server by this title.
  win::SetWindowText(hwnd_, kWindowTitle);
  win::PostMessage(hwnd_, win::WM_COMMAND, kCmdStart, 0);
  win::SetTimer(hwnd_, kPurgeTimer, kPurgeIntervalMs, nullptr);
  KIVDB_DLG_TRACE_END(u"%d", 1);
}

void CKivDBDlg::ResetIni() {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::ResetIni", u"");
  ReadRealtimeSettings(iniPath_, settings_);
  ReadRequestSettings(iniPath_, programFolder_, settings_);
  RequestPolicy policy;
  if (const std::int32_t r = LoadSourceMap(iniPath_, policy.map); r != 0) log_.AddLog(u"LoadSourceMap( %s)=%d\n", iniPath_.c_str(), r);
  policy.statements = StatementPolicy(settings_.sqlAllow);
  policy.appendRoots = settings_.appendRoots;
  policy.replyBytes = static_cast<std::size_t>(settings_.replyBytes);
  upload_->SetSettings(UploadSettings{programFolder_, settings_.pcOut, settings_.openCheck != 0, policy.map,
                                      policy.statements, policy.appendRoots});
  commands_->SetPolicy(std::move(policy));
  KIVDB_DLG_TRACE_END(u"REALTIME=%d, PORT=%d", settings_.realTime, settings_.port);
}

void CKivDBDlg::OnBtnStart() {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OnBtnStart", u"");
  ResetIni();
  writers_->Open();
  if (settings_.realTime != 0) StartAcceptThread();
  KIVDB_DLG_TRACE_END(u"%d", 0);
}

void CKivDBDlg::StartAcceptThread() {
  if (server_->Running()) {
    win::MessageBox(hwnd_, u"Already Start", u"KivDB", win::MB_OK);
    return;
  }
  // Linux drops the connections a full queue cannot take without a word (Windows refuses them at
  // once, and the client tries again): the queue is at least the system's usual one.
  m_sockListen = kiv::ws::ListenOn(kiv::text::Utf16ToUtf8(settings_.bindAddress), settings_.port,
                                   std::max<std::int32_t>(settings_.count, SOMAXCONN));
  if (m_sockListen < 0) {
    const int error = ws_geterrno();
    log_.AddLog(u"ws_openls( %d, %d)=%d\n", settings_.port, settings_.count, m_sockListen);
    // Uploads are still processed, but no terminal reaches this server (another program on the
    // port may answer in its place): said at once, not left in the pending lines.
    Notify(kiv::text::Format(u"KivDB cannot listen on TCP port %d (%s): no terminal reaches the data server. Free the "
                             u"port, or set [REALTIME] PORT in KivDB.ini (and the terminals' port), then start KivDB "
                             u"again.",
                             settings_.port, kiv::text::Utf8ToUtf16(std::strerror(error)).c_str()));
    m_sockListen = 0;
    return;
  }
  ServerSettings server;
  if (!server.clients.Load(settings_.allow, settings_.allowLoopback != 0)) {
    log_.AddLog(u"[REALTIME] ALLOW=%s: unreadable items are left out\n", settings_.allow.c_str());
  }
  server.timeoutMs = static_cast<std::uint32_t>(settings_.timeoutMs);
  if (!server_->Start(m_sockListen, std::move(server))) {
    ws_close(m_sockListen);
    m_sockListen = 0;
  }
}

void CKivDBDlg::Notify(const std::u16string& text) {
  {
    const kiv::MutexLock lock(noticeLock_);
    if (!told_.insert(text).second) return;
    toShow_.push_back(text);
  }
  log_.WriteLog(u"%s", text.c_str());
  win::PostMessage(hwnd_, kShowNotice, 0, 0);
}

void CKivDBDlg::ShowNotices() {
  for (;;) {
    std::u16string text;
    {
      const kiv::MutexLock lock(noticeLock_);
      if (toShow_.empty()) return;
      text = std::move(toShow_.front());
      toShow_.pop_front();
    }
    win::MessageBox(hwnd_, text.c_str(), u"KivDB", win::MB_OK | win::MB_ICONWARNING);
  }
}

void CKivDBDlg::OnBtnStop() {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OnBtnStop", u"");
  StopAcceptThread();
  // An upload under way finishes on the writers before they close. Uploads and requests
  // accepted before the stop are still processed while the server is stopped: the writers
  // take units again at once, on connections of their own.
  upload_->Drain();
  writers_->CloseConnections();
  // A server that only answers requests writes no entries of its own: its lines go out here.
  log_.FlushPending(u"KivDB stop");
  KIVDB_DLG_TRACE_END(u"%d", 0);
}

void CKivDBDlg::StopAcceptThread() {
  // The listening socket closes first; requests already accepted are answered.
  server_->Stop();
  m_sockListen = 0;
}

void CKivDBDlg::OnDestroy() {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OnDestroy", u"");
  win::KillTimer(hwnd_, kPurgeTimer);
  OnBtnStop();
  writers_->Shutdown();
  KIVDB_DLG_TRACE_END(u"%d", 0);
}

void CKivDBDlg::PurgeLogs() {
  KIVDB_DLG_TRACE_START(u"DeleteOverDayFile", u"%s", kLogPattern);
  settings_.backupDays = ReadBackupDays(iniPath_);
  kiv::cmn::DeleteOverDayFile(settings_.logPath.c_str(), kLogPattern, settings_.backupDays);
  KIVDB_DLG_TRACE_END(u"%d", 1);
}

win::LRESULT CKivDBDlg::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == cmdUpdate_ && cmdUpdate_ != 0) {
    upload_->OnCmdUpdate(wParam, lParam);
    return 0;
  }
  switch (message) {
    case win::WM_COMMAND:
      switch (wParam & 0xFFFF) {
        case kCmdStart:
          OnBtnStart();
          return 0;
        case kCmdStop:
          OnBtnStop();
          return 0;
        default:
          break;
      }
      break;
    case win::WM_TIMER:
      if (wParam == kPurgeTimer) PurgeLogs();
      return 0;
    case kShowNotice:
      ShowNotices();
      return 0;
    case win::WM_DESTROY:
      OnDestroy();
      break;
    default:
      break;
  }
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace kiv::db
