// kivtermsim: the test terminal as a program, for end-to-end runs and the README's main job. It
// dials the PC's link over TCP like a terminal on the network, hands the PC the turn and does
// what the PC's script asks, once per session; then it writes the files it holds below a host
// folder (a terminal path \A\b.txt becomes <folder>/A/b.txt).
//
//   kivtermsim --port N [--host 127.0.0.1] [--packets] [--sessions K] [--tree FOLDER] [--wait-ms MS]
//   kivtermsim --serial PTY --line COM1 [--sessions K] [--tree FOLDER]
//   kivtermsim --usb PTY --line WCEUSBSH001 [--sessions K] [--tree FOLDER]
//   kivtermsim --irda NAME [--sessions K] [--tree FOLDER]
//   any of them with [--start-tree FOLDER] [--opening] [--wire PREFIX] [--send FILE=NAME ...]
//                    [--functions FILE]
//
// --packets speaks the old TCP mode's packets. Each session dials again until the PC listens,
// for at most --wait-ms (default 30000). With --serial the terminal sits on the far end of a
// pty pair whose near end is the PC's port --line of $KIV_ROOT's device map: it raises DSR for
// each session and drops it when the session has ended. --usb is the same line as a USB link:
// the terminal opens each session with its 30-byte identification and answers the PC's
// chunks. --irda puts the terminal in range of the machine's infrared link under NAME and serves
// each connection the PC makes. --start-tree gives the terminal, before its first session, the
// files and folders below a host folder (<folder>/A/b.txt becomes \A\b.txt, named in the
// machine's code page as the PC names it). --opening makes a terminal on any line open each
// session with the USB terminal's identification, so that runs over different lines exchange
// the same frames; --wire appends every byte of each session to PREFIX.from-pc and
// PREFIX.to-pc. --send makes the terminal of the next session send its file FILE on its own,
// under the name NAME (a PC path), and end that session itself; each --send is one session.
// --functions appends each terminal function the PC ran (Q) to FILE, one line each.
//
// Terminal functions (the PC's Q frame, name and optional argument): BACKLIGHT turns the
// backlight on (this terminal has none: it only answers); SysSoftReset restarts the machine
// through TermSys once the session has ended, so that the PC's session ends cleanly first;
// HCOPY <terminal file> writes the machine's whole screen there as a 32-bit bitmap file, every
// visible window of every program composed as the terminal's display shows it.
// Exit code 0 when every session was ended by the PC.
#include <arpa/inet.h>
#include <fcntl.h>
#include <termios.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/clock/clock.h"
#include "platform/codepage/codepage.h"
#include "platform/display/display.h"
#include "platform/drawing/bmp.h"
#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"
#include "platform/devices/irda.h"
#include "platform/devices/serial_ports.h"
#include "platform/text/text.h"
#include "terminal_dial.h"
#include "terminal_link.h"
#include "terminal_usb.h"
#include "termsys/termsys.h"

namespace {

struct Options {
  std::string host = "127.0.0.1";
  int port = 0;
  bool packets = false;
  int sessions = 1;
  std::string tree;
  std::string startTree;
  int waitMs = 30000;
  std::string serial;
  std::string line;
  bool usb = false;
  std::string irda;
  bool opening = false;
  std::string wire;
  std::string functionLog;
  std::vector<std::pair<std::string, std::string>> sends;  // terminal file, PC name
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
    } else if (a == "--start-tree" && hasValue) {
      o.startTree = argv[++i];
    } else if (a == "--wait-ms" && hasValue) {
      o.waitMs = std::atoi(argv[++i]);
    } else if (a == "--serial" && hasValue) {
      o.serial = argv[++i];
    } else if (a == "--irda" && hasValue) {
      o.irda = argv[++i];
    } else if (a == "--usb" && hasValue) {
      o.serial = argv[++i];
      o.usb = true;
    } else if (a == "--opening") {
      o.opening = true;
    } else if (a == "--wire" && hasValue) {
      o.wire = argv[++i];
    } else if (a == "--functions" && hasValue) {
      o.functionLog = argv[++i];
    } else if (a == "--send" && hasValue) {
      const std::string send = argv[++i];
      const std::size_t equals = send.find('=');
      if (equals == std::string::npos) return false;
      o.sends.emplace_back(send.substr(0, equals), send.substr(equals + 1));
    } else if (a == "--line" && hasValue) {
      o.line = argv[++i];
    } else {
      return false;
    }
  }
  if (!o.serial.empty()) return !o.line.empty() && o.sessions > 0;
  if (!o.irda.empty()) return o.sessions > 0;
  return o.port > 0 && o.port < 65536 && o.sessions > 0;
}

