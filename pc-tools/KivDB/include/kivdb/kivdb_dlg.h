// The data server's hidden window "NELVO_KIVDB": start and stop of the request server, the
// accept thread that hands connections to the window, the daily log purge. Every request runs
// on the window's thread, one at a time.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "kivdb/day_log.h"
#include "kivdb/kiv_odbc.h"
#include "kivdb/kivdb_commands.h"
#include "kivdb/kivdb_settings.h"
#include "platform/base/types.h"

namespace kiv::db {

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
  std::int32_t ListenSocket() const { return m_sockListen; }

 private:
  static win::DWORD AcceptThread(void* parameter);
  void StartAcceptThread();
  void StopAcceptThread();
  win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void OnRequest(std::int32_t socket);
  void PurgeLogs();
  RequestPolicy MakePolicy();

  std::u16string iniPath_;
  std::u16string programFolder_;
  KivDBSettings settings_;
  CKivOdbc m_odbc;
  CKivDBLog log_;
  CKivDBCommands commands_{m_odbc, log_};
  win::HWND hwnd_ = 0;
  std::int32_t m_sockListen = 0;
  bool started_ = false;

  win::HANDLE acceptThread_ = 0;
  // Only sockets this window's accept thread handed over are served: a command 1010 posted from
  // anywhere else names no connection of ours.
  std::mutex acceptedLock_;
  std::set<std::int32_t> accepted_;
};

}  // namespace kiv::db
