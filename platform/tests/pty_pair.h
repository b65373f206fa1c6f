// A serial line for tests: socat joins two ptys, one bound as a port of the machine's device map
// ($KIV_ROOT/dev/<port>), the other opened here in raw mode as the peer's end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/base/handles.h"
#include "platform/base/unique_fd.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/text/text.h"

namespace kiv::testing {

class PtyPair {
 public:
  // root: the machine folder; port: the device map name ("COM1").
  PtyPair(const std::filesystem::path& root, const std::string& port) {
    std::filesystem::create_directories(root / "dev");
    const auto portLink = root / "dev" / port;
    const auto peerLink = root / ("peer-" + port);
    std::u16string commandLine = kiv::text::Utf8ToUtf16("/usr/bin/socat pty,raw,echo=0,link=" + portLink.string() +
                                                        " pty,raw,echo=0,link=" + peerLink.string());
    win::STARTUPINFO startup;
    if (!win::CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup,
                            &socat_))
      return;
    // socat makes the links once both ptys exist.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(std::filesystem::exists(portLink) && std::filesystem::exists(peerLink)) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    peer_.reset(::open(peerLink.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios t{};
    if (peer_ && ::tcgetattr(peer_.get(), &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(peer_.get(), TCSANOW, &t);
    }
  }
  ~PtyPair() {
    peer_.reset();
    if (socat_.hProcess != 0) {
      win::TerminateProcess(socat_.hProcess, 0);
      win::WaitForSingleObject(socat_.hProcess, 10000);
      win::CloseHandle(socat_.hProcess);
      win::CloseHandle(socat_.hThread);
    }
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return static_cast<bool>(peer_); }
  int peer() const { return peer_.get(); }

  void Send(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(peer_.get(), bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // What the port sent, until `count` bytes have come or 10 s have passed.
  std::string Receive(std::size_t count) const {
    std::string bytes;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (bytes.size() < count && std::chrono::steady_clock::now() < until) {
      pollfd p{peer_.get(), POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(peer_.get(), buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  win::PROCESS_INFORMATION socat_{};
  UniqueFd peer_;
};

}  // namespace kiv::testing
