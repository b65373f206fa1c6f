/*
 * Maps one fixed-size block from a file into each process and keeps a state text and journal lines
 * in it. Open makes or adopts the block under a file lock; afterwards the mutex inside the block
 * orders the processes, and callers hold a Lock around everything except Stamp. A new state goes
 * into the spare one of two buffers before the stamp moves, while journal lines fill one buffer
 * that Spill empties into a file when the next line would not fit.
 */
#include "shared_device.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/base/unique_fd.h"
#include "platform/files/locked_update.h"

namespace kiv::termsys::detail {

namespace {

constexpr std::uint32_t kMagic = 0x4B545344;  // "KTSD"
// Changes whenever the block below changes shape: a device file of another shape is made anew.
constexpr std::uint32_t kLayout = 1;
constexpr std::size_t kStateCapacity = 32 * 1024;
constexpr std::size_t kJournalCapacity = 256 * 1024;

}  // namespace

struct SharedDevice::Block {
  std::atomic<std::uint32_t> magic;  // set last when the block is made
  std::uint32_t layout;
  pthread_mutex_t mutex;  // process-shared and robust
  std::atomic<std::uint64_t> stamp;
  // Two buffers: a change is written into the one not in use and then taken in one step, so a
  // process dying in the middle leaves the old state whole.
  std::uint32_t current;  // 0 or 1; kStateCapacity + 1 in stateLength: fresh device
  std::array<std::uint32_t, 2> stateLength;
  std::uint32_t journalLength;
  std::array<std::array<char, kStateCapacity>, 2> state;
  std::array<char, kJournalCapacity> journal;
};

namespace {

// One more than a real length can be (32769), so a fresh device is told apart from one that keeps
// an empty text of length 0.
constexpr std::uint32_t kFresh = kStateCapacity + 1;
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the stamp is read by other processes");

void Initialise(SharedDevice::Block* block) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&block->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  block->layout = kLayout;
  block->stamp.store(1);
  block->current = 0;
  block->stateLength = {kFresh, kFresh};
  block->journalLength = 0;
  // The release store pairs with the acquire load in Open: whoever sees the magic also sees the
  // fields written before it.
  block->magic.store(kMagic, std::memory_order_release);
}

}  // namespace

std::unique_ptr<SharedDevice> SharedDevice::Open(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "device";
  const kiv::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return nullptr;
  // Whoever comes first makes the block; the others wait for it here. The lock is let go
  // explicitly: the mapping keeps the open file, and with it a lock, alive.
  while (::flock(fd.get(), LOCK_EX) != 0)
    if (errno != EINTR) return nullptr;
  // Declared after fd and so destroyed before it: the descriptor is still open when the lock is
  // released, on the early returns too.
  struct Unlock {
    int fd;
    ~Unlock() { ::flock(fd, LOCK_UN); }
  } const unlock{fd.get()};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const bool made = static_cast<std::size_t>(st.st_size) == sizeof(Block);
  // Cutting to zero first drops the old bytes; growing again gives zeros, so the magic does not
  // match until Initialise has stored it.
  if (!made && ::ftruncate(fd.get(), 0) != 0) return nullptr;
  if (!made && ::ftruncate(fd.get(), sizeof(Block)) != 0) return nullptr;
  void* memory = ::mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (memory == MAP_FAILED) return nullptr;
  auto* block = static_cast<Block*>(memory);
  if (!made || block->magic.load(std::memory_order_acquire) != kMagic || block->layout != kLayout) Initialise(block);
  return std::unique_ptr<SharedDevice>(new SharedDevice(block, folder / "journal"));
}

SharedDevice::SharedDevice(Block* block, std::filesystem::path spill) : block_(block), spill_(std::move(spill)) {}

SharedDevice::~SharedDevice() { ::munmap(block_, sizeof(Block)); }

std::uint64_t SharedDevice::Stamp() const { return block_->stamp.load(std::memory_order_acquire); }

SharedDevice::Lock::Lock(SharedDevice& device) : device_(device) {
  // EOWNERDEAD still means that this thread now holds the mutex. Without marking it consistent,
  // the unlock would leave it unusable for everyone.
  if (pthread_mutex_lock(&device_.block_->mutex) == EOWNERDEAD) pthread_mutex_consistent(&device_.block_->mutex);
}

SharedDevice::Lock::~Lock() { pthread_mutex_unlock(&device_.block_->mutex); }

// The view points into the mapping, without a copy, so it must be used while the lock is held.
std::optional<std::string_view> SharedDevice::StateText() const {
  const std::uint32_t current = block_->current & 1;
  const std::uint32_t length = block_->stateLength[current];
  if (length > kStateCapacity) return std::nullopt;
  return std::string_view(block_->state[current].data(), length);
}

bool SharedDevice::KeepState(std::string_view text) {
  if (text.size() > kStateCapacity) return false;
  // With current 0 the text goes to buffer 1, the next time to buffer 0. A view just taken from
  // StateText therefore keeps its bytes during this call.
  const std::uint32_t next = (block_->current & 1) ^ 1;
  std::memcpy(block_->state[next].data(), text.data(), text.size());
  block_->stateLength[next] = static_cast<std::uint32_t>(text.size());
  block_->current = next;
  block_->stamp.fetch_add(1, std::memory_order_release);
  return true;
}

void SharedDevice::Forget() {
  block_->stateLength[block_->current & 1] = kFresh;
  block_->stamp.fetch_add(1, std::memory_order_release);
}

bool SharedDevice::Spill() {
  const kiv::UniqueFd fd(::open(spill_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return false;
  std::size_t done = 0;
  // A short write goes on from done and an interrupted one is tried again; the length drops to
  // zero only once all bytes are written.
  while (done < block_->journalLength) {
    const ssize_t written = ::write(fd.get(), block_->journal.data() + done, block_->journalLength - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  block_->journalLength = 0;
  return true;
}

bool SharedDevice::AppendJournal(std::string_view line) {
  if (line.size() + 1 > kJournalCapacity) return false;
  // The extra 1 is the newline. With 262140 of 262144 bytes used, a line of ten needs 262151, so
  // the buffer is spilled first and the line starts at 0.
  if (block_->journalLength + line.size() + 1 > kJournalCapacity && !Spill()) return false;
  char* end = block_->journal.data() + block_->journalLength;
  std::memcpy(end, line.data(), line.size());
  end[line.size()] = '\n';
  block_->journalLength += static_cast<std::uint32_t>(line.size() + 1);
  return true;
}

std::string SharedDevice::JournalText() const {
  std::string text;
  // Spilled lines are the older ones, so they come first; a file that cannot be read, as before
  // the first spill, counts as empty.
  if (kiv::lockedupdate::ReadWhole(spill_, text) != 0) text.clear();
  text.append(block_->journal.data(), block_->journalLength);
  return text;
}

void SharedDevice::ClearJournal() {
  ::unlink(spill_.c_str());
  block_->journalLength = 0;
}

}  // namespace kiv::termsys::detail
