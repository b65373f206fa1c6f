// kivtermsim: the test terminal as a program, for end-to-end runs and the README's main job. It
// dials the PC's link over TCP like a terminal on the network, hands the PC the turn and does
// what the PC's script asks, once per session; then it writes the files it holds below a host
// folder (a terminal path \A\b.txt becomes <folder>/A/b.txt).
//
//   kivtermsim --port N [--host 127.0.0.1] [--packets] [--sessions K] [--tree FOLDER] [--wait-ms MS]
//
// --packets speaks the old TCP mode's packets. Each session dials again until the PC listens,
// for at most --wait-ms (default 30000). Exit code 0 when every session was ended by the PC.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/unique_fd.h"
#include "terminal_link.h"

namespace {

struct Options {
  std::string host = "127.0.0.1";
  int port = 0;
  bool packets = false;
  int sessions = 1;
  std::string tree;
  int waitMs = 30000;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--packets") {
      o.packets = true;
    } else if (a == "--port" && hasValue) {
      o.port = std::atoi(argv[++i]);
    } else if (a == "--host" && hasValue) {
      o.host = argv[++i];
    } else if (a == "--sessions" && hasValue) {
      o.sessions = std::atoi(argv[++i]);
    } else if (a == "--tree" && hasValue) {
      o.tree = argv[++i];
    } else if (a == "--wait-ms" && hasValue) {
      o.waitMs = std::atoi(argv[++i]);
    } else {
      return false;
    }
  }
  return o.port > 0 && o.port < 65536 && o.sessions > 0;
}

kiv::UniqueFd Dial(const Options& o) {
  sockaddr_in pc{};
  pc.sin_family = AF_INET;
  pc.sin_port = htons(static_cast<std::uint16_t>(o.port));
  if (::inet_pton(AF_INET, o.host.c_str(), &pc.sin_addr) != 1) return {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.waitMs);
  while (true) {
    kiv::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&pc), sizeof pc) == 0) return fd;
    if (std::chrono::steady_clock::now() > deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Terminal paths below the folder; a part "." or ".." is never written.
bool WriteTree(const termpeer::TerminalFiles& files, const std::filesystem::path& folder) {
  for (const auto& [path, file] : files.All()) {
    std::filesystem::path host = folder;
    std::size_t start = 0;
    while (start <= path.size()) {
      const std::size_t end = std::min(path.find('\\', start), path.size());
      const std::string part = path.substr(start, end - start);
      if (part == "." || part == "..") return false;
      if (!part.empty()) host /= part;
      start = end + 1;
    }
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.content.data()), static_cast<std::streamsize>(file.content.size()));
    if (!out) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: kivtermsim --port N [--host A] [--packets] [--sessions K] [--tree FOLDER] [--wait-ms MS]\n");
    return 2;
  }
  termpeer::TerminalFiles files;
  bool allEndedByPc = true;
  for (int session = 1; session <= options.sessions; ++session) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.waitMs);
    std::optional<termpeer::TerminalSimulator> simulator;
    // A PC whose port is not open yet hangs up at once, saying nothing: dial again.
    while (!simulator || (simulator->received.empty() && std::chrono::steady_clock::now() < deadline)) {
      if (simulator) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      kiv::UniqueFd fd = Dial(options);
      if (!fd) break;
      simulator.emplace();
      simulator->files = files;
      simulator->PlanLast(termpeer::Idle());  // the PC has the turn
      termpeer::TerminalLink link(*simulator, std::move(fd),
                                  options.packets ? termpeer::TerminalLink::Framing::Packets
                                                  : termpeer::TerminalLink::Framing::Raw);
      link.Join();
    }
    if (!simulator) {
      std::printf("session %d: no link at %s:%d\n", session, options.host.c_str(), options.port);
      allEndedByPc = false;
      break;
    }
    files = simulator->files;
    if (simulator->endedByPc) {
      std::printf("session %d: ended by the PC (%u, %u), %zu files, %d buzzer\n", session,
                  simulator->endedByPc->detail, simulator->endedByPc->category, files.Count(), simulator->buzzes);
    } else {
      std::printf("session %d: the PC hung up without ending the session\n", session);
      allEndedByPc = false;
    }
    std::fflush(stdout);
  }
  if (!options.tree.empty() && !WriteTree(files, options.tree)) {
    std::printf("the terminal's files could not be written below %s\n", options.tree.c_str());
    return 1;
  }
  return allEndedByPc ? 0 : 1;
}
