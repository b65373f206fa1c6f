// kivlinepace: a serial line of a given speed between two ptys. Each end is a pty whose slave
// name is linked at a path (the PC's end is bound into a machine's device map, the terminal or
// a ZMODEM peer opens the other); bytes pass each way no faster than the line carries them:
// bits per second / bits per character (start, data, parity and stop bits).
//
//   kivlinepace --baud 115200 --bits 10 --a PATH --b PATH
//
// Runs until killed; both links exist once the line is ready.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct End {
  int master = -1;
  int slave = -1;  // held open, so the master never reads a hang-up between the peer's opens
};

bool MakeEnd(const std::string& link, End& end) {
  end.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (end.master < 0 || ::grantpt(end.master) != 0 || ::unlockpt(end.master) != 0) return false;
  const char* name = ::ptsname(end.master);
  if (name == nullptr) return false;
  end.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  if (end.slave < 0 || ::tcgetattr(end.slave, &t) != 0) return false;
  ::cfmakeraw(&t);
  ::tcsetattr(end.slave, TCSANOW, &t);
  std::error_code ec;
  std::filesystem::remove(link, ec);
  std::filesystem::create_symlink(name, link, ec);
  return !ec;
}

// One direction of the line: a byte leaves no earlier than the line is free.
struct Direction {
  int from = -1;
  int to = -1;
  Clock::time_point free = Clock::now();
};

bool Pass(Direction& d, double bytesPerSecond) {
  // A UART's FIFO at a time: the bytes leave once the line is free and keep it busy for as
  // long as they take on the wire, so the rate never passes the line's.
  std::uint8_t buffer[16];
  const ssize_t n = ::read(d.from, buffer, sizeof buffer);
  if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EIO || errno == EINTR);
  const auto now = Clock::now();
  if (d.free > now) std::this_thread::sleep_until(d.free);
  // A line busy until a moment ago goes on from its own time (a late wake-up is no idle line).
  const auto start = now - d.free < std::chrono::milliseconds(2) ? d.free : now;
  d.free = start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(static_cast<double>(n) / bytesPerSecond));
  ssize_t written = 0;
  while (written < n) {
    const ssize_t w = ::write(d.to, buffer + written, static_cast<std::size_t>(n - written));
    if (w > 0) {
      written += w;
    } else if (errno != EAGAIN && errno != EINTR) {
      return false;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long baud = 115200, bits = 10;
  std::string a, b;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--baud") baud = std::atol(argv[i + 1]);
    else if (key == "--bits") bits = std::atol(argv[i + 1]);
    else if (key == "--a") a = argv[i + 1];
    else if (key == "--b") b = argv[i + 1];
  }
  if (baud <= 0 || bits <= 0 || a.empty() || b.empty()) {
    std::fprintf(stderr, "usage: kivlinepace --baud N --bits N --a PATH --b PATH\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  End endA, endB;
  if (!MakeEnd(a, endA) || !MakeEnd(b, endB)) {
    std::fprintf(stderr, "kivlinepace: cannot make the ptys\n");
    return 1;
  }
  const double bytesPerSecond = static_cast<double>(baud) / static_cast<double>(bits);
  // Each direction on a thread of its own: the two ways of a line do not wait for each other.
  auto run = [bytesPerSecond](Direction d) {
    while (true) {
      pollfd p{d.from, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return;
      if ((p.revents & POLLHUP) != 0 && (p.revents & POLLIN) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (!Pass(d, bytesPerSecond)) return;
    }
  };
  std::thread ab(run, Direction{endA.master, endB.master});
  std::thread ba(run, Direction{endB.master, endA.master});
  ab.join();
  ba.join();
  return 0;
}
