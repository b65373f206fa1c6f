// The scanning thread: waits for a start, runs the laser scan by scan through the decoder until
// the read mode's end, and tells the application. The scan loop allocates nothing and sleeps
// only in the hardware's wait for the next scan.
#include <cstring>

#include "lzrdecode/lzrdecode.h"
#include "lzrhw/lzrhw.h"
#include "parts.h"
#include "priority.h"
#include "platform/clock/clock.h"
#include "platform/clock/wait.h"
#include "platform/named/events.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/messages.h"

namespace kiv::lzrmw {
namespace {

constexpr std::uint32_t kFactorError = 3;
constexpr win::DWORD kHardwareError = 5;
constexpr std::uint32_t kModeFiveRepeats = 300;
constexpr win::DWORD kWaitStepMs = 100;

struct Read {
  std::uint8_t data[lzr::kDataCapacity];
  std::uint16_t length;
  std::int32_t code;
};

bool IsProgramScan(const Driver& d) { return d.programScan != 0; }

// What a stopper, or the driver's end, asked of the scan under way: looked at between its steps.
bool StopRequested(Driver& d) KIV_EXCLUDES(d.scanLock) {
  kiv::MutexLock guard(d.scanLock);
  return d.stopRequest;
}
bool ExitRequested(Driver& d) KIV_EXCLUDES(d.scanLock) {
  kiv::MutexLock guard(d.scanLock);
  return d.exitRequest;
}

bool SameRead(const std::uint8_t* a, std::uint16_t aLength, std::int32_t aCode, const std::uint8_t* b,
              std::uint16_t bLength, std::int32_t bCode) {
  return aCode == bCode && aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

bool RepeatCheck(Driver& d, const Read& r, std::uint32_t n) {
  if (n == 0 || r.code == 24 || r.code == 25) return true;  // stacked DataBar: one read is enough
  RepeatRecord& kept = d.repeat;
  if (!kept.kept || !SameRead(kept.data.data(), kept.length, kept.code, r.data, r.length, r.code)) {
    std::memcpy(kept.data.data(), r.data, r.length);
    kept.length = r.length;
    kept.code = r.code;
    kept.count = 0;
    kept.kept = true;
    return false;
  }
  ++kept.count;
  Log(34, kept.count);
  if (kept.count < n) return false;
  kept.kept = false;
  return true;
}

void Keep(MultiReadTable& t, std::uint32_t slot, const Read& r) {
  std::memcpy(t.data[slot].data(), r.data, r.length);
  t.lengths[slot] = r.length;
  t.codes[slot] = r.code;
}

bool MultiStepCheck(Driver& d, const Read& r) {
  const LzrOptions& o = d.scanOptions;
  kiv::MutexLock guard(d.multiLock);
  MultiReadTable& t = d.multi;
  if (o.multiStep == 0) {
    if (o.readMode == 4) return true;
    if (t.count != 0 && SameRead(t.data[0].data(), t.lengths[0], t.codes[0], r.data, r.length, r.code)) return false;
    Keep(t, 0, r);
    t.count = 1;
    return true;
  }
  for (std::uint32_t i = 0; i < t.count; ++i)
    if (SameRead(t.data[i].data(), t.lengths[i], t.codes[i], r.data, r.length, r.code)) return false;
  // A set of READCNT codes plus the one read beyond it; a READCNT above the table's slots (only
  // code 4 lets one in) keeps to the table.
  if (t.count > o.readCnt || t.count == MultiReadTable::kSlots) {
    Keep(t, t.count - 1, r);
  } else {
    Keep(t, t.count, r);
    ++t.count;
  }
  return true;
}

bool ScanTimeCheck(Driver& d, std::uint32_t start) {
  const LzrOptions& o = d.scanOptions;
  const std::uint32_t elapsed = win::GetTickCount() - start;
  if (d.margins.filterStage == 0 && elapsed >= o.filterCnt * 1000) {
    if ((o.filterMode & 1) != 0) {
      d.margins.noiseFilter = 1;
      Log(52, 1);
    }
    if ((o.filterMode & 2) != 0) {
      BMXHwSetFilter(1);
      Log(52, 2);
    }
    d.margins.filterStage = 1;
  }
  if (IsProgramScan(d)) return d.timeLimitMs != 0 && elapsed >= d.timeLimitMs;
  const std::uint8_t mode = o.readMode;
  return (mode == 0 || mode == 1 || mode == 4 || mode == 5) && elapsed >= o.scanTime * 1000;
}

void BlinkOnRead(Driver& d, std::int32_t code) {
  if (code != 0 && code != 20 && code != 21 && code != 22) {
    d.blinkCount = 0;
    LSCHwSetBlink(0);
  } else if (++d.blinkCount > 9) {
    d.blinkCount = 0;
    LSCHwSetBlink(3);
  }
}

// Takes one scan and decodes it; false when the scan loop must end.
bool ScanOnce(Driver& d, Read& r) {
  ScanBuffer& s = d.scan;
  // The buffer is cleared: the hardware writes as many widths as it counts, so only the last
  // scan's count of them can be other than zero.
  std::fill_n(s.widths.begin(), s.count, 0u);
  s.factor = 0;
  if (LSCHwGetIntFact(&s.factor) == kHardwareError || s.factor == kFactorError) {
    NotifyReadStatus(static_cast<std::uint32_t>(lzr::Status::ScannerError));
    Log(30, 1);
    return false;
  }
  s.count = 0;
  LSCHwGetPulseCount(&s.count);
  s.count = std::min(s.count, kMaxWidths);
  LSCHwGetBarRecInfo(&s.barRecognition);
  LSCHwGetBarData(s.widths.data());
  if (StopRequested(d)) {
    Log(30, 2);
    return false;
  }
  // A change by control code 4 counts from this scan on.
  {
    kiv::MutexLock guard(d.settingsLock);
    d.scanOptions = d.options;
  }
  const bool triggerMode = d.scanOptions.readMode == 1 && !IsProgramScan(d);
  if (triggerMode && !TriggerHeld(d.scanOptions)) {
    Log(30, 3);
    return false;
  }
  r.code = 0;
  if (s.factor == 1 || s.factor == 2) {
    kiv::MutexLock guard(d.settingsLock);
    Decode_SetBarInfo(s.barRecognition);
    r.code = Decode_Req(s.widths.data(), s.widths.data() + s.count, r.data, &r.length, d.margins.noiseFilter,
                        d.margins.marginCount, d.margins.filterWidth);
  }
  if (IsProgramScan(d) && d.blinkOnRead != 0) BlinkOnRead(d, r.code);
  if (StopRequested(d)) return false;
  if (IsProgramScan(d)) return true;
  return !(triggerMode && !TriggerHeld(d.scanOptions));
}

// Scans until a read passes the repeat and duplicate checks (true), or until the loop must end.
bool ReadCycle(Driver& d, Read& r) {
  const std::uint32_t start = win::GetTickCount();
  d.repeat.kept = false;
  for (;;) {
    std::memset(r.data, 0, sizeof r.data);
    r.length = 0;
    r.code = 0;
    if (!ScanOnce(d, r)) return false;
    switch (r.code) {
      case 0:
        break;
      case 20: case 21: case 22:  // a symbol failed a check
        if (d.noReadCount % 20 == 0) {
          NoReadSignal();
          d.noReadCount = 0;
        }
        ++d.noReadCount;
        break;
      default: {
        const std::uint32_t n = d.scanOptions.readMode == 5 ? kModeFiveRepeats : d.scanOptions.cmpCnt;
        if (RepeatCheck(d, r, n) && (d.filterBypass != 0 || MultiStepCheck(d, r))) return true;
        break;
      }
    }
    if (ScanTimeCheck(d, start)) {
      d.status = static_cast<std::uint32_t>(lzr::Status::TimedOut);
      Log(32);
      return false;
    }
  }
}

// Read mode 4 between read cycles: a press within SCANTIME seconds runs the next cycle.
bool WaitForNextPress(Driver& d) {
  d.active = 0;
  const std::uint32_t steps = CurrentOptions().scanTime * 10;
  for (std::uint32_t i = 0; i < steps; ++i) {
    if (win::WaitForSingleObject(d.startEvent, kWaitStepMs) == win::WAIT_OBJECT_0) return !ExitRequested(d);
    if (d.sessionFlag == 0 || ExitRequested(d) || StopRequested(d)) return false;
  }
  return false;
}

void RunScan(Driver& d) {
  d.margins.filterStage = 0;
  d.margins.noiseFilter = 0;
  BMXHwSetFilter(0);
  {
    kiv::MutexLock guard(d.settingsLock);
    d.scanOptions = d.options;
  }
  if (d.scanOptions.multiStep == 0) {
    kiv::MutexLock guard(d.multiLock);
    d.multi.count = 0;
  }
  LSCHwLaserOn();

  const std::uint8_t mode = d.scanOptions.readMode;
  const bool program = IsProgramScan(d);
  const std::uint32_t reads = mode == 1 ? d.scanOptions.readCnt : 1;
  const std::uint32_t last = reads - 1;
  std::uint32_t i = 0;
  bool keepOn = false;
  std::uint32_t reason = 0;
  Read r{};
  for (;;) {
    if (mode == 4 && !program && !WaitForNextPress(d)) {
      d.status = static_cast<std::uint32_t>(lzr::Status::TimedOut);
      reason = 1;
      break;
    }
    if (!ReadCycle(d, r)) {
      reason = 3;
      break;
    }
    if (!program && (mode == 0 || mode == 1) && i == last) {
      if (d.scanOptions.focus == 1) keepOn = true;  // the output stage aims, then switches off
      else LSCHwLaserOff();
    }
    if (!OutputRead(r.data, r.length, r.code, keepOn)) {
      reason = 2;
      break;
    }
    if (d.status == 1 && (program || mode == 3 || mode == 4 || i < last)) {
      NotifyReadStatus(1);
      d.status = 0;
    }
    if (program || (mode >= 2 && mode <= 5)) continue;
    if (++i >= reads) {
      reason = 4;
      break;
    }
  }
  Log(14, reason);
  LSCHwLaserOff();
  Log(14);
  d.programScan = 0;
  d.blinkOnRead = 0;
  LSCHwSetBlink(0);
  d.margins.filterStage = 0;
  d.margins.noiseFilter = 0;
  BMXHwSetFilter(0);
  {
    kiv::MutexLock guard(d.settingsLock);
    Decode_ClearBuff();
  }
  if (d.status != 0) NotifyReadStatus(d.status);
}

}  // namespace

bool TriggerHeld(const LzrOptions& options) {
  for (const TriggerKey& row : kTriggerKeyTable)
    if ((options.key & row.mask) != 0 && (win::GetAsyncKeyState(row.key) & 0x8000) != 0) return true;
  return false;
}

void NotifyReadStatus(std::uint32_t status) {
  Driver& d = D();
  const std::uint32_t notification = CurrentOptions().notification;
  if ((notification & 1) != 0) {
    const win::HWND window = d.notifyWindow;
    win::PostMessage(window != 0 ? window : win::HWND_BROADCAST, lzr::kReadMessage, status, 0);
  }
  if ((notification & 2) != 0) {
    d.lastStatus = status;
    // Set and reset at once, as a pulse: a waiter gets it, a pulse nobody waits for is lost.
    win::SetEvent(d.notifyEvent);
    win::ResetEvent(d.notifyEvent);
  }
}

void ScanThreadMain() {
  Driver& d = D();
  RaiseThisThread();
  for (;;) {
    d.status = 0;
    ScanEnded();
    if (ExitRequested(d)) return;
    win::WaitForSingleObject(d.startEvent, win::INFINITE);
    Log(13);
    if (ExitRequested(d)) return;
    if (TakeScan()) RunScan(d);
  }
}

}  // namespace kiv::lzrmw
