#include "windows/window_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "base/byte_codec.h"
#include "windows/msg_transport.h"
#include "platform/base/unique_fd.h"
#include "process/process_identity.h"
#include "machine/run_paths.h"
#include "platform/machine/machine.h"
#include "windows/window_table.h"

namespace kiv::winreg {
namespace {

constexpr std::uint32_t kListMagic = 0x4E49574B;  // "KWIN"
constexpr std::uint32_t kListVersion = 2;  // 2: with the window rectangle
constexpr std::size_t kMaxListBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxNameUnits = 32 * 1024;
constexpr int kListenBacklog = 128;

struct State {
  std::mutex lock;
  const kiv::machine::Settings* machine = nullptr;  // the machine the members below belong to
  UniqueFd dir;  // <run>/msg, for *at() calls and short socket addresses
  std::string dirPath;
  win::UINT slot = 0;
  bool claimFailed = false;
  UniqueFd slotLock;  // exclusive flock for the life of the process
  win::UINT counter = 0;
  std::mutex publishLock;  // keeps the list file's writes in the order of the changes
};
State& state() {
  static State* s = new State;
  return *s;
}

// A process keeps its machine for life, but tests and tools may change it (kiv::machine::Use):
// then the run folder, the slot and the listener of the old machine are let go, and the next
// window claims a slot of the new one. Lock held.
void followMachineLocked(State& s) {
  const kiv::machine::Settings* now = &kiv::machine::Current();
  if (s.machine == now) return;
  if (s.machine != nullptr) {
    s.dir.reset();
    s.dirPath.clear();
    s.slot = 0;
    s.claimFailed = false;
    s.slotLock.reset();
  }
  s.machine = now;
}

// Opens <run>/msg once per machine; lock held.
int dirFdLocked(State& s) {
  followMachineLocked(s);
  if (!s.dir) {
    auto dir = kiv::runpaths::Subdir("msg");
    s.dirPath = dir.string();
    s.dir.reset(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  return s.dir.get();
}

std::string slotFile(win::UINT slot, const char* suffix) { return std::to_string(slot) + suffix; }

bool readAll(int dirFd, const std::string& name, std::vector<std::uint8_t>& out, std::size_t limit) {
  UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  out.clear();
  std::uint8_t buf[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || out.size() + static_cast<std::size_t>(n) > limit) return false;
    if (n == 0) return true;
    out.insert(out.end(), buf, buf + n);
  }
}

// Replaces <name> by a complete new file, so readers see the old or the new list, never a part.
bool writeAtomically(int dirFd, const std::string& name, const std::vector<std::uint8_t>& data) {
  std::string tmp = name + "." + std::to_string(::getpid()) + "." + std::to_string(::gettid()) + ".tmp";
  UniqueFd fd(::openat(dirFd, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  fd.reset();
  return ::renameat(dirFd, tmp.c_str(), dirFd, name.c_str()) == 0;
}

std::string socketAddressLocked(State& s, win::UINT slot) {
  int dirFd = dirFdLocked(s);
  std::string name = slotFile(slot, ".sock");
  std::string full = s.dirPath + "/" + name;
  // sun_path holds 108 bytes; a deep machine folder goes through our open directory instead.
  if (full.size() < sizeof(sockaddr_un::sun_path)) return full;
  return "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
}

bool listen(State& s, int dirFd) {
  std::string name = slotFile(s.slot, ".sock");
  ::unlinkat(dirFd, name.c_str(), 0);  // left by the slot's previous process
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = socketAddressLocked(s, s.slot);
  if (path.size() >= sizeof addr.sun_path) return false;
  path.copy(addr.sun_path, path.size());
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  if (::listen(fd.get(), kListenBacklog) != 0) return false;
  kiv::transport::StartListener(fd.release());
  return true;
}

void publishEmpty(win::UINT slot, int dirFd);

bool claimLocked(State& s) {
  int dirFd = dirFdLocked(s);
  if (dirFd < 0) return false;
  for (win::UINT slot = 1; slot <= kMaxSlot; ++slot) {
    UniqueFd fd(::openat(dirFd, slotFile(slot, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) return false;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    std::uint32_t counter = 0;
    if (::pread(fd.get(), &counter, sizeof counter, 0) != sizeof counter) counter = 0;
    s.slot = slot;
    // Windows made on an earlier machine keep their handles: new ones must not repeat them.
    s.counter = std::max(s.counter, counter & kCounterMask);
    s.slotLock = std::move(fd);
    publishEmpty(slot, dirFd);
    return listen(s, dirFd);
  }
  return false;
}

std::vector<std::uint8_t> encodeList(const std::vector<TopLevel>& windows) {
  std::vector<std::uint8_t> data;
  kiv::bytes::Writer w(data);
  const auto& self = kiv::procid::Self();
  w.U32(kListMagic);
  w.U32(kListVersion);
  w.U32(static_cast<std::uint32_t>(self.pid));
  w.U64(self.startTime);
  w.U32(static_cast<std::uint32_t>(windows.size()));
  for (const auto& t : windows) {
    w.U32(t.hwnd);
    w.U32(t.tid);
    w.U32(t.style);
    w.U64(static_cast<std::uint64_t>(t.zOrder));
    w.Text(t.className.substr(0, kMaxNameUnits));
    w.Text(t.title.substr(0, kMaxNameUnits));
    for (win::LONG edge : {t.bounds.left, t.bounds.top, t.bounds.right, t.bounds.bottom})
      w.U32(static_cast<std::uint32_t>(edge));
  }
  return data;
}

void publishEmpty(win::UINT slot, int dirFd) { writeAtomically(dirFd, slotFile(slot, ".windows"), encodeList({})); }

// The windows of a list file whose process still runs.
void decodeList(const std::vector<std::uint8_t>& data, std::vector<TopLevel>& out) {
  kiv::bytes::Reader r(data.data(), data.size());
  if (r.U32() != kListMagic || r.U32() != kListVersion) return;
  kiv::procid::Identity who;
  who.pid = static_cast<pid_t>(r.U32());
  who.startTime = r.U64();
  std::uint32_t count = r.U32();
  if (!r.ok() || !kiv::procid::IsRunning(who)) return;
  std::vector<TopLevel> windows;
  for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
    TopLevel t;
    t.pid = who.pid;
    t.hwnd = r.U32();
    t.tid = r.U32();
    t.style = r.U32();
    t.zOrder = static_cast<std::int64_t>(r.U64());
    t.className = r.Text(kMaxNameUnits);
    t.title = r.Text(kMaxNameUnits);
    for (win::LONG* edge : {&t.bounds.left, &t.bounds.top, &t.bounds.right, &t.bounds.bottom})
      *edge = static_cast<win::LONG>(r.U32());
    if (r.ok()) windows.push_back(std::move(t));
  }
  if (r.ok()) out.insert(out.end(), windows.begin(), windows.end());
}

}  // namespace

win::UINT OwnSlot() {
  State& s = state();
  std::lock_guard guard(s.lock);
  followMachineLocked(s);
  if (s.slot == 0 && !s.claimFailed && !claimLocked(s)) {
    s.slot = 0;
    s.claimFailed = true;
  }
  return s.slot;
}

win::UINT ClaimedSlot() {
  State& s = state();
  std::lock_guard guard(s.lock);
  followMachineLocked(s);
  return s.slot;
}

win::HWND AllocateHwnd() {
  if (OwnSlot() == 0) return 0;
  State& s = state();
  std::lock_guard guard(s.lock);
  s.counter = (s.counter % kCounterMask) + 1;  // 1 .. kCounterMask, then round again
  std::uint32_t stored = s.counter;
  [[maybe_unused]] ssize_t n = ::pwrite(s.slotLock.get(), &stored, sizeof stored, 0);
  return (s.slot << kSlotShift) | s.counter;
}

std::string SocketAddress(win::UINT slot) {
  State& s = state();
  std::lock_guard guard(s.lock);
  return socketAddressLocked(s, slot);
}

void PublishOwn() {
  State& s = state();
  win::UINT slot = ClaimedSlot();
  if (slot == 0) return;
  std::lock_guard publishing(s.publishLock);
  std::vector<TopLevel> own;
  {
    auto& table = kiv::wintable::Get();
    std::lock_guard guard(table.lock);
    for (const auto& [hwnd, w] : table.windows) {
      if (w->parent != 0 || w->destroying) continue;
      own.push_back(TopLevel{hwnd, kiv::procid::Self().pid, w->tid, w->style, w->zOrder, w->className, w->title, w->bounds});
    }
  }
  int dirFd;
  {
    std::lock_guard guard(s.lock);
    dirFd = dirFdLocked(s);
  }
  writeAtomically(dirFd, slotFile(slot, ".windows"), encodeList(own));
}

std::vector<TopLevel> AllTopLevel() {
  State& s = state();
  int dirFd;
  {
    std::lock_guard guard(s.lock);
    dirFd = dirFdLocked(s);
  }
  std::vector<TopLevel> all;
  UniqueFd listing(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* dir = listing ? ::fdopendir(listing.release()) : nullptr;
  if (!dir) return all;
  std::vector<std::uint8_t> data;
  while (dirent* e = ::readdir(dir)) {
    std::string_view name(e->d_name);
    constexpr std::string_view kSuffix = ".windows";
    if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) continue;
    if (readAll(dirFd, std::string(name), data, kMaxListBytes)) decodeList(data, all);
  }
  ::closedir(dir);
  std::stable_sort(all.begin(), all.end(), [](const TopLevel& a, const TopLevel& b) { return a.zOrder > b.zOrder; });
  return all;
}

std::optional<TopLevel> FindTopLevel(win::HWND hwnd) {
  for (auto& t : AllTopLevel())
    if (t.hwnd == hwnd) return t;
  return std::nullopt;
}

win::HWND ReadForeground() {
  State& s = state();
  int dirFd;
  {
    std::lock_guard guard(s.lock);
    dirFd = dirFdLocked(s);
  }
  std::vector<std::uint8_t> data;
  if (!readAll(dirFd, "foreground", data, 64)) return 0;
  kiv::bytes::Reader r(data.data(), data.size());
  win::HWND hwnd = r.U32();
  return r.ok() ? hwnd : 0;
}

void WriteForeground(win::HWND hwnd) {
  State& s = state();
  int dirFd;
  {
    std::lock_guard guard(s.lock);
    dirFd = dirFdLocked(s);
  }
  std::vector<std::uint8_t> data;
  kiv::bytes::Writer(data).U32(hwnd);
  writeAtomically(dirFd, "foreground", data);
}

std::int64_t NextZOrder() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace kiv::winreg
