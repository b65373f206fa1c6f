// Labels per second through QDPrt_Print over WLAN to the printer simulator, beside the same
// conversation replayed on a plain socket to the same simulator (the same bytes each way, sent in
// the library's own pieces as its trace records them, each answer awaited before the next send),
// in one run.
//
//   print_labels_bench [labels per round, default 500]
//
// The printer library's tuning sleeps are 0 and the clock runs 1000 times fast, so its two fixed
// 30 ms waits of each status request take 30 us; faster still, the transport's 30 s receive
// time-out would be 3 ms, which a loaded machine overruns. What is measured is the library's own
// work per label: the transport, the status conversation, the line substitution and the
// terminal's power-off suspension. Both run in turns, five rounds each; the best round of each
// counts. Prints both rates and their ratio; the target is at least half of the plain socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "loopback_listener.h"
#include "platform/base/unique_fd.h"
#include "platform/clock/clock.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry_key.h"
#include "prnlib/prnlib.h"
#include "printer_sim.h"
#include "qdcmn/qdcmn.h"
#include "qdprt/qdprt.h"

namespace {

constexpr char kLabel[] = "\x02{C|}\r\n{PV00;0100,0100,0050,0050,A,00,B=&QTY&|}\r\n{PV01;0100,0200,0050,0050,A,00,B=&NAME&|}\r\n"
                          "{XS;I,0001,0002C3000|}\r\n";
const QdPrtField kFields[] = {{u"QTY", u"12"}, {u"NAME", u"Ballpoint pen"}, {nullptr, nullptr}};

// The sizes of the library's sends, in order, from its saved trace (send operation, step 1: the
// count), so that the replay sends the same pieces.
std::vector<std::size_t> SendSizes(const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  auto word = [&](std::size_t record, int index) {
    std::uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(bytes[record * 32 + index * 4 + b]);
    return v;
  };
  std::vector<std::size_t> sizes;
  if (bytes.size() != 4096 * 32) return sizes;
  for (std::size_t r = 1; r <= word(0, 0) && r < 4096; ++r)
    if (word(r, 0) == 20 && word(r, 1) == 1 && word(r, 4) > 0) sizes.push_back(word(r, 4));
  return sizes;
}

// One direction's bytes between two turns of the other.
struct Turn {
  bool fromTerminal;
  std::string bytes;
  std::vector<std::size_t> pieces;  // the terminal's sends that made it
};

// Sits between the terminal and the printer for one connection and records the conversation.
class RecordingProxy {
 public:
  explicit RecordingProxy(int printerPort) : listener_(printer_sim::ListenOnLoopback(&port_)) {
    thread_ = std::thread([this, printerPort] {
      kiv::UniqueFd terminal(::accept(listener_.get(), nullptr, nullptr));
      kiv::UniqueFd printer(Connect(printerPort));
      pollfd p[2] = {{terminal.get(), POLLIN, 0}, {printer.get(), POLLIN, 0}};
      char buffer[65536];
      for (;;) {
        if (::poll(p, 2, -1) <= 0) break;
        const int from = (p[0].revents & (POLLIN | POLLHUP)) ? 0 : 1;
        const ssize_t n = ::read(p[from].fd, buffer, sizeof buffer);
        if (n <= 0) break;
        ::send(p[1 - from].fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
        if (turns_.empty() || turns_.back().fromTerminal != (from == 0)) turns_.push_back({from == 0, {}, {}});
        turns_.back().bytes.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  // The conversation, once the terminal closed its connection.
  std::vector<Turn> Conversation() {
    thread_.join();
    return turns_;
  }
  int port() const { return port_; }

  static int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
  }

 private:
  int port_ = 0;
  kiv::UniqueFd listener_;
  std::thread thread_;
  std::vector<Turn> turns_;
};

QdPrtPrinter* OpenPrinter(int port) {
  QdPrtWlanParams params{30, {}, port};
  std::u16string_view(u"127.0.0.1").copy(params.address, 9);
  QdPrtPrinter* printer = QDPrt_Open(3, 2, &params);
  if (printer == nullptr) return nullptr;
  for (const char16_t* key : {u"OPEN_RETRY_SLEEP", u"START_STATUS_RETRY_SLEEP", u"ACK_SLEEP", u"END_STATUS_RETRY_SLEEP",
                              u"START_STATUS_RETRY_SLEEP_2", u"END_STATUS_RETRY_SLEEP_2"})
    QDPrt_SetProperty(printer, key, u"0");
  return printer;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Labels per second through the library; 0 when a print fails.
double ThroughLibrary(QdPrtPrinter* printer, int labels) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < labels; ++i)
    if (QDPrt_Print(printer, u"\\Labels\\label.txt", kFields, u"&") != 1) return 0;
  return labels / Seconds(start);
}

// Labels per second of the recorded conversation on a plain socket; 0 when the printer stops.
double Replayed(int fd, const std::vector<Turn>& conversation, int labels) {
  std::string answer;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < labels; ++i) {
    for (const Turn& turn : conversation) {
      if (turn.fromTerminal) {
        std::size_t done = 0;
        for (const std::size_t piece : turn.pieces) {
          if (::send(fd, turn.bytes.data() + done, piece, MSG_NOSIGNAL) != static_cast<ssize_t>(piece)) return 0;
          done += piece;
        }
        continue;
      }
      answer.resize(turn.bytes.size());
      for (std::size_t done = 0; done < answer.size();) {
        const ssize_t n = ::recv(fd, answer.data() + done, answer.size() - done, 0);
        if (n <= 0) return 0;
        done += static_cast<std::size_t>(n);
      }
    }
  }
  return labels / Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int labels = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  // The machine lives in memory where it can: the terminal stand-in's state file is written
  // durably at every power-off suspension, and disk syncs are no part of the library's work.
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "kiv-printbench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path root = pattern;
  std::ofstream(root / "machine.ini") << "[machine]\nkind=terminal\n";
  std::filesystem::create_directories(root / "device" / "Labels");
  std::ofstream(root / "device" / "Labels" / "label.txt", std::ios::binary) << kLabel;
  kiv::machine::Use(root);
  kiv::clock::UseScaled(1000);

  printer_sim::Printer printer(2, "{XS;I,0001,0002C3000|}");
  const int printerPort = printer.ListenTcp();

  // One label through a recording proxy gives the conversation to replay, and the library's
  // trace the pieces it was sent in.
  const auto tuning = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\PRNLIB");
  tuning.SetDword(u"dwSaveLog", 1);
  std::filesystem::create_directories(root / "device" / "Temp");
  std::vector<Turn> conversation;
  {
    RecordingProxy proxy(printerPort);
    QdPrtPrinter* recorded = OpenPrinter(proxy.port());
    bool printed = recorded != nullptr && QDPrt_Print(recorded, u"\\Labels\\label.txt", kFields, u"&") == 1;
    QDPrt_Close(recorded);
    conversation = proxy.Conversation();
    const bool saved = PRNSaveLogData(u"\\Temp\\send.log") == 0;
    const std::vector<std::size_t> sizes = saved ? SendSizes(root / "device" / "Temp" / "send.log") : std::vector<std::size_t>{};
    std::size_t next = 0;
    for (Turn& turn : conversation) {
      if (!turn.fromTerminal) continue;
      for (std::size_t covered = 0; covered < turn.bytes.size() && next < sizes.size(); covered += sizes[next++])
        turn.pieces.push_back(sizes[next]);
    }
    std::size_t pieces = 0;
    for (const Turn& turn : conversation) {
      std::size_t total = 0;
      for (const std::size_t piece : turn.pieces) total += piece;
      if (turn.fromTerminal && total != turn.bytes.size()) printed = false;
      pieces += turn.pieces.size();
    }
    std::printf("conversation: %zu turns, %zu sends by the terminal per label\n", conversation.size(), pieces);
    if (!printed || conversation.empty()) {
      std::fprintf(stderr, "print_labels_bench: the recorded print failed (0x%08X)\n", QDError_GetError());
      return 1;
    }
  }

  // The simulator serves one connection at a time: each side has its own in every round.
  double best = 0, bestPlain = 0;
  for (int round = 0; round < 5; ++round) {
    QdPrtPrinter* library = OpenPrinter(printerPort);
    if (library == nullptr) break;
    best = std::max(best, ThroughLibrary(library, labels));
    QDPrt_Close(library);
    kiv::UniqueFd plain(RecordingProxy::Connect(printerPort));
    bestPlain = std::max(bestPlain, Replayed(plain.get(), conversation, labels));
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  if (best == 0 || bestPlain == 0) {
    std::fprintf(stderr, "print_labels_bench: a round failed\n");
    return 1;
  }
  std::printf("QDPrt_Print to the simulator   %10.0f labels/s\n", best);
  std::printf("same bytes on a plain socket   %10.0f labels/s\n", bestPlain);
  std::printf("ratio %.2f (target at least 0.50)\n", best / bestPlain);
  return 0;
}
