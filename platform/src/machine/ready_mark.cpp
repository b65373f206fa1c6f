#include "machine/ready_mark.h"

#include <linux/io_uring.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kiv::machine {
namespace {

// Every thread's own number, never given twice (a thread's id may be).
std::atomic<std::uint64_t> g_threads{0};
std::uint64_t ThisThread() {
  thread_local const std::uint64_t number = g_threads.fetch_add(1, std::memory_order_relaxed) + 1;
  return number;
}

std::uint32_t LoadAcquire(const std::uint32_t* at) { return __atomic_load_n(at, __ATOMIC_ACQUIRE); }

}  // namespace

ReadyMark::~ReadyMark() { Disarm(); }

bool ReadyMark::Arm(int fd) {
  Disarm();
  io_uring_params params{};
  params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_TASKRUN_FLAG;
  UniqueFd ring(static_cast<int>(::syscall(__NR_io_uring_setup, 2, &params)));
  if (!ring || (params.features & IORING_FEAT_SINGLE_MMAP) == 0) return false;
  // One mapping holds both rings (IORING_FEAT_SINGLE_MMAP).
  const std::size_t size = std::max<std::size_t>(params.sq_off.array + params.sq_entries * sizeof(std::uint32_t),
                                                 params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
  void* rings = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring.get(), IORING_OFF_SQ_RING);
  if (rings == MAP_FAILED) return false;
  rings_ = rings;
  ringsSize_ = size;
  const std::size_t sqesSize = params.sq_entries * sizeof(io_uring_sqe);
  void* sqes = ::mmap(nullptr, sqesSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring.get(), IORING_OFF_SQES);
  if (sqes == MAP_FAILED) {
    Disarm();
    return false;
  }
  auto* base = static_cast<char*>(rings);
  auto* tail = reinterpret_cast<std::uint32_t*>(base + params.sq_off.tail);
  const std::uint32_t mask = *reinterpret_cast<const std::uint32_t*>(base + params.sq_off.ring_mask);
  const std::uint32_t at = *tail & mask;
  auto& poll = static_cast<io_uring_sqe*>(sqes)[at];
  std::memset(&poll, 0, sizeof poll);
  poll.opcode = IORING_OP_POLL_ADD;
  poll.fd = fd;
  poll.poll32_events = POLLIN;
  poll.len = IORING_POLL_ADD_MULTI;
  reinterpret_cast<std::uint32_t*>(base + params.sq_off.array)[at] = at;
  __atomic_store_n(tail, *tail + 1, __ATOMIC_RELEASE);
  const long submitted = ::syscall(__NR_io_uring_enter, ring.get(), 1, 0, 0, nullptr, 0);
  ::munmap(sqes, sqesSize);
  flags_ = reinterpret_cast<const std::uint32_t*>(base + params.sq_off.flags);
  completed_ = reinterpret_cast<const std::uint32_t*>(base + params.cq_off.tail);
  // A poll refused at once completes at once: nothing is armed then.
  if (submitted != 1 || LoadAcquire(completed_) != 0) {
    Disarm();
    return false;
  }
  ring_ = std::move(ring);
  thread_ = ThisThread();
  return true;
}

bool ReadyMark::Quiet() const {
  return ring_ && thread_ == ThisThread() && (LoadAcquire(flags_) & IORING_SQ_TASKRUN) == 0 && LoadAcquire(completed_) == 0;
}

void ReadyMark::Disarm() {
  if (rings_ != nullptr) ::munmap(rings_, ringsSize_);
  rings_ = nullptr;
  ringsSize_ = 0;
  flags_ = nullptr;
  completed_ = nullptr;
  ring_.reset();
  thread_ = 0;
}

}  // namespace kiv::machine
