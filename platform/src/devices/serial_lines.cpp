// The device map and the side channel of the machine's serial ports.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "devices/side_channel.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"

namespace kiv::serial {
namespace {

// File layout: one byte per line (0 or 1), then the pending errors (32-bit little-endian).
enum Offset : std::size_t { kDsr, kCts, kRing, kRlsd, kDtr, kRts, kBreak, kAnswer, kErrors = 8, kSize = 16 };

constexpr std::size_t kMaxName = 32;

std::array<std::uint8_t, kSize> Encode(const Lines& l) {
  std::array<std::uint8_t, kSize> b{};
  b[kDsr] = l.dsr;
  b[kCts] = l.cts;
  b[kRing] = l.ring;
  b[kRlsd] = l.rlsd;
  b[kDtr] = l.dtr;
  b[kRts] = l.rts;
  b[kBreak] = l.breakOn;
  b[kAnswer] = static_cast<std::uint8_t>(l.answer);
  for (int i = 0; i < 4; ++i) b[kErrors + i] = static_cast<std::uint8_t>(l.errors >> (8 * i));
  return b;
}

Lines Decode(const std::array<std::uint8_t, kSize>& b) {
  Lines l;
  l.dsr = b[kDsr] != 0;
  l.cts = b[kCts] != 0;
  l.ring = b[kRing] != 0;
  l.rlsd = b[kRlsd] != 0;
  l.dtr = b[kDtr] != 0;
  l.rts = b[kRts] != 0;
  l.breakOn = b[kBreak] != 0;
  l.answer = b[kAnswer] <= static_cast<std::uint8_t>(PeerAnswer::Refuse) ? static_cast<PeerAnswer>(b[kAnswer])
                                                                         : PeerAnswer::Refuse;
  for (int i = 0; i < 4; ++i) l.errors |= static_cast<win::DWORD>(b[kErrors + i]) << (8 * i);
  return l;
}

class FileLock {
 public:
  FileLock(int fd, int mode) : fd_(fd), held_(::flock(fd, mode) == 0) {}
  ~FileLock() {
    if (held_) ::flock(fd_, LOCK_UN);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  explicit operator bool() const { return held_; }

 private:
  int fd_;
  bool held_;
};

bool ReadBytes(int fd, std::array<std::uint8_t, kSize>& bytes) {
  return ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
}

bool WriteBytes(int fd, const std::array<std::uint8_t, kSize>& bytes) {
  return ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
}

std::filesystem::path LinesPath(const std::string& file) { return DeviceMapFolder() / (file + ".lines"); }

// The map's entry for a name, matched without regard to case.
std::optional<std::filesystem::path> MapEntry(const std::string& file) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(DeviceMapFolder(), ec)) {
    std::string name = entry.path().filename().string();
    for (auto& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (name == file) return entry.path();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PortFileName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxName) return std::nullopt;
  std::string file;
  for (char16_t c : name) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return std::nullopt;
    file.push_back(static_cast<char>(c));
  }
  return file;
}

std::filesystem::path DeviceMapFolder() { return kiv::machine::Current().root / "dev"; }

std::optional<SideChannel> SideChannel::Open(std::u16string_view name) {
  const auto file = PortFileName(name);
  if (!file) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(DeviceMapFolder(), ec);
  SideChannel channel;
  const auto path = LinesPath(*file);
  channel.file_.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!channel.file_) return std::nullopt;
  {
    FileLock lock(channel.file_.get(), LOCK_EX);
    struct stat st {};
    if (!lock || ::fstat(channel.file_.get(), &st) != 0) return std::nullopt;
    if (st.st_size < static_cast<off_t>(kSize) && !WriteBytes(channel.file_.get(), Encode(Lines{}))) return std::nullopt;
  }
  channel.path_ = path;
  return channel;
}

Lines SideChannel::Read() const {
  std::array<std::uint8_t, kSize> bytes{};
  FileLock lock(file_.get(), LOCK_SH);
  if (!lock || !ReadBytes(file_.get(), bytes)) return Lines{};
  return Decode(bytes);
}

bool SideChannel::UpdateWith(void (*change)(Lines&, void*), void* context) {
  std::array<std::uint8_t, kSize> bytes{};
  FileLock lock(file_.get(), LOCK_EX);
  if (!lock || !ReadBytes(file_.get(), bytes)) return false;
  Lines lines = Decode(bytes);
  change(lines, context);
  const auto updated = Encode(lines);
  return updated == bytes || WriteBytes(file_.get(), updated);
}

ChangeWatch::ChangeWatch(const std::filesystem::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ && ::inotify_add_watch(fd_.get(), file.c_str(), IN_MODIFY) < 0) fd_.reset();
}

void ChangeWatch::Drain() const {
  std::array<char, 4096> events;
  while (::read(fd_.get(), events.data(), events.size()) > 0) {
  }
}

bool BindPort(std::u16string_view name, const std::filesystem::path& node) {
  const auto file = PortFileName(name);
  if (!file) return false;
  std::error_code ec;
  std::filesystem::create_directories(DeviceMapFolder(), ec);
  const auto link = DeviceMapFolder() / *file;
  if (const auto other = MapEntry(*file); other && *other != link) std::filesystem::remove(*other, ec);  // another case
  // A new link renamed over the old one: a port opened meanwhile finds the old or the new node.
  const auto temp = DeviceMapFolder() / ("." + *file + "." + std::to_string(::getpid()) + ".link");
  std::filesystem::remove(temp, ec);
  std::filesystem::create_symlink(node, temp, ec);
  if (ec) return false;
  std::filesystem::rename(temp, link, ec);
  return !ec;
}

bool UnbindPort(std::u16string_view name) {
  const auto file = PortFileName(name);
  if (!file) return false;
  const auto entry = MapEntry(*file);
  std::error_code ec;
  return entry && std::filesystem::remove(*entry, ec);
}

std::optional<std::filesystem::path> PortNode(std::u16string_view name) {
  const auto file = PortFileName(name);
  if (!file) return std::nullopt;
  const auto entry = MapEntry(*file);
  if (!entry) return std::nullopt;
  std::error_code ec;
  const auto node = std::filesystem::canonical(*entry, ec);
  struct stat st {};
  if (ec || ::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
  return node;
}

Lines ReadLines(std::u16string_view name) {
  const auto channel = SideChannel::Open(name);
  return channel ? channel->Read() : Lines{};
}

bool SetPeerLine(std::u16string_view name, PeerLine line, bool on) {
  auto channel = SideChannel::Open(name);
  return channel && channel->Update([&](Lines& l) {
    switch (line) {
      case PeerLine::Dsr: l.dsr = on; break;
      case PeerLine::Cts: l.cts = on; break;
      case PeerLine::Ring: l.ring = on; break;
      case PeerLine::Rlsd: l.rlsd = on; break;
    }
  });
}

bool RaiseLineErrors(std::u16string_view name, win::DWORD errors) {
  auto channel = SideChannel::Open(name);
  return channel && channel->Update([&](Lines& l) { l.errors |= errors; });
}

bool SetPeerAnswer(std::u16string_view name, PeerAnswer answer) {
  auto channel = SideChannel::Open(name);
  return channel && channel->Update([&](Lines& l) { l.answer = answer; });
}

}  // namespace kiv::serial