// Terminal paths below the folder; a part "." or ".." is never written.
// A terminal path below the host folder; none for a path that would climb out of it.
std::optional<std::filesystem::path> HostPath(const std::string& path, const std::filesystem::path& folder) {
  std::filesystem::path host = folder;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "." || part == "..") return std::nullopt;
    if (!part.empty()) host /= part;
    start = end + 1;
  }
  return host;
}

bool WriteTree(const termpeer::TerminalFiles& files, const std::filesystem::path& folder) {
  for (const std::string& directory : files.Directories()) {
    const auto host = HostPath(directory, folder);
    if (!host) return false;
    std::filesystem::create_directories(*host);
  }
  for (const auto& [path, file] : files.All()) {
    const auto found = HostPath(path, folder);
    if (!found) return false;
    const std::filesystem::path& host = *found;
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.content.data()), static_cast<std::streamsize>(file.content.size()));
    if (!out) return false;
  }
  return true;
}

// The host folder's files and folders as the terminal's, below its "\".
bool ReadTree(const std::filesystem::path& folder, termpeer::TerminalFiles& files) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::u16string name;
    for (const auto& part : std::filesystem::relative(it->path(), folder)) name += u"\\" + kiv::text::Utf8ToUtf16(part.string());
    const std::string path = kiv::codepage::Utf16ToAnsi(name);
    if (it->is_directory()) {
      files.MakeDirectory(path);
      continue;
    }
    std::ifstream in(it->path(), std::ios::binary);
    files.Put(path, termpeer::Bytes(std::istreambuf_iterator<char>(in), {}));
  }
  return !ec;
}

// The machine's whole screen as the display composes it, as a bitmap file.
termpeer::Bytes ScreenFile() {
  const kiv::display::Settings display = kiv::display::ReadSettings();
  kiv::canvas::Canvas canvas(display.width, display.height);
  kiv::paint::PaintMachineScreen(canvas, {0, 0, display.width, display.height});
  kiv::bmp::Image image;
  image.width = display.width;
  image.height = display.height;
  image.bitsPerPixel = 32;
  image.pixels.reserve(static_cast<std::size_t>(display.width) * static_cast<std::size_t>(display.height));
  for (int y = 0; y < display.height; ++y) {
    for (int x = 0; x < display.width; ++x) {
      const win::COLORREF c = canvas.GetPixel(x, y);
      image.pixels.push_back(static_cast<std::uint32_t>(win::GetRValue(c)) << 16 |
                             static_cast<std::uint32_t>(win::GetGValue(c)) << 8 | win::GetBValue(c));
    }
  }
  return kiv::bmp::Encode(image);
}

// What the functions leave for after the session.
struct AfterSession {
  bool reset = false;
};

void AddFunctions(termpeer::TerminalSimulator& simulator, AfterSession& after) {
  simulator.functions["BACKLIGHT"] = [](const std::string& argument, termpeer::TerminalSimulator&) {
    return argument.empty();
  };
  simulator.functions["SysSoftReset"] = [&after](const std::string& argument, termpeer::TerminalSimulator&) {
    after.reset = argument.empty();
    return after.reset;
  };
  simulator.functions["HCOPY"] = [](const std::string& argument, termpeer::TerminalSimulator& terminal) {
    termpeer::Bytes screen = ScreenFile();
    if (argument.empty() || screen.empty()) return false;
    terminal.files.Put(argument, std::move(screen));
    return true;
  };
}

// The terminal of one session: the files it holds, its functions, its opening where it has one,
// then the PC's turn.
void Prepare(std::optional<termpeer::TerminalSimulator>& simulator, const Options& o,
             const termpeer::TerminalFiles& files, int session, AfterSession& after) {
  termpeer::TerminalSimulator::Settings settings;
  settings.recordWire = !o.wire.empty();
  simulator.emplace(settings);
  simulator->files = files;
  after = AfterSession{};
  AddFunctions(*simulator, after);
  if (o.usb || o.opening) simulator->PlanFrame(termpeer::UsbOpening());
  if (session <= static_cast<int>(o.sends.size())) {
    const auto& [file, name] = o.sends[static_cast<std::size_t>(session - 1)];
    const termpeer::TerminalFile* held = simulator->files.Find(file);
    termpeer::TerminalSimulator::OutgoingFile out;
    out.name = kiv::codepage::Utf16ToAnsi(kiv::text::Utf8ToUtf16(name));
    if (held != nullptr) out.content = held->content;
    simulator->PlanFiles({out}, true);
    // The terminal ends the session itself: it came only to send.
    simulator->PlanLast(termpeer::EndFrame(0, 0));
    return;
  }
  simulator->PlanLast(termpeer::Idle());
}

