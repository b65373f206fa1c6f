#include "lzrhw/lzrhw.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <random>

#include "lzrhw/scene.h"
#include "platform/clock/clock.h"
#include "platform/clock/spin.h"
#include "platform/windows/keyboard.h"

using win::DWORD;

namespace kiv::lzrhw {
namespace {

constexpr std::size_t kMaxWidths = 1024;
constexpr std::size_t kLogEntries = 256;
constexpr DWORD kHardwareError = 5;
// Host time a scan waits awake for the next scene before it sleeps.
constexpr std::uint64_t kSceneSpinNs = 200'000;

struct Hardware {
  std::mutex lock;
  std::condition_variable changed;
  // Bumped by Play and Reset (under the lock): a waiting scan starts over. Atomic so that a
  // scan about to wait can watch it for a moment without the lock. The two words a waiting
  // scan watches have a cache line of their own: the player's other writes then do not take
  // the line from under the watcher, and the player does not wait for it at each of them.
  alignas(64) std::atomic<std::uint64_t> generation{0};
  std::atomic<int> playerCpu{-1};  // where the last scene was played from
  // Where the played scene's first scan lies: a scan that sees the generation move asks for it
  // at once, beside the lock (only a hint; the scan is read under the lock).
  std::atomic<const std::uint32_t*> firstWidths{nullptr};
  std::atomic<std::size_t> firstWidthsBytes{0};

  alignas(64) Scene scene;
  std::size_t cursor = 0;     // scans delivered while the scene plays
  std::size_t nextEvent = 0;  // index into the scene's triggers, sorted by scan
  std::uint64_t nextDueMs = 0;

