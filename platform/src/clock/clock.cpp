#include "platform/clock/clock.h"

#include <sched.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "machine_clock.h"
#include "platform/base/unique_fd.h"

namespace kiv::clock {
namespace {

// In virtual mode nothing can wake a wait that RealSliceMs serves, so it looks again this often.
constexpr int kVirtualSliceMs = 10;

std::int64_t HostMonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

std::int64_t HostWallMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
}

// How the clock reads; replaced as a whole on every switch so readers need no lock.
struct Params {
  Mode mode = Mode::Real;
  double factor = 1;
  bool autoAdvance = false;
  std::uint64_t baseMs = 0;  // NowMs() at realBaseNs (real and scaled)
  std::int64_t realBaseNs = 0;
  bool wallFollowsHost = true;
  std::int64_t wallBaseMs = 0;  // WallMs() when NowMs() was wallNowBase
  std::uint64_t wallNowBase = 0;
};

// One thread inside WaitUntil (cv set) or Poll (wakeFd set).
struct Waiter {
  std::mutex* mutex = nullptr;
  std::condition_variable* cv = nullptr;
  detail::PredicateRef pred{};
  int wakeFd = -1;
  const pollfd* fds = nullptr;
  nfds_t count = 0;
  std::uint64_t deadline = kNever;
  std::uint64_t wokenGeneration = 0;
};

struct State {
  std::mutex mutex;                  // guards the members below except params and virtualNow
  std::condition_variable changed;   // wakes the auto-advancer
  std::deque<Params> paramsHistory;  // never shrinks: readers keep plain pointers into it
  std::atomic<const Params*> params{nullptr};
  std::atomic<std::uint64_t> virtualNow{0};
  std::vector<Waiter*> waiters;
  std::uint64_t registryVersion = 0;
  std::uint64_t generation = 0;
  int participants = 0;
  bool advancerStarted = false;
};

std::uint64_t NowFrom(const Params& p, const State& s) {
  if (p.mode == Mode::Virtual) return s.virtualNow.load(std::memory_order_acquire);
  const double elapsedMs = static_cast<double>(HostMonotonicNs() - p.realBaseNs) / 1e6;
  return p.baseMs + static_cast<std::uint64_t>(elapsedMs * p.factor);
}

std::int64_t WallFrom(const Params& p, std::uint64_t now) {
  if (p.wallFollowsHost) return HostWallMs();
  return p.wallBaseMs + static_cast<std::int64_t>(now - p.wallNowBase);
}

std::optional<int> ParseField(std::string_view text, std::size_t pos, std::size_t len) {
  int value = 0;
  const char* first = text.data() + pos;
  auto [end, ec] = std::from_chars(first, first + len, value);
  if (ec != std::errc{} || end != first + len) return std::nullopt;
  return value;
}

// "YYYY-MM-DDTHH:MM:SS" in local time to UTC milliseconds.
std::optional<std::int64_t> ParseLocalTime(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  auto year = ParseField(text, 0, 4), month = ParseField(text, 5, 2), day = ParseField(text, 8, 2);
  auto hour = ParseField(text, 11, 2), minute = ParseField(text, 14, 2), second = ParseField(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  static constexpr std::array<int, 12> kDays{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  if (*year < 1601 || *month < 1 || *month > 12 || *day < 1 || *day > kDays[*month - 1] ||
      (*month == 2 && *day == 29 && !leap) || *hour > 23 || *minute > 59 || *second > 59)
    return std::nullopt;
  tm t{};
  t.tm_year = *year - 1900;
  t.tm_mon = *month - 1;
  t.tm_mday = *day;
  t.tm_hour = *hour;
  t.tm_min = *minute;
  t.tm_sec = *second;
  t.tm_isdst = -1;
  const time_t seconds = mktime(&t);
  if (seconds == static_cast<time_t>(-1)) return std::nullopt;
  return std::int64_t{seconds} * 1000;
}

Params FromEnvironment() {
  Params p;
  p.realBaseNs = HostMonotonicNs();
  p.baseMs = static_cast<std::uint64_t>(p.realBaseNs / 1'000'000);
  if (const char* value = std::getenv("KIV_CLOCK"); value != nullptr && *value != '\0') {
    const std::string_view v(value);
    if (v == "virtual") {
      p.mode = Mode::Virtual;
      p.autoAdvance = true;
    } else if (v.starts_with("scaled:")) {
      const std::string number(v.substr(7));
      char* end = nullptr;
      const double factor = std::strtod(number.c_str(), &end);
      if (end != number.c_str() && *end == '\0' && std::isfinite(factor) && factor > 0) {
        p.mode = Mode::Scaled;
        p.factor = factor;
      } else {
        std::fprintf(stderr, "KIV_CLOCK: bad factor in '%s'; the clock runs in real time\n", value);
      }
    } else if (v != "real") {
      std::fprintf(stderr, "KIV_CLOCK: unknown clock '%s'; the clock runs in real time\n", value);
    }
  }
  if (const char* start = std::getenv("KIV_CLOCK_START"); start != nullptr && *start != '\0') {
    if (auto wall = ParseLocalTime(start)) {
      p.wallFollowsHost = false;
      p.wallBaseMs = *wall;
      p.wallNowBase = p.baseMs;
    } else {
      std::fprintf(stderr, "KIV_CLOCK_START: '%s' is not YYYY-MM-DDTHH:MM:SS; ignored\n", start);
    }
  }
  if (p.mode != Mode::Real && p.wallFollowsHost) {
    p.wallFollowsHost = false;
    p.wallBaseMs = HostWallMs();
    p.wallNowBase = p.baseMs;
  }
  return p;
}

State& state() {
  static State* s = [] {
    auto* created = new State;  // never destroyed: threads may wait while the process exits
    created->paramsHistory.push_back(FromEnvironment());
    created->virtualNow.store(created->paramsHistory.back().baseMs);
    created->params.store(&created->paramsHistory.back());
    return created;
  }();
  return *s;
}

const Params& params() { return *state().params.load(std::memory_order_acquire); }

// The real time a wait may sleep before the clock can reach a deadline `remainingMs` away.
std::chrono::microseconds RealDuration(const Params& p, std::uint64_t remainingMs) {
  const double us = std::ceil(static_cast<double>(remainingMs) * 1000.0 / p.factor);
  constexpr double kCap = 24.0 * 3600 * 1e6;  // re-check daily rather than overflow
  return std::chrono::microseconds(static_cast<std::int64_t>(std::clamp(us, 1.0, kCap)));
}

struct ThreadInfo {
  bool participant = false;
  UniqueFd wakeFd;
  ~ThreadInfo();
};
thread_local ThreadInfo t_thread;

void AddParticipant(State& s) {
  ++s.participants;
  s.changed.notify_all();
}

void RemoveParticipant() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  --s.participants;
  s.changed.notify_all();
}

ThreadInfo::~ThreadInfo() {
  if (participant) RemoveParticipant();
}

void AdvancerLoop();

void Register(Waiter& w) {
  EnrollThisThread();
  State& s = state();
  std::lock_guard lock(s.mutex);
  w.wokenGeneration = s.generation;
  s.waiters.push_back(&w);
  ++s.registryVersion;
  if (params().autoAdvance && !s.advancerStarted) {
    s.advancerStarted = true;
    std::thread(AdvancerLoop).detach();
  }
  s.changed.notify_all();
}

void Unregister(Waiter& w) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.waiters.erase(std::find(s.waiters.begin(), s.waiters.end(), &w));
  ++s.registryVersion;
  s.changed.notify_all();
}

// Wakes every wait whose deadline has come (or every wait). A cv is notified under its own
// mutex, so a waiter between reading the clock and sleeping cannot miss it; the mutex is only
// tried, because waiters take the registry lock while holding theirs.
void WakeWaiters(bool everyWait) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  const std::uint64_t generation = ++s.generation;
  const std::uint64_t now = NowMs();
  for (;;) {
    bool pending = false;
    for (Waiter* w : s.waiters) {
      if (w->wokenGeneration >= generation || (!everyWait && w->deadline > now)) continue;
      if (w->cv != nullptr) {
        if (!w->mutex->try_lock()) {
          pending = true;
          continue;
        }
        w->cv->notify_all();
        w->mutex->unlock();
      } else {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(w->wakeFd, &one, sizeof one);
      }
      w->wokenGeneration = generation;
    }
    if (!pending) return;
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
  }
}

