#include "terminal_dial.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace termpeer {

kiv::UniqueFd DialPc(const std::string& host, int port, int waitMs) {
  sockaddr_in pc{};
  pc.sin_family = AF_INET;
  pc.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &pc.sin_addr) != 1) return {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (true) {
    kiv::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&pc), sizeof pc) == 0) return fd;
    if (std::chrono::steady_clock::now() > deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void ServeOneSession(std::optional<TerminalSimulator>& simulator,
                     const std::function<void(std::optional<TerminalSimulator>&)>& prepare, const std::string& host,
                     int port, int waitMs, TerminalLink::Framing framing) {
  simulator.reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!simulator || (simulator->received.empty() && std::chrono::steady_clock::now() < deadline)) {
    if (simulator) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kiv::UniqueFd fd = DialPc(host, port, waitMs);
    if (!fd) return;
    prepare(simulator);
    TerminalLink link(*simulator, std::move(fd), framing);
    link.Join();
  }
}

}  // namespace termpeer
