// A mark the kernel sets in memory it shares with this process once a file descriptor becomes
// readable, so that a look at a quiet inotify queue costs no system call.
//
// An io_uring ring holds one poll of the descriptor. The ring runs its completions only when its
// task asks for them (IORING_SETUP_DEFER_TASKRUN), which this never does; until then the kernel
// only sets IORING_SQ_TASKRUN in the ring's flags (IORING_SETUP_TASKRUN_FLAG), and it sets it in
// the very call that made the descriptor readable (the rename or removal that queued an inotify
// event), whichever process made it. A look after that call sees the mark, as a read of the queue
// would see the event. A thread's polls end with the thread, so only the thread that armed the
// mark may trust a clear one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/unique_fd.h"

namespace kiv::machine {

class ReadyMark {
 public:
  ReadyMark() = default;
  ~ReadyMark();
  ReadyMark(const ReadyMark&) = delete;
  ReadyMark& operator=(const ReadyMark&) = delete;

  // Polls fd from now on; false (nothing armed) where the kernel has no such ring or refuses one.
  bool Arm(int fd);
  // True while the calling thread armed the mark and fd has not become readable since.
  bool Quiet() const;
  void Disarm();

 private:
  UniqueFd ring_;
  void* rings_ = nullptr;  // the mapped submission and completion rings
  std::size_t ringsSize_ = 0;
  const std::uint32_t* flags_ = nullptr;      // the submission ring's flags, set by the kernel
  const std::uint32_t* completed_ = nullptr;  // the completion ring's tail
  std::uint64_t thread_ = 0;                  // the arming thread's number
};

}  // namespace kiv::machine
