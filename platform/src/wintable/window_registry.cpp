#include "wintable/window_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "base/byte_codec.h"
#include "platform/base/locking.h"
#include "platform/base/unique_fd.h"
#include "process/process_identity.h"
#include "machine/run_paths.h"
#include "platform/machine/machine.h"
#include "wintable/window_table.h"

namespace kiv::wintable {
namespace {

constexpr std::uint32_t kListMagic = 0x4E49574B;  // "KWIN"
constexpr std::uint32_t kListVersion = 2;  // 2: with the window rectangle
constexpr std::size_t kMaxListBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxNameUnits = 32 * 1024;
constexpr int kListenBacklog = 128;
constexpr win::UINT kReservedHandles = 256;
// A writer holds a list's lock for one write; a reader that finds it held longer (the writer's
// process is stopped) leaves that list out rather than hang. Host time: I/O guards are not
// the process's clock.
constexpr std::chrono::milliseconds kReadLockGuard{1000};

// One process's published windows.
struct ProcessList {
  kiv::procid::Identity who;
  std::vector<TopLevel> windows;
};

// Three locks, each for its own work, so that no reader of the machine's lists (file reads that
// may wait for a stopped writer) holds up the making of a window. Taken in this order only:
// publishLock, lock, cacheLock, bumpLock; the window table's lock under publishLock alone.
struct State {
  // The machine's run folder, this process's slot and its handle counter.
  kiv::Mutex lock;
  const kiv::machine::Settings* machine KIV_GUARDED_BY(lock) = nullptr;  // the machine the members below belong to
  UniqueFd dir KIV_GUARDED_BY(lock);  // <run>/msg, for *at() calls and short socket addresses
  std::string dirPath KIV_GUARDED_BY(lock);
  win::UINT slot KIV_GUARDED_BY(lock) = 0;
  bool claimFailed KIV_GUARDED_BY(lock) = false;
  UniqueFd slotLock KIV_GUARDED_BY(lock);  // exclusive flock for the life of the process
  UniqueFd list KIV_GUARDED_BY(lock);      // <slot>.windows, rewritten in place on every change
  // <run>/msg/generation, mapped: moves on every list written on the machine, so a reader
  // knows when the lists it read last are still the lists. The counter itself is shared with
  // the other processes of the machine (an atomic in the mapping); the pointer is ours.
  std::atomic<std::uint64_t>* generation KIV_GUARDED_BY(lock) = nullptr;
  bool generationFailed KIV_GUARDED_BY(lock) = false;
  win::UINT counter KIV_GUARDED_BY(lock) = 0;
  win::UINT reservedFrom KIV_GUARDED_BY(lock) = 0;  // the counters stored as used: reservedFrom .. reservedTo
  win::UINT reservedTo KIV_GUARDED_BY(lock) = 0;
  // Held for a whole publication (the table read, the list file written), so the list file's
  // writes come in the order of the changes.
  kiv::Mutex publishLock;
  // Other processes' lists as last read, and the generation and own count they were read at.
  kiv::Mutex cacheLock;
  bool cacheValid KIV_GUARDED_BY(cacheLock) = false;
  std::uint64_t cacheGeneration KIV_GUARDED_BY(cacheLock) = 0;
  std::uint64_t cacheOwnBumps KIV_GUARDED_BY(cacheLock) = 0;
  std::vector<ProcessList> cache KIV_GUARDED_BY(cacheLock);
  // The generation moves by this process's own writes too; counted under bumpLock together
  // with the move, so a reader can tell whether anyone else wrote.
  kiv::Mutex bumpLock;
  std::uint64_t ownBumps KIV_GUARDED_BY(bumpLock) = 0;
};
// Set once while the library loads (the cross-process transport installs it).
std::atomic<ListenerStart> g_listenerStart{nullptr};

State& state() {
  static State* s = new State;
  return *s;
}

// A process keeps its machine for life, but tests and tools may change it (kiv::machine::Use):
// then the run folder, the slot and the listener of the old machine are let go, and the next
// window claims a slot of the new one.
void followMachineLocked(State& s) KIV_REQUIRES(s.lock) {
  const kiv::machine::Settings* now = &kiv::machine::Current();
  if (s.machine == now) return;
  if (s.machine != nullptr) {
    s.dir.reset();
    s.dirPath.clear();
    s.slot = 0;
    s.claimFailed = false;
    s.slotLock.reset();
    s.list.reset();
    if (s.generation != nullptr) ::munmap(s.generation, sizeof(std::uint64_t));
    s.generation = nullptr;
    s.generationFailed = false;
    kiv::MutexLock cacheGuard(s.cacheLock);
    s.cacheValid = false;
    s.cache.clear();
  }
  s.machine = now;
}

// Opens <run>/msg once per machine.
int dirFdLocked(State& s) KIV_REQUIRES(s.lock) {
  followMachineLocked(s);
  if (!s.dir) {
    auto dir = kiv::runpaths::Subdir("msg");
    s.dirPath = dir.string();
    s.dir.reset(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  return s.dir.get();
}

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the generation is shared between processes");

// The machine's list generation, mapped on first use; null when it cannot be (every read then
// reads the lists).
std::atomic<std::uint64_t>* generationLocked(State& s) KIV_REQUIRES(s.lock) {
  if (s.generation != nullptr || s.generationFailed) return s.generation;
  s.generationFailed = true;
  const int dirFd = dirFdLocked(s);
  if (dirFd < 0) return nullptr;
  UniqueFd fd(::openat(dirFd, "generation", O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) return nullptr;
  // Growing to the size is all a process does to the file; a second one finds it done.
  if (st.st_size < static_cast<off_t>(sizeof(std::uint64_t)) && ::ftruncate(fd.get(), sizeof(std::uint64_t)) != 0)
    return nullptr;
  void* memory = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (memory == MAP_FAILED) return nullptr;
  s.generation = static_cast<std::atomic<std::uint64_t>*>(memory);
  s.generationFailed = false;
  return s.generation;
}

// After this process wrote its list: readers elsewhere read the lists again.
void bumpGeneration(State& s, std::atomic<std::uint64_t>* generation) KIV_EXCLUDES(s.bumpLock) {
  if (generation == nullptr) return;
  kiv::MutexLock guard(s.bumpLock);
  generation->fetch_add(1, std::memory_order_acq_rel);
  ++s.ownBumps;
}

void bumpGeneration(State& s) {
  std::atomic<std::uint64_t>* generation;
  {
    kiv::MutexLock guard(s.lock);
    generation = generationLocked(s);
  }
  bumpGeneration(s, generation);
}

std::string slotFile(win::UINT slot, const char* suffix) { return std::to_string(slot) + suffix; }

// The list and foreground files are rewritten in place under an exclusive flock and read under
// a shared one, so readers see a whole old or a whole new content. A new file per change (and
// the removal of the old one) would cost an inode allocation and a deletion on every window
// change, which is what most of a window's machine-wide cost was.
bool lockFile(int fd, int operation) {
  while (::flock(fd, operation) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool lockForReading(int fd) {
  const auto until = std::chrono::steady_clock::now() + kReadLockGuard;
  while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

bool readAll(int dirFd, const std::string& name, std::vector<std::uint8_t>& out, std::size_t limit) {
  UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd || !lockForReading(fd.get())) return false;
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

// Replaces the whole content of an open file.
bool rewriteInPlace(int fd, const std::vector<std::uint8_t>& data) {
  if (fd < 0 || !lockFile(fd, LOCK_EX)) return false;
  std::size_t done = 0;
  bool ok = true;
  while (done < data.size()) {
    ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ok) ok = ::ftruncate(fd, static_cast<off_t>(data.size())) == 0;
  ::flock(fd, LOCK_UN);
  return ok;
}

std::string socketAddressLocked(State& s, win::UINT slot) KIV_REQUIRES(s.lock) {
  int dirFd = dirFdLocked(s);
  std::string name = slotFile(slot, ".sock");
  std::string full = s.dirPath + "/" + name;
  // sun_path holds 108 bytes; a deep machine folder goes through our open directory instead.
  if (full.size() < sizeof(sockaddr_un::sun_path)) return full;
  return "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
}

bool listen(State& s, int dirFd) KIV_REQUIRES(s.lock) {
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
  const ListenerStart start = g_listenerStart.load();
  if (start == nullptr) return false;
  return start(fd.release());
}

void publishEmpty(int listFd);

bool claimLocked(State& s) KIV_REQUIRES(s.lock) {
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
    s.reservedFrom = s.reservedTo = 0;
    s.slotLock = std::move(fd);
    s.list.reset(::openat(dirFd, slotFile(slot, ".windows").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!s.list) return false;
    publishEmpty(s.list.get());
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

void publishEmpty(int listFd) { rewriteInPlace(listFd, encodeList({})); }

// The windows of a list file and whose they are.
std::optional<ProcessList> decodeList(const std::vector<std::uint8_t>& data) {
  kiv::bytes::Reader r(data.data(), data.size());
  if (r.U32() != kListMagic || r.U32() != kListVersion) return std::nullopt;
  ProcessList list;
  list.who.pid = static_cast<pid_t>(r.U32());
  list.who.startTime = r.U64();
  std::uint32_t count = r.U32();
  if (!r.ok()) return std::nullopt;
  for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
    TopLevel t;
    t.pid = list.who.pid;
    t.hwnd = r.U32();
    t.tid = r.U32();
    t.style = r.U32();
    t.zOrder = static_cast<std::int64_t>(r.U64());
    t.className = r.Text(kMaxNameUnits);
    t.title = r.Text(kMaxNameUnits);
    for (win::LONG* edge : {&t.bounds.left, &t.bounds.top, &t.bounds.right, &t.bounds.bottom})
      *edge = static_cast<win::LONG>(r.U32());
    if (r.ok()) list.windows.push_back(std::move(t));
  }
  if (!r.ok()) return std::nullopt;
  return list;
}

std::vector<ProcessList> readLists(int dirFd) {
  std::vector<ProcessList> lists;
  UniqueFd listing(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* dir = listing ? ::fdopendir(listing.release()) : nullptr;
  if (!dir) return lists;
  std::vector<std::uint8_t> data;
  while (dirent* e = ::readdir(dir)) {
    std::string_view name(e->d_name);
    constexpr std::string_view kSuffix = ".windows";
    if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) continue;
    if (!readAll(dirFd, std::string(name), data, kMaxListBytes)) continue;
    if (auto list = decodeList(data); list && !list->windows.empty()) lists.push_back(std::move(*list));
  }
  ::closedir(dir);
  return lists;
}

}  // namespace

win::UINT OwnSlot() {
  State& s = state();
  std::atomic<std::uint64_t>* claimed = nullptr;
  win::UINT slot;
  {
    kiv::MutexLock guard(s.lock);
    followMachineLocked(s);
    if (s.slot == 0 && !s.claimFailed) {
      if (claimLocked(s)) {
        claimed = generationLocked(s);
      } else {
        s.slot = 0;
        s.claimFailed = true;
      }
    }
    slot = s.slot;
  }
  // The slot's list was emptied: a list of the slot's previous process may be cached elsewhere.
  bumpGeneration(s, claimed);
  return slot;
}

win::UINT ClaimedSlot() {
  State& s = state();
  kiv::MutexLock guard(s.lock);
  followMachineLocked(s);
  return s.slot;
}

win::HWND AllocateHwnd() {
  if (OwnSlot() == 0) return 0;
  State& s = state();
  kiv::MutexLock guard(s.lock);
  s.counter = (s.counter % kCounterMask) + 1;  // 1 .. kCounterMask, then round again
  // The slot's next process starts behind the stored counter. It is stored a block ahead, so
  // that most handles cost no write; the next process skips what this one did not use.
  if (s.counter > s.reservedTo || s.counter < s.reservedFrom) {
    s.reservedFrom = s.counter;
    s.reservedTo = std::min(s.counter + kReservedHandles - 1, kCounterMask);
    std::uint32_t stored = s.reservedTo;
    [[maybe_unused]] ssize_t n = ::pwrite(s.slotLock.get(), &stored, sizeof stored, 0);
  }
  return (s.slot << kSlotShift) | s.counter;
}

std::string SocketAddress(win::UINT slot) {
  State& s = state();
  kiv::MutexLock guard(s.lock);
  return socketAddressLocked(s, slot);
}

namespace {

// This process's top-level windows as they stand.
std::vector<TopLevel> ownTopLevel() {
  std::vector<TopLevel> own;
  kiv::MutexLock guard(kiv::wintable::g_lock);
  auto& table = kiv::wintable::Get();
  for (const auto& [hwnd, w] : table.windows) {
    if (w->parent != 0 || w->destroying) continue;
    own.push_back(TopLevel{hwnd, kiv::procid::Self().pid, w->tid, w->style, w->zOrder, w->className, w->title, w->bounds});
  }
  return own;
}

}  // namespace

void PublishOwn() {
  State& s = state();
  win::UINT slot = ClaimedSlot();
  if (slot == 0) return;
  kiv::MutexLock publishing(s.publishLock);
  const std::vector<TopLevel> own = ownTopLevel();
  int listFd;
  {
    kiv::MutexLock guard(s.lock);
    followMachineLocked(s);
    listFd = s.list ? s.list.get() : -1;
  }
  if (rewriteInPlace(listFd, encodeList(own))) bumpGeneration(s);
}

std::vector<TopLevel> AllTopLevel() {
  State& s = state();
  int dirFd;
  std::atomic<std::uint64_t>* generation;
  {
    kiv::MutexLock guard(s.lock);
    dirFd = dirFdLocked(s);
    generation = generationLocked(s);
  }
  const auto& self = kiv::procid::Self();
  std::vector<ProcessList> lists;
  {
    kiv::MutexLock cacheGuard(s.cacheLock);
    // Taken before the reading: a list written meanwhile makes the next call read again.
    std::uint64_t now = 0;
    std::uint64_t ownBumps = 0;
    if (generation != nullptr) {
      kiv::MutexLock bumping(s.bumpLock);
      now = generation->load(std::memory_order_acquire);
      ownBumps = s.ownBumps;
    }
    const bool othersWrote = now - s.cacheGeneration != ownBumps - s.cacheOwnBumps;
    if (generation == nullptr || !s.cacheValid || othersWrote) {
      s.cache = readLists(dirFd);
      std::erase_if(s.cache, [&](const ProcessList& list) {
        return list.who.pid == self.pid && list.who.startTime == self.startTime;
      });
      s.cacheGeneration = now;
      s.cacheOwnBumps = ownBumps;
      s.cacheValid = generation != nullptr;
    }
    lists = s.cache;
  }
  // This process's windows are known here; another's list counts only while it runs (a process
  // that died never wrote its list again).
  std::vector<TopLevel> all = ownTopLevel();
  for (ProcessList& list : lists) {
    if (!kiv::procid::IsRunning(list.who)) continue;
    for (TopLevel& t : list.windows) all.push_back(std::move(t));
  }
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
    kiv::MutexLock guard(s.lock);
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
    kiv::MutexLock guard(s.lock);
    dirFd = dirFdLocked(s);
  }
  std::vector<std::uint8_t> data;
  kiv::bytes::Writer(data).U32(hwnd);
  UniqueFd fd(::openat(dirFd, "foreground", O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (fd) rewriteInPlace(fd.get(), data);
}

void ForgetThreadWindows(win::DWORD tid) {
  bool anyTopLevel = false;
  {
    kiv::MutexLock guard(g_lock);
    auto& t = Get();
    for (auto it = t.windows.begin(); it != t.windows.end();) {
      if (it->second->tid == tid) {
        anyTopLevel |= it->second->parent == 0;
        it->second->removed = true;
        it = t.windows.erase(it);
      } else {
        // The thread's windows met earlier in this walk have left the table already.
        std::erase_if(it->second->children, [&](win::HWND c) KIV_TABLE_LOCKED {
          Window* child = Lookup(t, c);
          return !child || child->tid == tid;
        });
        ++it;
      }
    }
  }
  if (anyTopLevel) PublishOwn();
}

void SetListenerStart(ListenerStart start) { g_listenerStart.store(start); }

std::int64_t NextZOrder() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace kiv::wintable
