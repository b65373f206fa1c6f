// A 100 MB file sent through the link library's exports to a terminal simulator that dialled
// the PC over loopback TCP (raw mode), beside a plain TCP copy of the same file over loopback in
// the same run, read in the link's block size (2032 B) and collected whole on the other end.
// Prints MB/s of both and their ratio (target: at least 0.8).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "../platform/tests/free_port.h"
#include "kivzlynk/zly_api.h"
#include "platform/machine/machine.h"
#include "terminal_link.h"

namespace {

// Times one file going through the library's exported calls to a simulated terminal, then the same
// file through a bare accepted socket. In both cases the receiving side dials in with Connect and
// the sending side listens. The library has to be initialised and its port opened before the
// terminal dials, and it is shut down before the plain copy starts. Both functions end the process
// if the collected size is wrong.
constexpr std::size_t kFileSize = 100u * 1000 * 1000;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Makes a single attempt and ends the process if it is refused, so the caller must have a listener
// in place first. The returned descriptor belongs to the caller.
kiv::UniqueFd Connect(int port) {
  kiv::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // TCP_NODELAY turns off Nagle's algorithm, so small writes are not held back until earlier data
  // is acknowledged.
  const int one = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in pc{};
  pc.sin_family = AF_INET;
  pc.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &pc.sin_addr);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&pc), sizeof pc) != 0) std::exit(1);
  return fd;
}

double LinkSend(const std::filesystem::path& root) {
  std::ofstream(root / "C/KIV/send.scr") << "/S C:\\KIV\\big.bin \\Flash\n";
  ZlyInitParams params;
  params.inter_face = ZLY_IF_TCPIP_NEW;
  // Must stay equal to the buffer size in PlainCopy, or the ratio would compare different block
  // sizes.
  params.max_send_size = 2032;
  std::snprintf(params.path, sizeof params.path, "C:\\KIV\\");
  const int port = kiv::testing::FreeLoopbackPort();
  if (ZLYInit(&params, nullptr, 1, static_cast<std::uint32_t>(port), nullptr, 0, 0, 0, 0, nullptr, 0) != 0) std::exit(1);
  ZLYOpen(1);
  termpeer::TerminalSimulator::Settings settings;
  settings.recordFrames = false;
  termpeer::TerminalSimulator sim(settings);
  sim.PlanLast(termpeer::Idle());
  // Starting here leaves library setup out of the time, but dialling and the wait for the script
  // to be accepted are in it.
  const auto start = Clock::now();
  {
    // The script is offered again until the call returns 0. The end is then polled with sleeps of
    // a millisecond, so the measured time can run over by about that much.
    termpeer::TerminalLink link(sim, Connect(port));
    while (ZLYSetScript(1, "send.scr") != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    while (!link.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    link.Join();
  }
  const double seconds = Seconds(start);
  ZLYDeInit();
  const auto* file = sim.files.Find("\\Flash\\big.bin");
  if (file == nullptr || file->content.size() != kFileSize) {
    std::fprintf(stderr, "link send failed\n");
    std::exit(1);
  }
  return seconds;
}

double PlainCopy(const std::filesystem::path& file) {
  kiv::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The port stays 0, which lets the system pick a free one at bind; getsockname then reads it
  // back for the receiver to dial.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
  ::listen(listener.get(), 1);
  const auto start = Clock::now();
  // The socket is already listening when this thread starts, so its connect can succeed even
  // before accept4 is reached.
  std::thread receiver([port = ntohs(address.sin_port)] {
    kiv::UniqueFd fd = Connect(port);
    std::vector<std::uint8_t> collected;
    std::vector<std::uint8_t> buffer(65536);
    while (true) {
      const ssize_t n = ::recv(fd.get(), buffer.data(), buffer.size(), 0);
      // Zero means the sender closed and a negative value means an error. Both end the loop, and
      // the size check below tells a full copy from a broken one.
      if (n <= 0) break;
      collected.insert(collected.end(), buffer.begin(), buffer.begin() + n);
    }
    if (collected.size() != kFileSize) std::exit(1);
  });
  kiv::UniqueFd peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  const int one = 1;
  ::setsockopt(peer.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::ifstream in(file, std::ios::binary);
  std::vector<char> buffer(2032);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    for (std::size_t sent = 0; sent < n;) {
      const ssize_t w = ::send(peer.get(), buffer.data() + sent, n - sent, MSG_NOSIGNAL);
      if (w <= 0) std::exit(1);
      sent += static_cast<std::size_t>(w);
    }
  }
  // Closing the connection is what ends the receiver's loop; joining first would hang.
  peer.reset();
  receiver.join();
  return Seconds(start);
}

}  // namespace

int main() {
  char folder[] = "/tmp/kiv-link-tcp-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  const std::filesystem::path root = folder;
  std::filesystem::create_directories(root / "C/KIV");
  kiv::machine::Use(root);
  {
    std::ofstream out(root / "C/KIV/big.bin", std::ios::binary);
    std::vector<char> block(1 << 20);
    // The pattern depends on the index alone, so each run sends the same bytes. For i = 1 the
    // product shifted right by 13 is 324027, whose low byte is 187.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (std::size_t done = 0; done < kFileSize; done += block.size()) {
      out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), kFileSize - done)));
    }
  }
  const double mb = kFileSize / 1e6;
  const double link = LinkSend(root);
  const double plain = PlainCopy(root / "C/KIV/big.bin");
  std::printf("link over loopback TCP  %8.1f MB/s\n", mb / link);
  std::printf("plain TCP copy, 2032 B  %8.1f MB/s\n", mb / plain);
  std::printf("ratio link / plain copy: %.2f (target >= 0.80)\n", plain / link);
  std::filesystem::remove_all(root);
  return 0;
}