  Scan current = Blank();
  std::thread::id scanningThread;
  State state;
  DWORD initResult = 0;
  std::vector<std::string> actions;
  std::array<std::array<DWORD, 8>, kLogEntries> log{};
  std::size_t logNext = 0;
};

Hardware& hardware() {
  static Hardware* h = [] {
    auto* made = new Hardware;  // never destroyed: the driver's threads outlive statics
    // A scan is copied into the kept one: with room for the most the hardware delivers, taking
    // a scan never allocates.
    made->current.widths.reserve(kMaxWidths);
    return made;
  }();
  return *h;
}

constexpr std::size_t kMaxPrefetchLines = 128;

std::size_t PrefetchBytes(const void* at, std::size_t size, std::size_t lines) {
  const auto* bytes = static_cast<const char*>(at);
  for (std::size_t i = 0; i < size && lines < kMaxPrefetchLines; i += 64, ++lines) kiv::clock::Prefetch(bytes + i);
  return lines;
}

// A scan saw a new scene: the lines the player wrote, asked for together rather than one after
// another as the scan reaches them (no lock held: the player published the hint first).
void PrefetchPlayed(Hardware& h) {
  kiv::clock::Prefetch(&h.scene);
  kiv::clock::PrefetchForWrite(&h.nextEvent);
  PrefetchBytes(h.firstWidths.load(std::memory_order_relaxed), h.firstWidthsBytes.load(std::memory_order_relaxed), 0);
}

// A new scene starts (under the lock): its scans were written by the player's thread, which
// may have written to the log since the last scan too; these come to this CPU together now, not
// each as a scan reaches it.
void PrefetchScene(Hardware& h) {
  std::size_t lines = 0;
  for (const Scan& scan : h.scene.scans)
    lines = PrefetchBytes(scan.widths.data(), scan.widths.size() * sizeof(std::uint32_t), lines);
  kiv::clock::PrefetchForWrite(&h.log[h.logNext]);
  kiv::clock::PrefetchForWrite(&h.logNext);
}

void Act(Hardware& h, std::string action) { h.actions.push_back(std::move(action)); }

std::uint32_t PeriodOf(const Scene& scene) { return scene.periodMs != 0 ? scene.periodMs : kIdlePeriodMs; }

// The trigger events due before scan `cursor`, taken from the scene (called under the lock).
std::vector<TriggerEvent> DueEvents(Hardware& h) {
  std::vector<TriggerEvent> due;
  while (h.nextEvent < h.scene.triggers.size() && h.scene.triggers[h.nextEvent].atScan <= h.cursor)
    due.push_back(h.scene.triggers[h.nextEvent++]);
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
  std::vector<TriggerEvent> due;
  // The lines written below, where the scanning thread read them last, asked for together.
  kiv::clock::PrefetchForWrite(&h.scene);
  kiv::clock::PrefetchForWrite(&h.nextEvent);
  {
    std::lock_guard guard(h.lock);
    std::swap(h.scene, scene);  // the old scene goes with the argument, outside the lock
    h.cursor = 0;
    h.nextEvent = 0;
    h.nextDueMs = kiv::clock::NowMs() + PeriodOf(h.scene);
    due = DueEvents(h);
    h.playerCpu.store(::sched_getcpu(), std::memory_order_relaxed);
    const bool any = !h.scene.scans.empty();
    h.firstWidths.store(any ? h.scene.scans[0].widths.data() : nullptr, std::memory_order_relaxed);
    h.firstWidthsBytes.store(any ? h.scene.scans[0].widths.size() * sizeof(std::uint32_t) : 0,
                             std::memory_order_relaxed);
    // Last before the lock goes: a scan watching for it takes the lock right after.
    ++h.generation;
  }
  h.changed.notify_all();
  Press(due);
}

std::size_t ScansDelivered() {
  Hardware& h = hardware();
  std::lock_guard guard(h.lock);
  return h.cursor;
}

std::thread::id ScanningThread() {
  Hardware& h = hardware();
  std::lock_guard guard(h.lock);
  return h.scanningThread;
}

State Current() {
  Hardware& h = hardware();
  std::lock_guard guard(h.lock);
  return h.state;
}

std::vector<std::string> Actions() {
  Hardware& h = hardware();
  std::lock_guard guard(h.lock);
  return h.actions;
}

void ClearActions() {
  Hardware& h = hardware();
  std::lock_guard guard(h.lock);
  h.actions.clear();
}

void SetInitResult(std::uint32_t result) {
  Hardware& h = hardware();
  std::lock_guard guard(h.lock);
  h.initResult = result;
}

void Reset() {
  Hardware& h = hardware();
  {
    std::lock_guard guard(h.lock);
    h.scene = Scene{};
    h.cursor = 0;
    h.nextEvent = 0;
    static const Scan blank = Blank();
    h.current = blank;  // a copy keeps the room taken for scans
    h.state = State{};
    h.initResult = 0;
    h.actions.clear();
    h.log = {};
    h.logNext = 0;
    ++h.generation;
  }
  h.changed.notify_all();
}

}  // namespace kiv::lzrhw

using kiv::lzrhw::Hardware;
using kiv::lzrhw::hardware;

namespace {

// A change of the hardware under its lock, recorded as an action.
template <class Change>
DWORD Set(std::string action, Change change) {
  Hardware& h = hardware();
  std::lock_guard guard(h.lock);
  change(h);
  kiv::lzrhw::Act(h, std::move(action));
  return 0;
}

template <class Read>
DWORD Get(Read read) {
  Hardware& h = hardware();
  std::lock_guard guard(h.lock);
  read(h);
  return 0;
}

}  // namespace

extern "C" {

DWORD LSCHwInit() {
  Hardware& h = hardware();
  std::lock_guard guard(h.lock);
  return h.initResult;
}


DWORD LSCHwPowerUp() {
  return Set("PowerUp", [](Hardware& h) { h.state.poweredUp = true; });
}

DWORD LSCHwLaserOn() {
  return Set("LaserOn", [](Hardware& h) {
    h.state.beamOn = true;
    h.nextDueMs = kiv::clock::NowMs() + kiv::lzrhw::PeriodOf(h.scene);
  });
}

DWORD LSCHwLaserOff() {
  return Set("LaserOff", [](Hardware& h) { h.state.beamOn = false; });
}

DWORD LSCHwLaserResumeOff() {
  return Set("ResumeOff", [](Hardware& h) { h.state.suspended = true; });
}

DWORD LSCHwLaserResumeOn() {
  return Set("ResumeOn", [](Hardware& h) { h.state.suspended = false; });
}

DWORD LSCHwGetIntFact(DWORD* factor) {
  Hardware& h = hardware();
  std::vector<kiv::lzrhw::TriggerEvent> due;
  DWORD result = 0;
  {
    std::unique_lock lock(h.lock);
    h.scanningThread = std::this_thread::get_id();
    for (;;) {
      const std::uint64_t generation = h.generation;
      const bool scripted = h.state.beamOn && h.cursor < h.scene.scans.size();
      const bool paced = !scripted || h.scene.periodMs != 0;
      if (paced && kiv::clock::NowMs() < h.nextDueMs) {
        // A scene played from another thread usually comes right after the last one ended.
        lock.unlock();
        const bool played = kiv::clock::SpinBriefly(
            [&] { return h.generation.load(std::memory_order_acquire) != generation; }, kiv::lzrhw::kSceneSpinNs,
            &h.playerCpu);
        if (played) {
          kiv::lzrhw::PrefetchPlayed(h);
          kiv::clock::LockAwake(lock);
        } else {
          lock.lock();
        }
        if (h.generation != generation) continue;
        kiv::clock::WaitUntil(lock, h.changed, h.nextDueMs, [&] { return h.generation != generation; });
        if (h.generation != generation || kiv::clock::NowMs() < h.nextDueMs) continue;
      }
      if (paced) h.nextDueMs = std::max(h.nextDueMs, kiv::clock::NowMs()) + kiv::lzrhw::PeriodOf(h.scene);
      if (h.state.beamOn) {
        if (h.cursor == 0) kiv::lzrhw::PrefetchScene(h);
        due = kiv::lzrhw::DueEvents(h);
        static const kiv::lzrhw::Scan blank = kiv::lzrhw::Blank();
        h.current = scripted ? h.scene.scans[h.cursor] : blank;  // copies into kept capacity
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
  return Get([&](Hardware& h) {
    if (count != nullptr) *count = static_cast<DWORD>(h.current.widths.size());
  });
}

DWORD LSCHwGetBarRecInfo(DWORD* word) {
  return Get([&](Hardware& h) {
    if (word != nullptr) *word = h.current.barRecInfo;
  });
}

DWORD LSCHwGetBarData(DWORD* widths) {
  return Get([&](Hardware& h) {
    if (widths == nullptr) return;
    const std::size_t n = std::min(h.current.widths.size(), kiv::lzrhw::kMaxWidths);
    std::copy_n(h.current.widths.begin(), n, widths);
  });
}

DWORD LSCHwGetTimingCount(DWORD* count) {
  return Get([&](Hardware& h) {
    if (count == nullptr) return;
    const auto& s = h.current;
    *count = s.timingCount != 0 ? s.timingCount : std::accumulate(s.widths.begin(), s.widths.end(), DWORD{0});
  });
}

DWORD LSCHwSetBlink(DWORD mode) {
  return Set("SetBlink " + std::to_string(mode), [&](Hardware& h) { h.state.blink = mode; });
}

DWORD LSCHwSetSwing(DWORD mode, DWORD onHi, DWORD offHi, DWORD onLo, DWORD offLo) {
  std::string action = "SetSwing";
  for (DWORD v : {mode, onHi, offHi, onLo, offLo}) action += " " + std::to_string(v);
  return Set(std::move(action), [&](Hardware& h) { h.state.swing = {mode, onHi, offHi, onLo, offLo}; });
}

DWORD LSCHwGetSwing(DWORD* five) {
  return Get([&](Hardware& h) {
    if (five != nullptr) std::copy(h.state.swing.begin(), h.state.swing.end(), five);
  });
}

DWORD LSCHwSetBarRecControl(DWORD on) {
  return Set("SetBarRecControl " + std::to_string(on), [&](Hardware& h) { h.state.barRecControl = on; });
}

DWORD LSCHwSetGainControl(DWORD gain) {
  return Set("SetGain " + std::to_string(gain), [&](Hardware& h) { h.state.gain = gain; });
}

DWORD LSCHwGetGainControlStatus(win::BYTE* status) {
  return Get([&](Hardware& h) {
    if (status != nullptr) *status = static_cast<win::BYTE>(h.state.gain);
  });
}

DWORD BMXHwSetFilter(DWORD on) {
  return Set("SetFilter " + std::to_string(on), [&](Hardware& h) { h.state.filter = on; });
}

DWORD LSCHwSetScanTestMode(DWORD form) {
  return Set("SetScanTestMode " + std::to_string(form), [&](Hardware& h) { h.state.scanTestMode = form; });
}

DWORD LSCHwSetMarginCheck(win::BYTE setting) {
  return Set("SetMarginCheck " + std::to_string(setting), [&](Hardware& h) { h.state.marginCheck = setting; });
}

DWORD LSCHwGetMarginCheck(DWORD* flag) {
  return Get([&](Hardware& h) {
    if (flag != nullptr) *flag = h.state.marginCheck;
  });
}

DWORD LSCHwWriteLog(DWORD event, DWORD tick, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5, DWORD v6) {
  return Get([&](Hardware& h) {
    h.log[h.logNext] = {event, tick, v1, v2, v3, v4, v5, v6};
    h.logNext = (h.logNext + 1) % kiv::lzrhw::kLogEntries;
  });
}

DWORD LSCHwReadLog(DWORD index, DWORD* eight) {
  if (index >= kiv::lzrhw::kLogEntries || eight == nullptr) return 1;
  return Get([&](Hardware& h) { std::copy(h.log[index].begin(), h.log[index].end(), eight); });
}

}  // extern "C"
