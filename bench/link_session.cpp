// A 100 MB file sent by a link session over a socket pair to the terminal simulator, beside a
// plain copy of the same file through a socket pair in the same run: read in the link's block
// size (max_send_size 2032), written, and collected whole on the other end. Prints MB/s of
// both and their ratio (target: at least 0.8). A plain copy in 64 KiB pieces is shown too.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/session.h"
#include "kivzlynk/stream_transport.h"
#include "platform/machine/machine.h"
#include "terminal_link.h"

namespace {

// Builds a temporary folder with one generated file, then times three transfers of it one after
// another: LinkSend once and PlainCopy with two piece sizes. In each transfer one thread sends
// while another collects, and the time runs until the collecting side has been joined. A transfer
// that fails or comes out short ends the process, so the printed speeds stand for complete copies.
constexpr std::size_t kFileSize = 100u * 1000 * 1000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double LinkSend(const std::filesystem::path& root) {
  kiv::zly::LinkSettings settings;
  settings.workPath = "C:\\KIV\\";
  kiv::zly::PortState port{1};
  port.connected = true;
  port.command.Store("/1/E send.scr");
  termpeer::TerminalSimulator::Settings simSettings;
  simSettings.recordFrames = false;
  termpeer::TerminalSimulator sim(simSettings);
  sim.PlanLast(termpeer::Idle());
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before the session needs it.
  std::ofstream(root / "C/KIV/send.scr") << "/S C:\\KIV\\big.bin \\Flash\n";

  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::exit(1);
  kiv::zly::StreamTransport transport{kiv::UniqueFd(fds[0])};
  kiv::zly::Session session(settings, port);
  const auto start = Clock::now();
  int result = 0;
  {
    termpeer::TerminalLink link(sim, kiv::UniqueFd(fds[1]));
    result = session.Run(transport);
    // Closing this end first gives the peer an end of stream before Join waits for it. The
    // simulator outlives the block, so its received files can be checked afterwards, outside the
    // measured time.
    transport.Close();
    link.Join();
  }
  const double seconds = Seconds(start);
  const auto* file = sim.files.Find("\\Flash\\big.bin");
  if (result != kiv::zly::kPcSendsEndIndication || file == nullptr || file->content.size() != kFileSize) {
    std::fprintf(stderr, "link send failed: %d\n", result);
    std::exit(1);
  }
  return seconds;
}

double PlainCopy(const std::filesystem::path& file, std::size_t piece) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::exit(1);
  const auto start = Clock::now();
  std::thread receiver([fd = fds[1]] {
    std::vector<std::uint8_t> collected;
    std::vector<std::uint8_t> buffer(65536);
    while (true) {
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      collected.insert(collected.end(), buffer.begin(), buffer.begin() + n);
    }
    if (collected.size() != kFileSize) std::exit(1);
    ::close(fd);
  });
  std::ifstream in(file, std::ios::binary);
  std::vector<char> buffer(piece);
  // The last read comes up short and fails, yet gcount still holds its bytes: with 2032-byte
  // pieces, 49212 full reads leave 1216 bytes. The read after that yields 0 and ends the loop.
  while (in.read(buffer.data(), static_cast<std::streamsize>(piece)) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    for (std::size_t sent = 0; sent < n;) {
      // A send may take fewer bytes than offered, hence the inner loop. MSG_NOSIGNAL turns a
      // closed peer into an error return instead of a SIGPIPE.
      const ssize_t w = ::send(fds[0], buffer.data() + sent, n - sent, MSG_NOSIGNAL);
      if (w <= 0) std::exit(1);
      sent += static_cast<std::size_t>(w);
    }
  }
  ::close(fds[0]);
  // The receiver leaves its loop on end of stream, so the sending socket has to be closed before
  // this join or both sides would wait forever.
  receiver.join();
  return Seconds(start);
}

}  // namespace

int main() {
  char folder[] = "/tmp/kiv-link-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  const std::filesystem::path root = folder;
  std::filesystem::create_directories(root / "C/KIV");
  kiv::machine::Use(root);
  {
    std::ofstream out(root / "C/KIV/big.bin", std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (std::size_t done = 0; done < kFileSize; done += block.size()) {
      // The final block is cut to fit: 95 blocks of 1048576 bytes leave 385280.
      out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), kFileSize - done)));
    }
  }
  const double mb = kFileSize / 1e6;
  const double link = LinkSend(root);
  const double plain = PlainCopy(root / "C/KIV/big.bin", 2032);
  const double large = PlainCopy(root / "C/KIV/big.bin", 65536);
  std::printf("link session send      %8.1f MB/s\n", mb / link);
  std::printf("plain copy, 2032 B     %8.1f MB/s\n", mb / plain);
  std::printf("plain copy, 64 KiB     %8.1f MB/s\n", mb / large);
  // Speeds divide the same size by the time, so their ratio is the times inverted: 0.40 s plain
  // against 0.50 s link gives 0.80.
  std::printf("ratio link / plain copy (same block size): %.2f (target >= 0.80)\n", plain / link);
  std::filesystem::remove_all(root);
  return 0;
}
