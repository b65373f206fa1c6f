// Whole sessions from a hostile terminal: the first input byte picks what the application asks
// of the port (nothing, receives, an update send or receive), the rest is everything the
// terminal says, in order. Whatever it says, the PC writes nothing outside the terminal's root
// and nothing inside the folder kept out of it.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz_entries.h"
#include "kivzlynk/port_state.h"
#include "kivzlynk/session.h"
#include "kivzlynk/transport.h"
#include "platform/clock/clock.h"
#include "platform/machine/machine.h"

namespace kiv::zly::fuzz {
namespace {

namespace fs = std::filesystem;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The terminal's bytes, handed over as asked; what the PC sends is dropped. At the input's end
// the terminal has hung up.
class HostileLine : public Transport {
 public:
  HostileLine(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int Recv(std::span<std::uint8_t> dst) override { return Deliver(dst, true); }
  int RecvShort(std::span<std::uint8_t> dst) override { return Deliver(dst, true); }
  int Send(std::span<const std::uint8_t> bytes) override { return static_cast<int>(bytes.size()); }
  int Peek(std::span<std::uint8_t> dst) override { return Deliver(dst, false); }

 private:
  int Deliver(std::span<std::uint8_t> dst, bool take) {
    const std::size_t n = std::min(dst.size(), size_ - pos_);
    if (n == 0) return take ? -27 : 0;
    std::memcpy(dst.data(), data_ + pos_, n);
    if (take) pos_ += n;
    return static_cast<int>(n);
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// What the application asks; the PC's own folders lie inside the terminal's root, so that any
// file written outside it is the terminal's doing.
constexpr std::array<const char*, 6> kCommands{
    "",
    "/1/RO \\F\\*.txt C:\\KIV\\T\\IN",
    "/1/RRO \\F\\* C:\\KIV\\T\\IN",
    "/1/RU \\F\\*.dat C:\\KIV\\T\\IN",
    "/1/SU C:\\KIV\\T\\OUT\\*.txt \\F",
    "/1/E s.scr",
};

// A machine for the whole process: the root, the canaries around it and its kept-out folder.
class FuzzMachine {
 public:
  FuzzMachine() {
    std::string pattern = (fs::temp_directory_path() / "kiv-fuzz-XXXXXX").string();
    Require(::mkdtemp(pattern.data()) != nullptr);
    root_ = pattern;
    std::ofstream(root_ / "machine.ini", std::ios::binary) << "[machine]\nkind=PC\n";
    kiv::machine::Use(root_);
    Write("C/outside.txt", "outside");
    Write("C/KIV/KivLink.ini", "[COMMON]\r\nIF=NEW_ETHERNET\r\n");
    Write("D/other.txt", "other drive");
    before_ = Outside();
  }
  ~FuzzMachine() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The terminal's root as every run finds it.
  void Reset() {
    std::error_code ignored;
    fs::remove_all(root_ / "C/KIV/T", ignored);
    Write("C/KIV/T/KEEP/keep.txt", "kept");
    Write("C/KIV/T/OUT/a.txt", "a");
    // Last, the screen copy a link program asks for: a terminal function, then its file.
    Write("C/KIV/T/s.scr",
          "/RRO \\F\\* C:\\KIV\\T\\IN\r\n/D \\F\\*\r\n/Q HCOPY \"\\~HCOPY.bmp\"\r\n"
          "/RO \"\\~HCOPY.bmp\" C:\\KIV\\T\\IN\r\n");
    fs::create_directories(root_ / "C/KIV/T/IN", ignored);
    fs::create_directory_symlink(root_ / "C", root_ / "C/KIV/T/IN/out", ignored);
  }
  void Check() const {
    Require(Outside() == before_);
    std::map<std::string, std::string> kept;
    Collect(root_ / "C/KIV/T/KEEP", kept);
    Require(kept == (std::map<std::string, std::string>{{"keep.txt", "kept"}}));
  }

 private:
  void Write(const fs::path& relative, std::string_view content) const {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  static void Collect(const fs::path& folder, std::map<std::string, std::string>& files) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
      std::ifstream in(it->path(), std::ios::binary);
      files[fs::relative(it->path(), folder).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  // Every file of the drives but those of the terminal's root.
  std::map<std::string, std::string> Outside() const {
    std::map<std::string, std::string> files;
    for (const char* drive : {"C", "D"}) Collect(root_ / drive, files);
    std::erase_if(files, [](const auto& entry) { return entry.first.starts_with("KIV/T/"); });
    return files;
  }

  fs::path root_;
  std::map<std::string, std::string> before_;
};

}  // namespace

int HostileSession(const std::uint8_t* data, std::size_t size) {
  static FuzzMachine machine;
  // Waits for commands and replies pass at once: nothing else runs on the clock.
  kiv::clock::UseVirtual(true);
  kiv::clock::EnrollThisThread();
  machine.Reset();

  LinkSettings settings;
  settings.workPath = "C:\\KIV\\T\\";
  settings.terminalRoot = "C:\\KIV\\T";
  settings.terminalKeepOut = "C:\\KIV\\T\\KEEP";
  settings.retcode = 62721;
  PortState port{1};
  port.connected = true;
  port.cmdRunWaitTout = 1;
  port.cmdReqWaitTout = 1;
  const std::string_view command = size == 0 ? "" : kCommands[data[0] % kCommands.size()];
  if (!command.empty()) Require(port.command.Store(command));
  HostileLine line(size == 0 ? data : data + 1, size == 0 ? 0 : size - 1);
  Session session(settings, port);
  session.Run(line);
  machine.Check();
  return 0;
}

}  // namespace kiv::zly::fuzz