enum class Quiet { Busy, Retry, Advanced };

// Auto-advance: moves time to the earliest deadline when every participant is blocked in a
// wait that nothing but time can end. Holds `lock` (the registry) on entry and exit.
Quiet TryAutoAdvance(State& s, std::unique_lock<std::mutex>& lock) {
  if (s.participants == 0 || static_cast<int>(s.waiters.size()) < s.participants) return Quiet::Busy;
  const std::uint64_t now = s.virtualNow.load();
  std::uint64_t earliest = kNever;
  for (const Waiter* w : s.waiters) {
    if (w->deadline <= now) return Quiet::Busy;  // already due: it wakes and unregisters
    earliest = std::min(earliest, w->deadline);
  }
  if (earliest == kNever) return Quiet::Busy;

  for (const Waiter* w : s.waiters) {
    if (w->cv != nullptr) continue;
    // fd and events only: the poller's kernel call writes revents meanwhile.
    std::vector<pollfd> fds;
    for (nfds_t i = 0; i < w->count; ++i) fds.push_back({w->fds[i].fd, w->fds[i].events, 0});
    if (::poll(fds.data(), fds.size(), 0) != 0) return Quiet::Busy;  // it wakes by itself
  }
  const std::uint64_t version = s.registryVersion;
  for (std::size_t i = 0; i < s.waiters.size(); ++i) {
    Waiter* w = s.waiters[i];
    if (w->cv == nullptr) continue;
    if (!w->mutex->try_lock()) return Quiet::Retry;
    // Holding the waiter's mutex keeps it registered, so the registry lock can go while its
    // condition runs (the condition may take locks of its own).
    lock.unlock();
    const bool ready = w->pred();
    w->mutex->unlock();
    lock.lock();
    if (ready || s.registryVersion != version) return Quiet::Retry;
  }
  if (s.virtualNow.load() != now) return Quiet::Retry;
  s.virtualNow.store(earliest, std::memory_order_release);
  lock.unlock();
  WakeWaiters(false);
  lock.lock();
  return Quiet::Advanced;
}

