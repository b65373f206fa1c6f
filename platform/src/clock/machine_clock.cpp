#include "machine_clock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "platform/base/locking.h"
#include "platform/machine/machine.h"

namespace kiv::clock::machine_clock {
namespace {

// The offset is one 64-bit value that other processes write while this one reads it.
static_assert(std::atomic_ref<std::int64_t>::is_always_lock_free);

// A process that finds no clock file yet looks for it again after this much host time: the
// machine's clock is set rarely, and the look costs a system call.
constexpr std::int64_t kLookAgainNs = 1'000'000'000;

std::int64_t HostMonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

std::filesystem::path ClockFile(const kiv::machine::Settings& machine) { return machine.root / "run" / "clock"; }

// The mapping of one machine's clock file. The machine a process belongs to may change (tests
// switch machines): the mapping follows it, and an earlier one stays mapped, since a reader may
// still hold its address.
class Mapping {
 public:
  std::int64_t* Value(bool create) {
    const kiv::machine::Settings* machine = &kiv::machine::Current();
    kiv::MutexLock lock(mutex_);
    if (machine != machine_) {
      value_ = nullptr;
      machine_ = machine;
      nextLookNs_ = 0;
    }
    if (value_ == nullptr && (create || HostMonotonicNs() >= nextLookNs_)) {
      nextLookNs_ = HostMonotonicNs() + kLookAgainNs;
      Map(create);
    }
    return value_;
  }

 private:
  void Map(bool create) KIV_REQUIRES(mutex_) {
    if (create && kiv::machine::RunDir().empty()) return;
    const int fd = ::open(ClockFile(*machine_).c_str(), (create ? O_RDWR | O_CREAT : O_RDWR) | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_size >= static_cast<off_t>(sizeof(std::int64_t)) ||
                                  ::ftruncate(fd, sizeof(std::int64_t)) == 0)) {
      void* mapped = ::mmap(nullptr, sizeof(std::int64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (mapped != MAP_FAILED) value_ = static_cast<std::int64_t*>(mapped);
    }
    ::close(fd);
  }
  kiv::Mutex mutex_;
  const kiv::machine::Settings* machine_ KIV_GUARDED_BY(mutex_) = nullptr;
  std::int64_t* value_ KIV_GUARDED_BY(mutex_) = nullptr;  // the memory is shared with the machine
  std::int64_t nextLookNs_ KIV_GUARDED_BY(mutex_) = 0;
};

Mapping& TheMapping() {
  static Mapping mapping;
  return mapping;
}

}  // namespace

std::int64_t OffsetMs() {
  std::int64_t* value = TheMapping().Value(false);
  return value != nullptr ? std::atomic_ref<std::int64_t>(*value).load(std::memory_order_acquire) : 0;
}

bool SetOffsetMs(std::int64_t offsetMs) {
  std::int64_t* value = TheMapping().Value(true);
  if (value == nullptr) return false;
  std::atomic_ref<std::int64_t>(*value).store(offsetMs, std::memory_order_release);
  return true;
}

}  // namespace kiv::clock::machine_clock
