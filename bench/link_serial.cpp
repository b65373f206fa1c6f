// 256 KiB of random bytes sent through the link library's RS-232C transport to a terminal
// simulator over a line paced at 115200 bit/s, 8N1 (kivlinepace: 11,520 bytes a second each
// way), beside ZMODEM (lrzsz's sz and rz) sending the same file over the same line in the same
// run. Prints bytes/s of both, the link's share of the line and the ratio of the two
// (targets: share at least 95 %, the link faster than sz/rz).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kivzlynk/zly_api.h"
#include "platform/devices/serial_ports.h"
#include "platform/machine/machine.h"
#include "terminal_link.h"

extern char** environ;

namespace {

constexpr std::size_t kFileSize = 256 * 1024;
constexpr double kLineBytesPerSecond = 115200.0 / 10;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A paced line between <root>/dev/COM1 (the PC's port) and <root>/terminal-end.
pid_t StartLine(const fs::path& root, const fs::path& bin) {
  fs::create_directories(root / "dev");
  const pid_t pacer = Spawn({(bin / "kivlinepace").string(), "--baud", "115200", "--bits", "10", "--a",
                             (root / "dev/COM1").string(), "--b", (root / "terminal-end").string()});
  for (int i = 0; i < 2000 && !(fs::exists(root / "dev/COM1") && fs::exists(root / "terminal-end")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pacer;
}

kiv::UniqueFd OpenRaw(const fs::path& path) {
  kiv::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios t{};
  if (fd && ::tcgetattr(fd.get(), &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(fd.get(), TCSANOW, &t);
  }
  return fd;
}

double LinkSend(const fs::path& root, const std::string& content) {
  std::ofstream(root / "C/KIV/send.scr") << "/S C:\\KIV\\big.bin \\Flash\n";
  ZlyInitParams params;
  params.inter_face = ZLY_IF_RS232C;
  params.max_send_size = 2032;
  std::snprintf(params.path, sizeof params.path, "C:\\KIV\\");
  ZlyRs232cParams line{1, 9, 0, 0, 3};
  if (ZLYInit(&params, &line, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0) != 0) std::exit(1);
  ZLYOpen(1);
  // The terminal speaks once the PC's port is open (DTR up).
  while (!kiv::serial::ReadLines(u"COM1").dtr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  termpeer::TerminalSimulator::Settings settings;
  settings.recordFrames = false;
  termpeer::TerminalSimulator sim(settings);
  sim.PlanLast(termpeer::Idle());
  double seconds = 0;
  {
    termpeer::TerminalLink link(sim, OpenRaw(root / "terminal-end"));
    while (ZLYSetScript(1, "send.scr") != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const auto start = Clock::now();
    // Until the terminal holds the whole file and has answered its last block.
    while (true) {
      const auto* file = sim.files.Find("\\Flash\\big.bin");
      if (file != nullptr && !sim.Busy()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    seconds = Seconds(start);
    kiv::serial::SetPeerLine(u"COM1", kiv::serial::PeerLine::Dsr, false);
    link.Stop();
    link.Join();
  }
  ZLYDeInit();
  const auto* file = sim.files.Find("\\Flash\\big.bin");
  if (file == nullptr || std::string(file->content.begin(), file->content.end()) != content) {
    std::fprintf(stderr, "link send failed\n");
    std::exit(1);
  }
  return seconds;
}

// sz on the PC's end, rz on the terminal's, binary, over the same paced line.
double ZmodemSend(const fs::path& root, const std::string& content) {
  fs::create_directories(root / "rz");
  const std::string pc = (root / "dev/COM1").string(), terminal = (root / "terminal-end").string();
  // Both ends raw before the peers start.
  kiv::UniqueFd a = OpenRaw(pc), b = OpenRaw(terminal);
  const auto start = Clock::now();
  const pid_t receiver = Spawn({"sh", "-c", "cd \"$1\" && exec rz -b -y -q < \"$2\" > \"$2\"", "sh",
                                (root / "rz").string(), terminal});
  const pid_t sender = Spawn({"sh", "-c", "exec sz -b -q \"$1\" < \"$2\" > \"$2\"", "sh",
                              (root / "C/KIV/big.bin").string(), pc});
  const int sent = Wait(sender);
  const int received = Wait(receiver);
  const double seconds = Seconds(start);
  std::ifstream in(root / "rz/big.bin", std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), {});
  if (sent != 0 || received != 0 || got != content) {
    std::fprintf(stderr, "sz/rz failed (%d, %d, %zu bytes)\n", sent, received, got.size());
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int, char** argv) {
  char folder[] = "/tmp/kiv-link-serial-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  const fs::path root = folder;
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  (void)argv;
  fs::create_directories(root / "C/KIV");
  std::ofstream(root / "machine.ini") << "[machine]\nkind=PC\n";
  ::setenv("KIV_ROOT", root.c_str(), 1);
  kiv::machine::Use(root);
  std::string content(kFileSize, '\0');
  std::mt19937 random(7);
  for (char& c : content) c = static_cast<char>(random());
  std::ofstream(root / "C/KIV/big.bin", std::ios::binary) << content;

  const pid_t pacer = StartLine(root, bin);
  const double link = LinkSend(root, content);
  const double zmodem = ZmodemSend(root, content);
  ::kill(pacer, SIGTERM);
  Wait(pacer);

  const double linkRate = kFileSize / link, zmodemRate = kFileSize / zmodem;
  std::printf("line 115200 8N1              %8.0f B/s\n", kLineBytesPerSecond);
  std::printf("link over the paced line     %8.0f B/s  %5.1f %% of the line (target >= 95 %%)\n", linkRate,
              100 * linkRate / kLineBytesPerSecond);
  std::printf("sz/rz over the same line     %8.0f B/s  %5.1f %% of the line\n", zmodemRate,
              100 * zmodemRate / kLineBytesPerSecond);
  std::printf("ratio link / sz-rz: %.2f (target > 1)\n", linkRate / zmodemRate);
  fs::remove_all(root);
  return 0;
}
