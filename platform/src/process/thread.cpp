#include "platform/process/thread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <latch>
#include <memory>

#include "platform/clock/clock.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/unique_fd.h"
#include "platform/clock/wait.h"

namespace {

struct ThreadObject : kiv::handles::Waitable {
  ThreadObject(win::LPTHREAD_START_ROUTINE s, void* p)
      : start(s), parameter(p), doneFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        participant(kiv::clock::Participant::Reserve()) {}

  win::DWORD Wait(win::DWORD timeoutMs) override {
    const std::uint64_t deadline = kiv::clock::DeadlineAfterTimeout(timeoutMs);
    for (;;) {
      if (done.load(std::memory_order_acquire)) return win::WAIT_OBJECT_0;
      pollfd fd{doneFd.get(), POLLIN, 0};
      const int ready = kiv::clock::Poll(&fd, 1, deadline);
      if (ready == 0) return done.load(std::memory_order_acquire) ? win::WAIT_OBJECT_0 : win::WAIT_TIMEOUT;
      if (ready < 0) {
        win::SetLastError(win::ErrorFromErrno(errno));
        return win::WAIT_FAILED;
      }
    }
  }
  int ReadyFd() const override { return doneFd.get(); }

  win::LPTHREAD_START_ROUTINE start;
  void* parameter;
  kiv::UniqueFd doneFd;  // readable for ever once the thread has ended
  std::atomic<bool> done{false};
  std::atomic<win::DWORD> exitCode{win::STILL_ACTIVE};
  std::latch started{1};
  win::DWORD threadId = 0;
  kiv::clock::Participant::Reservation participant;
  std::shared_ptr<ThreadObject> self;  // the running thread's reference
};

void* Run(void* arg) {
  std::shared_ptr<ThreadObject> thread = std::move(static_cast<ThreadObject*>(arg)->self);
  thread->threadId = win::GetCurrentThreadId();
  kiv::clock::Participant participant(std::move(thread->participant));
  thread->started.count_down();
  thread->exitCode.store(thread->start(thread->parameter));
  thread->done.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(thread->doneFd.get(), &one, sizeof one);
  return nullptr;
}

}  // namespace

namespace win {

HANDLE CreateThread(const void*, std::size_t stackSize, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
  if (start == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (creationFlags & CREATE_SUSPENDED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  kiv::clock::EnrollThisThread();  // time must not jump while the creator goes on
  auto thread = std::make_shared<ThreadObject>(start, parameter);
  if (!thread->doneFd) {
    SetLastError(ErrorFromErrno(errno));
    return 0;
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize != 0) pthread_attr_setstacksize(&attr, std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN));
  thread->self = thread;
  pthread_t id;
  const int error = pthread_create(&id, &attr, Run, thread.get());
  pthread_attr_destroy(&attr);
  if (error != 0) {
    thread->self.reset();
    SetLastError(ErrorFromErrno(error));
    return 0;
  }
  thread->started.wait();
  if (threadId != nullptr) *threadId = thread->threadId;
  return kiv::handles::Insert(thread);
}

BOOL GetExitCodeThread(HANDLE handle, DWORD* exitCode) {
  const auto thread = kiv::handles::Get<ThreadObject>(handle);
  if (!thread || exitCode == nullptr) {
    SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = thread->exitCode.load();
  return TRUE;
}

namespace {

// The thread's id, asked of the kernel once per thread: every SendMessage compares it. A child
// made by fork starts with the forking thread's cache, which the handler below empties.
thread_local DWORD t_threadId = 0;
const int g_forgetAfterFork = ::pthread_atfork(nullptr, nullptr, [] { t_threadId = 0; });

}  // namespace

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = static_cast<DWORD>(::gettid());
  return t_threadId;
}

}  // namespace win