void AdvancerLoop() {
  State& s = state();
  std::unique_lock lock(s.mutex);
  for (;;) {
    const Params& p = params();
    if (p.mode != Mode::Virtual || !p.autoAdvance) {
      s.changed.wait(lock);
      continue;
    }
    switch (TryAutoAdvance(s, lock)) {
      case Quiet::Busy:
        s.changed.wait(lock);
        break;
      case Quiet::Retry:
        s.changed.wait_for(lock, std::chrono::milliseconds(1));
        break;
      case Quiet::Advanced:
        break;
    }
  }
}

void Switch(Mode mode, double factor, bool autoAdvance) {
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    const Params& old = params();
    const std::uint64_t now = NowFrom(old, s);
    Params p = old;
    p.mode = mode;
    p.factor = factor;
    p.autoAdvance = autoAdvance;
    p.baseMs = now;
    p.realBaseNs = HostMonotonicNs();
    if (!old.wallFollowsHost || mode != Mode::Real) {
      p.wallFollowsHost = false;
      p.wallBaseMs = WallFrom(old, now);
      p.wallNowBase = now;
    }
    s.virtualNow.store(now, std::memory_order_release);
    s.paramsHistory.push_back(p);
    s.params.store(&s.paramsHistory.back(), std::memory_order_release);
    if (autoAdvance && !s.advancerStarted) {
      s.advancerStarted = true;
      std::thread(AdvancerLoop).detach();
    }
    s.changed.notify_all();
  }
  WakeWaiters(true);
}