bool AppendTo(const std::string& path, const termpeer::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

// The far end of the serial line, raw.
kiv::UniqueFd OpenSerial(const Options& o) {
  kiv::UniqueFd fd(::open(o.serial.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios t{};
  if (fd && ::tcgetattr(fd.get(), &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(fd.get(), TCSANOW, &t);
  }
  return fd;
}

// One session on the serial line: DSR up, serve until the PC ends it, DSR down.
bool ServeSerial(const Options& o, termpeer::TerminalSimulator& simulator) {
  kiv::UniqueFd fd = OpenSerial(o);
  if (!fd) return false;
  const std::u16string line = kiv::text::Utf8ToUtf16(o.line);
  kiv::serial::SetPeerLine(line, kiv::serial::PeerLine::Dsr, true);
  // The terminal speaks once the PC has its port open (DTR up): bytes sent before it would be
  // purged by the open.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.waitMs);
  while (!kiv::serial::ReadLines(line).dtr) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::optional<termpeer::UsbTerminalEnd> usb;
  if (o.usb) {
    usb.emplace(std::move(fd));
    fd = usb->TakeSimulatorEnd();
  }
  {
    termpeer::TerminalLink link(simulator, std::move(fd));
    while (!link.Finished() && !link.PcEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The PC's end frame has come: the terminal hangs up.
    kiv::serial::SetPeerLine(line, kiv::serial::PeerLine::Dsr, false);
    link.Stop();
    link.Join();
  }
  usb.reset();
  // The line stays down a moment, long enough for the PC to see the terminal go.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return true;
}

// One session with a PC that connects over the infrared link.
bool ServeIrda(const Options& o, kiv::irda::DeviceInRange& device, termpeer::TerminalSimulator& simulator) {
  auto accepted = device.Accept(kiv::clock::DeadlineAfter(static_cast<std::uint32_t>(o.waitMs)));
  if (!accepted) return false;
  termpeer::TerminalLink link(simulator, std::move(accepted->stream));
  link.Join();
  return true;
}

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: kivtermsim --port N [--host A] [--packets] [--sessions K] [--tree FOLDER] [--wait-ms MS]\n");
    return 2;
  }
  termpeer::TerminalFiles files;
  if (!options.startTree.empty() && !ReadTree(options.startTree, files)) {
    std::printf("the terminal's files could not be read below %s\n", options.startTree.c_str());
    return 1;
  }
  bool allEndedByPc = true;
  std::optional<kiv::irda::DeviceInRange> inRange;
  if (!options.irda.empty()) inRange.emplace(0x4B495601, options.irda);
  AfterSession after;
  for (int session = 1; session <= options.sessions; ++session) {
    std::optional<termpeer::TerminalSimulator> simulator;
    if (!options.serial.empty()) {
      Prepare(simulator, options, files, session, after);
      if (!ServeSerial(options, *simulator)) simulator.reset();
    }
    if (inRange) {
      Prepare(simulator, options, files, session, after);
      if (!ServeIrda(options, *inRange, *simulator)) simulator.reset();
    }
    if (options.serial.empty() && !inRange) {
      termpeer::ServeOneSession(
          simulator, [&](std::optional<termpeer::TerminalSimulator>& s) { Prepare(s, options, files, session, after); },
          options.host, options.port, options.waitMs,
          options.packets ? termpeer::TerminalLink::Framing::Packets : termpeer::TerminalLink::Framing::Raw);
    }
    if (!simulator) {
      std::printf("session %d: no link at %s:%d\n", session, options.host.c_str(), options.port);
      allEndedByPc = false;
      break;
    }
    files = simulator->files;
    if (!options.wire.empty() &&
        !(AppendTo(options.wire + ".from-pc", simulator->wire.fromPc) && AppendTo(options.wire + ".to-pc", simulator->wire.toPc))) {
      std::printf("the wire could not be written to %s\n", options.wire.c_str());
      return 1;
    }
    if (!options.functionLog.empty()) {
      std::string lines;
      for (const std::string& function : simulator->functionsRun) lines += function + "\n";
      if (!AppendTo(options.functionLog, termpeer::Bytes(lines.begin(), lines.end()))) {
        std::printf("the functions could not be written to %s\n", options.functionLog.c_str());
        return 1;
      }
    }
    if (after.reset) SysSoftReset();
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
