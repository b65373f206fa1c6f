#include "lzrhw/lzrhw.h"

#include <sched.h>

#include <algorithm>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <random>

#include "lzrhw/scene.h"
#include "platform/base/locking.h"
#include "platform/clock/clock.h"
#include "platform/windows/keyboard.h"

using win::DWORD;

namespace kiv::lzrhw {
namespace {

constexpr std::size_t kMaxWidths = 1024;
constexpr std::size_t kLogEntries = 256;
constexpr DWORD kHardwareError = 5;

// A scene on its way from the player to the scan that takes it, with what Play knew of it.
struct Played {
  Scene scene;
  std::uint64_t atMs = 0;      // when it was played: paced scans count from here
  std::size_t firstEvent = 0;  // the trigger events before it, pressed by Play
  std::uint64_t number = 0;    // counts the scenes played, from 1
};

// The hardware's lock (one hardware per process): the scene played, the scan taken from it, the
// state and the actions.
constinit kiv::Mutex g_lock;

struct Hardware {
  // A scan waits on it for its next due time or a new scene.
  std::condition_variable changed;

  std::uint64_t generation KIV_GUARDED_BY(g_lock) = 0;    // moves with every Play and Reset
  std::unique_ptr<Played> played KIV_GUARDED_BY(g_lock);  // a scene no scan has taken yet
  std::uint64_t plays KIV_GUARDED_BY(g_lock) = 0;         // the number of the scene played last
  std::unique_ptr<Played> scene KIV_GUARDED_BY(g_lock) = std::make_unique<Played>();  // being played
  std::size_t cursor KIV_GUARDED_BY(g_lock) = 0;     // scans delivered while the scene plays
  std::size_t nextEvent KIV_GUARDED_BY(g_lock) = 0;  // index into the scene's triggers, sorted by scan
  std::uint64_t nextDueMs KIV_GUARDED_BY(g_lock) = 0;
  // When a scan took the first scan of scene number firstScanOf.
  std::uint64_t firstScanOf KIV_GUARDED_BY(g_lock) = 0;
  std::chrono::steady_clock::time_point firstScanAt KIV_GUARDED_BY(g_lock);
  int firstScanCpu KIV_GUARDED_BY(g_lock) = -1;

  Scan current KIV_GUARDED_BY(g_lock) = Blank();
  std::thread::id scanningThread KIV_GUARDED_BY(g_lock);
  State state KIV_GUARDED_BY(g_lock);
  DWORD initResult KIV_GUARDED_BY(g_lock) = 0;
  std::vector<std::string> actions KIV_GUARDED_BY(g_lock);

  // The hardware log, with a lock of its own: the driver writes it from every thread.
  kiv::Mutex logLock;
  std::size_t logNext KIV_GUARDED_BY(logLock) = 0;
  std::array<std::array<DWORD, 8>, kLogEntries> log KIV_GUARDED_BY(logLock){};
};

Hardware& hardware() {
  static Hardware* h = [] {
    auto* made = new Hardware;  // never destroyed: the driver's threads outlive statics
    // A scan is copied into the kept one: with room for the most the hardware delivers, taking
    // a scan never allocates.
    kiv::MutexLock guard(g_lock);
    made->current.widths.reserve(kMaxWidths);
    return made;
  }();
  return *h;
}

std::uint32_t PeriodOf(const Scene& scene) { return scene.periodMs != 0 ? scene.periodMs : kIdlePeriodMs; }

// Under the lock: the scene the player handed over, if any, becomes the one played.
void TakePlayed(Hardware& h) KIV_REQUIRES(g_lock) {
  if (!h.played) return;
  h.scene = std::move(h.played);
  h.cursor = 0;
  h.nextEvent = h.scene->firstEvent;
  h.nextDueMs = h.scene->atMs + PeriodOf(h.scene->scene);
}

void Act(Hardware& h, std::string action) KIV_REQUIRES(g_lock) { h.actions.push_back(std::move(action)); }

// The trigger events due before scan `cursor`, taken from the scene (called under the lock).
std::vector<TriggerEvent> DueEvents(Hardware& h) KIV_REQUIRES(g_lock) {
  std::vector<TriggerEvent> due;
  const std::vector<TriggerEvent>& triggers = h.scene->scene.triggers;
  while (h.nextEvent < triggers.size() && triggers[h.nextEvent].atScan <= h.cursor) due.push_back(triggers[h.nextEvent++]);
  return due;
}

void Press(const std::vector<TriggerEvent>& events) {
  for (const TriggerEvent& e : events) kiv::keyboard::DeviceKey(e.key, e.down);
}

}  // namespace

std::vector<Scan> Sweeps(const std::vector<std::uint32_t>& widths, std::size_t n) {
  std::vector<Scan> scans;
  scans.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    Scan s;
    s.factor = i % 2 == 0 ? 1 : 2;
    s.widths = widths;
    if (s.factor == 2) std::reverse(s.widths.begin(), s.widths.end());
    scans.push_back(std::move(s));
  }
  return scans;
}