int WakeFdOfThisThread() {
  if (!t_thread.wakeFd) t_thread.wakeFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  return t_thread.wakeFd.get();
}

}  // namespace

void UseReal() { Switch(Mode::Real, 1, false); }
void UseScaled(double factor) { Switch(Mode::Scaled, factor > 0 ? factor : 1, false); }
void UseVirtual(bool autoAdvance) { Switch(Mode::Virtual, 1, autoAdvance); }
Mode CurrentMode() { return params().mode; }
double Factor() { return params().factor; }

std::uint64_t NowMs() {
  // Asked for every message a thread takes: the state is looked up once.
  const State& s = state();
  return NowFrom(*s.params.load(std::memory_order_acquire), s);
}

std::uint64_t DeadlineAfter(std::uint64_t ms) {
  const std::uint64_t now = NowMs();
  return ms >= kNever - now ? kNever : now + ms;
}

std::uint64_t DeadlineAfterTimeout(win::DWORD timeoutMs) {
  return timeoutMs == win::INFINITE ? kNever : DeadlineAfter(timeoutMs);
}

void Advance(std::uint64_t ms) {
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    if (params().mode != Mode::Virtual) return;
    const std::uint64_t now = s.virtualNow.load();
    s.virtualNow.store(ms >= kNever - now ? kNever - 1 : now + ms, std::memory_order_release);
    s.changed.notify_all();
  }
  WakeWaiters(false);
}

std::int64_t WallMs() {
  const Params& p = params();
  return WallFrom(p, NowFrom(p, state())) + machine_clock::OffsetMs();
}

bool SetMachineLocalTime(std::string_view text) {
  const auto wall = ParseLocalTime(text);
  if (!wall) return false;
  const Params& p = params();
  if (machine_clock::SetOffsetMs(*wall - WallFrom(p, NowFrom(p, state())))) return true;
  return SetLocalStart(text);
}

bool SetLocalStart(std::string_view text) {
  const auto wall = ParseLocalTime(text);
  if (!wall) return false;
  State& s = state();
  std::lock_guard lock(s.mutex);
  Params p = params();
  p.wallFollowsHost = false;
  p.wallBaseMs = *wall;
  p.wallNowBase = NowFrom(p, s);
  s.paramsHistory.push_back(p);
  s.params.store(&s.paramsHistory.back(), std::memory_order_release);
  return true;
}

void EnrollThisThread() {
  if (t_thread.participant) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  t_thread.participant = true;
  AddParticipant(s);
}

Participant::Reservation::~Reservation() {
  if (active_) RemoveParticipant();
}

Participant::Reservation Participant::Reserve() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  AddParticipant(s);
  return Reservation();
}

Participant::Participant() : Participant(Reserve()) {}

Participant::Participant(Reservation&& reservation) : added_(!t_thread.participant) {
  if (!added_) return;  // already counted: the reservation's count goes with it
  reservation.active_ = false;
  t_thread.participant = true;
}

Participant::~Participant() {
  if (!added_) return;
  t_thread.participant = false;
  RemoveParticipant();
}

bool detail::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                       std::uint64_t deadlineMs, PredicateRef pred) {
  if (pred()) return true;
  if (NowMs() >= deadlineMs) return false;
  Waiter w;
  w.mutex = lock.mutex();
  w.cv = &cv;
  w.pred = pred;
  w.deadline = deadlineMs;
  Register(w);
  bool result;
  for (;;) {
    if (pred()) {
      result = true;
      break;
    }
    const Params& p = params();
    const std::uint64_t now = NowFrom(p, state());
    if (now >= deadlineMs) {
      result = false;
      break;
    }
    if (p.mode == Mode::Virtual || deadlineMs == kNever)
      cv.wait(lock);
    else
      cv.wait_for(lock, RealDuration(p, deadlineMs - now));
  }
  Unregister(w);
  return result;
}

