// The data server's hidden window "NELVO_KIVDB": start and stop of the request server, the
// daily log purge and the window's commands. Requests are read and answered off the window's
// thread (by the request server and the data sources' writers), so a slow client or data
// source holds up nothing else.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "kivdb/day_log.h"
#include "kivdb/kivdb_commands.h"
#include "kivdb/kivdb_settings.h"
#include "platform/base/locking.h"
#include "platform/base/types.h"

namespace kiv::db {

class RequestServer;
class WriterPool;
class CKivDBUpload;

// Command numbers of the window.
inline constexpr win::UINT kCmdStart = 1005;
inline constexpr win::UINT kCmdStop = 1006;
inline constexpr win::UINT kCmdRequest = 1010;
inline constexpr win::UINT kPurgeTimer = 1;
inline constexpr win::UINT kPurgeIntervalMs = 86400000;
inline constexpr char16_t kWindowTitle[] = u"NELVO_KIVDB";

class CKivDBDlg {
 public:
  // iniPath: KivDB.ini beside the program; programFolder: the folder relative settings join to.
  CKivDBDlg(std::u16string iniPath, std::u16string programFolder);
  ~CKivDBDlg();
  CKivDBDlg(const CKivDBDlg&) = delete;
  CKivDBDlg& operator=(const CKivDBDlg&) = delete;

  // Creates the window and runs it until it is closed.
  std::intptr_t DoModal();

  void OnInitDialog();
  void OnBtnStart();
  void OnBtnStop();
  void OnDestroy();
  void ResetIni();

  win::HWND Window() const { return hwnd_; }

 private:
  void StartAcceptThread();
  void StopAcceptThread();
  // What the user must know: one day-log entry and one box for each text, however often told
  // (from any thread: the box is shown by the window's thread).
  void Notify(const std::u16string& text);
  void ShowNotices();
  win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void PurgeLogs();

  std::u16string iniPath_;
  std::u16string programFolder_;
  KivDBSettings settings_;
  CKivDBLog log_;
  std::unique_ptr<WriterPool> writers_;
  std::unique_ptr<CKivDBCommands> commands_;
  std::unique_ptr<CKivDBUpload> upload_;
  win::UINT cmdUpdate_ = 0;  // KIVDB_CMDUPDATE
  std::unique_ptr<RequestServer> server_;
  win::HWND hwnd_ = 0;
  std::int32_t m_sockListen = 0;
  kiv::Mutex noticeLock_;
  std::set<std::u16string> told_ KIV_GUARDED_BY(noticeLock_);
  std::deque<std::u16string> toShow_ KIV_GUARDED_BY(noticeLock_);
};

}  // namespace kiv::db