Scan Blank() {
  Scan s;
  s.widths = {4000};
  return s;
}

Scan Noise(std::size_t elements, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<std::uint32_t> width(30, 300);
  Scan s;
  s.widths.resize(std::min(elements, kMaxWidths));
  for (auto& w : s.widths) w = width(rng);
  return s;
}

Scan CalibrationChart(std::uint32_t factor) {
  // Three groups {2, 1, 1, 1, 2, 1, 1, 1} then three mirrored {1, 1, 2, 1, 1, 1, 2, 1}: read
  // backwards the element after the first margin starts the same pattern again.
  constexpr std::uint32_t x = 40;
  constexpr std::array<std::uint32_t, 8> first{2 * x, x, x, x, 2 * x, x, x, x};
  constexpr std::array<std::uint32_t, 8> mirrored{x, x, 2 * x, x, x, x, 2 * x, x};
  Scan s;
  s.factor = factor;
  s.widths.push_back(2000);
  for (int g = 0; g < 3; ++g) s.widths.insert(s.widths.end(), first.begin(), first.end());
  for (int g = 0; g < 3; ++g) s.widths.insert(s.widths.end(), mirrored.begin(), mirrored.end());
  s.widths.push_back(2000);
  if (factor == 2) std::reverse(s.widths.begin(), s.widths.end());
  return s;
}

void Play(Scene scene) {
  Hardware& h = hardware();
  std::stable_sort(scene.triggers.begin(), scene.triggers.end(),
                   [](const TriggerEvent& a, const TriggerEvent& b) { return a.atScan < b.atScan; });
  auto fresh = std::make_unique<Played>(Played{std::move(scene), kiv::clock::NowMs(), 0, 0});
  std::vector<TriggerEvent> due;
  const std::vector<TriggerEvent>& triggers = fresh->scene.triggers;
  while (fresh->firstEvent < triggers.size() && triggers[fresh->firstEvent].atScan == 0)
    due.push_back(triggers[fresh->firstEvent++]);
  {
    kiv::MutexLock guard(g_lock);
    fresh->number = ++h.plays;
    // A scene played before this one that no scan took is not played at all.
    h.played = std::move(fresh);
    ++h.generation;
  }
  h.changed.notify_all();
  Press(due);
}

std::size_t ScansDelivered() {
  Hardware& h = hardware();
  kiv::MutexLock guard(g_lock);
  TakePlayed(h);
  return h.cursor;
}

std::thread::id ScanningThread() {
  Hardware& h = hardware();
  kiv::MutexLock guard(g_lock);
  return h.scanningThread;
}

std::optional<FirstScan> FirstScanTaken() {
  Hardware& h = hardware();
  kiv::MutexLock guard(g_lock);
  if (h.firstScanOf == 0 || h.firstScanOf != h.plays) return std::nullopt;
  return FirstScan{h.firstScanAt, h.firstScanCpu};
}

State Current() {
  Hardware& h = hardware();
  kiv::MutexLock guard(g_lock);
  return h.state;
}

std::vector<std::string> Actions() {
  Hardware& h = hardware();
  kiv::MutexLock guard(g_lock);
  return h.actions;
}

void ClearActions() {
  Hardware& h = hardware();
  kiv::MutexLock guard(g_lock);
  h.actions.clear();
}

void SetInitResult(std::uint32_t result) {
  Hardware& h = hardware();
  kiv::MutexLock guard(g_lock);
  h.initResult = result;
}