int Poll(pollfd* fds, nfds_t count, std::uint64_t deadlineMs) {
  const int wakeFd = WakeFdOfThisThread();
  if (wakeFd < 0) return -1;
  std::vector<pollfd> all(fds, fds + count);
  all.push_back({wakeFd, POLLIN, 0});
  Waiter w;
  w.wakeFd = wakeFd;
  w.fds = all.data();
  w.count = count;
  w.deadline = deadlineMs;
  Register(w);
  int result;
  int savedErrno = 0;
  for (;;) {
    const Params& p = params();
    const std::uint64_t now = NowFrom(p, state());
    timespec timeout{};
    const timespec* timeoutPtr = &timeout;
    if (now < deadlineMs) {
      if (p.mode == Mode::Virtual || deadlineMs == kNever) {
        timeoutPtr = nullptr;
      } else {
        const auto us = RealDuration(p, deadlineMs - now).count();
        timeout.tv_sec = us / 1'000'000;
        timeout.tv_nsec = (us % 1'000'000) * 1000;
      }
    }
    int ready = ::ppoll(all.data(), all.size(), timeoutPtr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      savedErrno = errno;
      result = -1;
      break;
    }
    if (all.back().revents != 0) {
      std::uint64_t drained;
      [[maybe_unused]] ssize_t n = ::read(wakeFd, &drained, sizeof drained);
      --ready;
    }
    if (ready > 0 || NowMs() >= deadlineMs) {
      for (nfds_t i = 0; i < count; ++i) fds[i].revents = all[i].revents;
      result = ready;
      break;
    }
  }
  Unregister(w);
  errno = savedErrno;
  return result;
}

bool detail::SleepAlone(std::uint64_t ms) {
  // The main thread only: another thread's sleep may come before the main thread's first wait
  // has made it a participant, and must leave the advancer to decide.
  if (!t_thread.participant || ::gettid() != ::getpid()) return false;
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    const Params& p = params();
    // Anyone else taking part, or any wait registered, and the advancer must decide.
    if (p.mode != Mode::Virtual || !p.autoAdvance || s.participants != 1 || !s.waiters.empty()) return false;
    const std::uint64_t now = s.virtualNow.load();
    // Nothing waits, so nobody is to be woken, and the advancer has nothing to look at.
    s.virtualNow.store(ms >= kNever - now ? kNever - 1 : now + ms, std::memory_order_release);
  }
  return true;
}

int RealSliceMs(std::uint64_t deadlineMs) {
  if (deadlineMs == kNever) return -1;
  const Params& p = params();
  const std::uint64_t now = NowFrom(p, state());
  if (now >= deadlineMs) return 0;
  if (p.mode == Mode::Virtual) return kVirtualSliceMs;
  const auto ms = (RealDuration(p, deadlineMs - now).count() + 999) / 1000;
  return static_cast<int>(std::min<std::int64_t>(ms, INT_MAX));
}

}  // namespace kiv::clock

namespace win {

DWORD GetTickCount() { return static_cast<DWORD>(kiv::clock::NowMs()); }

std::uint64_t GetTickCount64() { return kiv::clock::NowMs(); }

void Sleep(DWORD ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  if (ms != INFINITE && kiv::clock::detail::SleepAlone(ms)) return;
  std::mutex mutex;
  std::condition_variable cv;
  std::unique_lock lock(mutex);
  kiv::clock::WaitUntil(lock, cv, kiv::clock::DeadlineAfterTimeout(ms), [] { return false; });
}

}  // namespace win
