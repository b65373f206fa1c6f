#include "kivdb/kivdb_dlg.h"

#include <csignal>

#include "common/file_ops.h"
#include "dlg_trace.h"
#include "kivdb/ws_socket.h"
#include "platform/clock/clock.h"
#include "platform/codepage/codepage.h"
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

struct AcceptStart {
  CKivDBDlg* dialog;
  std::int32_t listenSocket;
};

}  // namespace

CKivDBDlg::CKivDBDlg(std::u16string iniPath, std::u16string programFolder)
    : iniPath_(std::move(iniPath)), programFolder_(std::move(programFolder)) {}

CKivDBDlg::~CKivDBDlg() {
  if (acceptThread_ != 0) StopAcceptThread();
}

std::intptr_t CKivDBDlg::DoModal() {
  kiv::windows::WindowOptions options;
  options.className = u"#32770";
  options.title = u"KivDB";
  options.style = win::WS_POPUP | win::WS_CAPTION;
  options.proc = [this](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return WindowProc(hwnd, message, wParam, lParam);
  };
  hwnd_ = kiv::windows::Create(options);
  if (hwnd_ == 0) return -1;
  OnInitDialog();
  return kiv::modal::RunModalLoop(hwnd_, 0);
}

void CKivDBDlg::OnInitDialog() {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OnInitDialog", u"");
  // Other programs find the server by this title.
  win::SetWindowText(hwnd_, kWindowTitle);
  settings_ = ReadKivDBSettings(iniPath_, programFolder_);
  log_.SetFolder(settings_.logPath);
  const std::string folder = kiv::codepage::Utf16ToAnsi(kiv::path::Combine(settings_.logPath, u"temp.tmp"));
  win::MakeSureDirectoryPathExists(folder.c_str());
  kiv::cmn::DeleteOverDayFile(settings_.logPath.c_str(), kLogPattern, settings_.backupDays);
  SourceMap map;
  if (const std::int32_t r = LoadSourceMap(iniPath_, map); r != 0) log_.AddLog(u"LoadSourceMap( %s)=%d\n", iniPath_.c_str(), r);
  m_odbc.SetSourceMap(std::move(map));
  win::PostMessage(hwnd_, win::WM_COMMAND, kCmdStart, 0);
  win::SetTimer(hwnd_, kPurgeTimer, kPurgeIntervalMs, nullptr);
  KIVDB_DLG_TRACE_END(u"%d", 1);
}

void CKivDBDlg::ResetIni() {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::ResetIni", u"");
  ReadRealtimeSettings(iniPath_, settings_);
  commands_.SetPolicy(MakePolicy());
  KIVDB_DLG_TRACE_END(u"REALTIME=%d, PORT=%d", settings_.realTime, settings_.port);
}

RequestPolicy CKivDBDlg::MakePolicy() {
  RequestPolicy policy;
  if (!policy.clients.Load(settings_.allow, settings_.allowLoopback != 0)) {
    log_.AddLog(u"[REALTIME] ALLOW=%s: unreadable items are left out\n", settings_.allow.c_str());
  }
  policy.timeoutMs = static_cast<std::uint32_t>(settings_.timeoutMs);
  policy.appendRoots = settings_.appendRoots;
  return policy;
}

void CKivDBDlg::OnBtnStart() {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OnBtnStart", u"");
  ResetIni();
  // A second Start without a Stop keeps the handles and the listener it has.
  if (!started_) {
    if (const std::int32_t r = m_odbc.Init(); r != 0) log_.AddLog(u"m_odbc.Init()=%d\n", r);
  }
  if (settings_.realTime != 0) {
    if (acceptThread_ == 0) {
      m_sockListen = kiv::ws::ListenOn(kiv::text::Utf16ToUtf8(settings_.bindAddress), settings_.port, settings_.count);
      if (m_sockListen < 0) {
        log_.AddLog(u"ws_openls( %d, %d)=%d\n", settings_.port, settings_.count, m_sockListen);
      }
    }
    StartAcceptThread();
  }
  started_ = true;
  KIVDB_DLG_TRACE_END(u"%d", 0);
}

void CKivDBDlg::StartAcceptThread() {
  if (acceptThread_ != 0) {
    win::MessageBox(hwnd_, u"Already Start", u"KivDB", win::MB_OK);
    return;
  }
  auto* start = new AcceptStart{this, m_sockListen};
  acceptThread_ = win::CreateThread(nullptr, 0, &CKivDBDlg::AcceptThread, start, 0, nullptr);
  if (acceptThread_ == 0) delete start;
}

win::DWORD CKivDBDlg::AcceptThread(void* parameter) {
  const AcceptStart start = *static_cast<AcceptStart*>(parameter);
  delete static_cast<AcceptStart*>(parameter);
  for (;;) {
    const std::int32_t socket = ws_opensv(start.listenSocket);
    if (socket == -1) return 0;
    {
      const std::lock_guard<std::mutex> lock(start.dialog->acceptedLock_);
      start.dialog->accepted_.insert(socket);
    }
    win::PostMessage(start.dialog->hwnd_, win::WM_COMMAND, kCmdRequest, socket);
  }
}

void CKivDBDlg::OnBtnStop() {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OnBtnStop", u"");
  if (settings_.realTime != 0 || acceptThread_ != 0) {
    if (m_sockListen > 0) {
      // Closing alone leaves a blocked accept waiting on this system.
      kiv::ws::WakeAcceptors(m_sockListen);
      if (const std::int32_t r = ws_close(m_sockListen); r != 0) log_.AddLog(u"ws_close( %d)=%d\n", 0, r);
    }
    m_sockListen = 0;
    win::Sleep(0);
    StopAcceptThread();
    win::Sleep(0);
  }
  m_odbc.Exit();
  started_ = false;
  // A server that only answers requests writes no entries of its own: its lines go out here.
  log_.FlushPending(u"KivDB stop");
  KIVDB_DLG_TRACE_END(u"%d", 0);
}

void CKivDBDlg::StopAcceptThread() {
  if (acceptThread_ == 0) return;
  win::WaitForSingleObject(acceptThread_, win::INFINITE);
  win::CloseHandle(acceptThread_);
  acceptThread_ = 0;
}

void CKivDBDlg::OnDestroy() {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OnDestroy", u"");
  win::KillTimer(hwnd_, kPurgeTimer);
  OnBtnStop();
  win::Sleep(1000);
  KIVDB_DLG_TRACE_END(u"%d", 0);
}

void CKivDBDlg::OnRequest(std::int32_t socket) {
  {
    const std::lock_guard<std::mutex> lock(acceptedLock_);
    if (accepted_.erase(socket) == 0) return;
  }
  commands_.OnRequest(socket);
}

void CKivDBDlg::PurgeLogs() {
  KIVDB_DLG_TRACE_START(u"DeleteOverDayFile", u"%s", kLogPattern);
  settings_.backupDays = ReadBackupDays(iniPath_);
  kiv::cmn::DeleteOverDayFile(settings_.logPath.c_str(), kLogPattern, settings_.backupDays);
  KIVDB_DLG_TRACE_END(u"%d", 1);
}

win::LRESULT CKivDBDlg::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_COMMAND:
      switch (wParam & 0xFFFF) {
        case kCmdStart:
          OnBtnStart();
          return 0;
        case kCmdStop:
          OnBtnStop();
          return 0;
        case kCmdRequest:
          OnRequest(lParam);
          return 0;
        default:
          break;
      }
      break;
    case win::WM_TIMER:
      if (wParam == kPurgeTimer) PurgeLogs();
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
