#include "kivdb_app.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <string>
#include <thread>

#include "calltrace/stacklog.h"
#include "calltrace/stacklog_wrappers.h"
#include "common/kiv_window.h"
#include "common/paths.h"
#include "kivdb/kivdb_dlg.h"
#include "kivdb/ws_socket.h"
#include "platform/files/files.h"
#include "platform/windows/messages.h"
#include "platform/process/module.h"
#include "platform/windows/windows.h"

namespace kiv::db {
namespace {

int g_termPipe[2] = {-1, -1};

void OnTerm(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_termPipe[1], &byte, 1);
}

// SIGTERM closes the window as WM_CLOSE does, so the request lines still pending reach the day
// log and the writers finish what they took. The handler only wakes this thread.
class TermWatch {
 public:
  TermWatch() {
    if (::pipe2(g_termPipe, O_CLOEXEC) != 0) return;
    struct sigaction action{};
    action.sa_handler = OnTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    thread_ = std::thread([] {
      // The signal may be handled on this very thread, interrupting its read: read again.
      const auto next = [](char& byte) {
        ssize_t n = 0;
        while ((n = ::read(g_termPipe[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        return n == 1;
      };
      char byte = 0;
      while (next(byte) && byte == 1) {
        // A SIGTERM that comes while the window is still being made waits for it.
        win::HWND window = 0;
        while ((window = win::FindWindow(nullptr, kWindowTitle)) == 0) {
          pollfd stop{g_termPipe[0], POLLIN, 0};
          if (::poll(&stop, 1, 10) == 1) break;
        }
        if (window != 0) win::PostMessage(window, win::WM_CLOSE, 0, 0);
      }
    });
  }
  ~TermWatch() {
    if (!thread_.joinable()) return;
    const char stop = 0;
    [[maybe_unused]] const ssize_t n = ::write(g_termPipe[1], &stop, 1);
    thread_.join();
    std::signal(SIGTERM, SIG_DFL);
  }

 private:
  std::thread thread_;
};

}  // namespace

CKivDBApp::CKivDBApp() { g_bStacklog = kiv::calltrace::TraceSwitchFolderExists() ? 1 : 0; }

bool CKivDBApp::InitInstance() {
  if (g_bStacklog) log_class_start(u"KivDB", __LINE__, this, u"CKivDBApp::InitInstance", u"");
  // A client that goes away while its reply is written must not end the server.
  std::signal(SIGPIPE, SIG_IGN);
  const win::HANDLE mutex = kiv::cmn::GetAppMutex(u"NELVO_KIVDB_MUTEX");
  if (mutex == 0) {
    // Another server runs: make it stop and start again with its settings read anew.
    if (const win::HWND running = win::FindWindow(nullptr, kWindowTitle); running != 0) {
      win::PostMessage(running, win::WM_COMMAND, kCmdStop, 0);
      win::PostMessage(running, win::WM_COMMAND, kCmdStart, 0);
    }
    if (g_bStacklog) log_end(u"KivDB", __LINE__, u"%s", u"FALSE");
    return false;
  }
  ws_init();
  std::array<char16_t, win::MAX_PATH> folder{};
  kiv::cmn::GetModulePath(folder.data());
  win::SetCurrentDirectory(folder.data());
  std::array<char16_t, win::MAX_PATH> program{};
  win::GetModuleFileName(0, program.data(), static_cast<win::DWORD>(program.size()));
  std::u16string iniPath(program.data());
  const std::size_t dot = iniPath.rfind(u'.');
  const std::size_t slash = iniPath.find_last_of(u"\\/");
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) iniPath.resize(dot);
  iniPath += u".ini";
  {
    TermWatch term;
    CKivDBDlg dialog(iniPath, folder.data());
    dialog.DoModal();
  }
  ws_exit();
  kiv::cmn::EndAppMutex(mutex);
  if (g_bStacklog) log_end(u"KivDB", __LINE__, u"%s", u"FALSE");
  return false;
}

}  // namespace kiv::db