void Reset() {
  Hardware& h = hardware();
  {
    kiv::MutexLock guard(g_lock);
    h.played.reset();
    h.scene = std::make_unique<Played>();
    h.cursor = 0;
    h.nextEvent = 0;
    h.firstScanOf = 0;
    static const Scan blank = Blank();
    h.current = blank;  // a copy keeps the room taken for scans
    h.state = State{};
    h.initResult = 0;
    h.actions.clear();
    ++h.generation;
  }
  {
    kiv::MutexLock guard(h.logLock);
    h.log = {};
    h.logNext = 0;
  }
  h.changed.notify_all();
}

}  // namespace kiv::lzrhw

using kiv::lzrhw::Hardware;
using kiv::lzrhw::g_lock;
using kiv::lzrhw::hardware;

namespace {

// A change of the hardware under its lock, recorded as an action.
template <class Change>
DWORD Set(std::string action, Change change) {
  Hardware& h = hardware();
  kiv::MutexLock guard(g_lock);
  change(h);
  kiv::lzrhw::Act(h, std::move(action));
  return 0;
}

template <class Read>
DWORD Get(Read read) {
  Hardware& h = hardware();
  kiv::MutexLock guard(g_lock);
  read(h);
  return 0;
}

}  // namespace

extern "C" {

DWORD LSCHwInit() {
  Hardware& h = hardware();
  kiv::MutexLock guard(g_lock);
  return h.initResult;
}


DWORD LSCHwPowerUp() {
  return Set("PowerUp", [](Hardware& h) KIV_REQUIRES(g_lock) { h.state.poweredUp = true; });
}

DWORD LSCHwLaserOn() {
  return Set("LaserOn", [](Hardware& h) KIV_REQUIRES(g_lock) {
    kiv::lzrhw::TakePlayed(h);  // a scene played before counts its period from here
    h.state.beamOn = true;
    h.nextDueMs = kiv::clock::NowMs() + kiv::lzrhw::PeriodOf(h.scene->scene);
  });
}

DWORD LSCHwLaserOff() {
  return Set("LaserOff", [](Hardware& h) KIV_REQUIRES(g_lock) { h.state.beamOn = false; });
}

DWORD LSCHwLaserResumeOff() {
  return Set("ResumeOff", [](Hardware& h) KIV_REQUIRES(g_lock) { h.state.suspended = true; });
}

DWORD LSCHwLaserResumeOn() {
  return Set("ResumeOn", [](Hardware& h) KIV_REQUIRES(g_lock) { h.state.suspended = false; });
}

DWORD LSCHwGetIntFact(DWORD* factor) {
  Hardware& h = hardware();
  std::vector<kiv::lzrhw::TriggerEvent> due;
  DWORD result = 0;
  {
    kiv::WaitableLock lock(g_lock);
    h.scanningThread = std::this_thread::get_id();
    for (;;) {
      const std::uint64_t generation = h.generation;
      kiv::lzrhw::TakePlayed(h);
      const kiv::lzrhw::Scene& scene = h.scene->scene;
      const bool scripted = h.state.beamOn && h.cursor < scene.scans.size();
      const bool paced = !scripted || scene.periodMs != 0;
      if (paced && kiv::clock::NowMs() < h.nextDueMs) {
        // The wait asks with the lock held, which clang cannot follow into the clock.
        kiv::clock::WaitUntil(lock.native(), h.changed, h.nextDueMs,
                              [&]() KIV_NO_THREAD_SAFETY_ANALYSIS { return h.generation != generation; });
        continue;  // the scene may have changed meanwhile: looked at anew
      }
      if (paced) h.nextDueMs = std::max(h.nextDueMs, kiv::clock::NowMs()) + kiv::lzrhw::PeriodOf(scene);
      if (h.state.beamOn) {
        due = kiv::lzrhw::DueEvents(h);
        static const kiv::lzrhw::Scan blank = kiv::lzrhw::Blank();
        if (scripted && h.cursor == 0) {
          h.firstScanAt = std::chrono::steady_clock::now();
          h.firstScanCpu = ::sched_getcpu();
          h.firstScanOf = h.scene->number;
        }
        h.current = scripted ? scene.scans[h.cursor] : blank;  // copies into kept capacity
        ++h.cursor;
      } else {
        h.current.widths.clear();  // no beam, no elements
        h.current.factor = 1;
        h.current.hardwareError = false;
      }
      break;
    }
    if (factor != nullptr) *factor = h.current.factor;
    result = h.current.hardwareError ? kiv::lzrhw::kHardwareError : 0;
  }
  kiv::lzrhw::Press(due);
  return result;
}

DWORD LSCHwGetPulseCount(DWORD* count) {
  return Get([&](Hardware& h) KIV_REQUIRES(g_lock) {
    if (count != nullptr) *count = static_cast<DWORD>(h.current.widths.size());
  });
}

DWORD LSCHwGetBarRecInfo(DWORD* word) {
  return Get([&](Hardware& h) KIV_REQUIRES(g_lock) {
    if (word != nullptr) *word = h.current.barRecInfo;
  });
}

DWORD LSCHwGetBarData(DWORD* widths) {
  return Get([&](Hardware& h) KIV_REQUIRES(g_lock) {
    if (widths == nullptr) return;
    const std::size_t n = std::min(h.current.widths.size(), kiv::lzrhw::kMaxWidths);
    std::copy_n(h.current.widths.begin(), n, widths);
  });
}

DWORD LSCHwGetTimingCount(DWORD* count) {
  return Get([&](Hardware& h) KIV_REQUIRES(g_lock) {
    if (count == nullptr) return;
    const auto& s = h.current;
    *count = s.timingCount != 0 ? s.timingCount : std::accumulate(s.widths.begin(), s.widths.end(), DWORD{0});
  });
}

DWORD LSCHwSetBlink(DWORD mode) {
  return Set("SetBlink " + std::to_string(mode), [&](Hardware& h) KIV_REQUIRES(g_lock) { h.state.blink = mode; });
}

DWORD LSCHwSetSwing(DWORD mode, DWORD onHi, DWORD offHi, DWORD onLo, DWORD offLo) {
  std::string action = "SetSwing";
  for (DWORD v : {mode, onHi, offHi, onLo, offLo}) action += " " + std::to_string(v);
  return Set(std::move(action), [&](Hardware& h) KIV_REQUIRES(g_lock) { h.state.swing = {mode, onHi, offHi, onLo, offLo}; });
}

DWORD LSCHwGetSwing(DWORD* five) {
  return Get([&](Hardware& h) KIV_REQUIRES(g_lock) {
    if (five != nullptr) std::copy(h.state.swing.begin(), h.state.swing.end(), five);
  });
}

DWORD LSCHwSetBarRecControl(DWORD on) {
  return Set("SetBarRecControl " + std::to_string(on), [&](Hardware& h) KIV_REQUIRES(g_lock) { h.state.barRecControl = on; });
}

DWORD LSCHwSetGainControl(DWORD gain) {
  return Set("SetGain " + std::to_string(gain), [&](Hardware& h) KIV_REQUIRES(g_lock) { h.state.gain = gain; });
}

DWORD LSCHwGetGainControlStatus(win::BYTE* status) {
  return Get([&](Hardware& h) KIV_REQUIRES(g_lock) {
    if (status != nullptr) *status = static_cast<win::BYTE>(h.state.gain);
  });
}

DWORD BMXHwSetFilter(DWORD on) {
  return Set("SetFilter " + std::to_string(on), [&](Hardware& h) KIV_REQUIRES(g_lock) { h.state.filter = on; });
}

DWORD LSCHwSetScanTestMode(DWORD form) {
  return Set("SetScanTestMode " + std::to_string(form), [&](Hardware& h) KIV_REQUIRES(g_lock) { h.state.scanTestMode = form; });
}

DWORD LSCHwSetMarginCheck(win::BYTE setting) {
  return Set("SetMarginCheck " + std::to_string(setting), [&](Hardware& h) KIV_REQUIRES(g_lock) { h.state.marginCheck = setting; });
}

DWORD LSCHwGetMarginCheck(DWORD* flag) {
  return Get([&](Hardware& h) KIV_REQUIRES(g_lock) {
    if (flag != nullptr) *flag = h.state.marginCheck;
  });
}

DWORD LSCHwWriteLog(DWORD event, DWORD tick, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5, DWORD v6) {
  Hardware& h = hardware();
  kiv::MutexLock guard(h.logLock);
  h.log[h.logNext] = {event, tick, v1, v2, v3, v4, v5, v6};
  h.logNext = (h.logNext + 1) % kiv::lzrhw::kLogEntries;
  return 0;
}

DWORD LSCHwReadLog(DWORD index, DWORD* eight) {
  if (index >= kiv::lzrhw::kLogEntries || eight == nullptr) return 1;
  Hardware& h = hardware();
  kiv::MutexLock guard(h.logLock);
  std::copy(h.log[index].begin(), h.log[index].end(), eight);
  return 0;
}

}  // extern "C"
