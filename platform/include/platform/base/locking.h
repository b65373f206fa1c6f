// One plain lock per shared structure, with its rules stated where clang can check them: a
// field says which lock guards it (KIV_GUARDED_BY), a function which lock it needs held
// (KIV_REQUIRES). A clang build with -Wthread-safety reports every access that breaks a rule;
// other compilers see plain std::mutex code.
#pragma once

#include <mutex>

#if defined(__clang__)
#define KIV_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define KIV_THREAD_ATTRIBUTE(x)
#endif

#define KIV_CAPABILITY(name) KIV_THREAD_ATTRIBUTE(capability(name))
#define KIV_SCOPED_CAPABILITY KIV_THREAD_ATTRIBUTE(scoped_lockable)
#define KIV_GUARDED_BY(x) KIV_THREAD_ATTRIBUTE(guarded_by(x))
#define KIV_PT_GUARDED_BY(x) KIV_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define KIV_REQUIRES(...) KIV_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define KIV_EXCLUDES(...) KIV_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define KIV_ACQUIRE(...) KIV_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define KIV_RELEASE(...) KIV_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define KIV_TRY_ACQUIRE(...) KIV_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define KIV_RETURN_CAPABILITY(x) KIV_THREAD_ATTRIBUTE(lock_returned(x))
#define KIV_NO_THREAD_SAFETY_ANALYSIS KIV_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace kiv {

class KIV_CAPABILITY("mutex") Mutex {
 public:
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() KIV_ACQUIRE() { m_.lock(); }
  void unlock() KIV_RELEASE() { m_.unlock(); }
  bool try_lock() KIV_TRY_ACQUIRE(true) { return m_.try_lock(); }

  // For std::condition_variable_any and the like, which take the lock by its own name.
  std::mutex& native() { return m_; }

 private:
  std::mutex m_;
};

// std::lock_guard, as clang's analysis knows it.
class KIV_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& m) KIV_ACQUIRE(m) : m_(m) { m_.lock(); }
  ~MutexLock() KIV_RELEASE() { m_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& m_;
};

// std::unique_lock: held from construction, let go and taken again around calls that must run
// without it (a window procedure, a wait).
class KIV_SCOPED_CAPABILITY UniqueLock {
 public:
  explicit UniqueLock(Mutex& m) KIV_ACQUIRE(m) : m_(m) { m_.lock(); }
  ~UniqueLock() KIV_RELEASE() {
    if (held_) m_.unlock();
  }
  UniqueLock(const UniqueLock&) = delete;
  UniqueLock& operator=(const UniqueLock&) = delete;

  void lock() KIV_ACQUIRE() {
    m_.lock();
    held_ = true;
  }
  void unlock() KIV_RELEASE() {
    held_ = false;
    m_.unlock();
  }

 private:
  Mutex& m_;
  bool held_ = true;
};

// A lock held from construction to the end of its scope that a std::condition_variable (or
// kiv::clock::WaitUntil) waits on: the wait lets it go and takes it again before it returns, so
// to clang's analysis it is held throughout, as the code around the wait may assume.
class KIV_SCOPED_CAPABILITY WaitableLock {
 public:
  explicit WaitableLock(Mutex& m) KIV_ACQUIRE(m) : lock_(m.native()) {}
  ~WaitableLock() KIV_RELEASE() {}
  WaitableLock(const WaitableLock&) = delete;
  WaitableLock& operator=(const WaitableLock&) = delete;

  std::unique_lock<std::mutex>& native() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace kiv
