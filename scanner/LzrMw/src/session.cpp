// Sessions (control codes 0 and 1) and starting and stopping scans.
#include "lzrdecode/lzrdecode.h"
#include "lzrhw/lzrhw.h"
#include "lzrreading/key_output.h"
#include "parts.h"
#include "platform/clock/wait.h"
#include "platform/named/events.h"
#include "platform/process/debug_output.h"
#include "platform/windows/hotkeys.h"

namespace kiv::lzrmw {
namespace {

constexpr win::DWORD kStopWaitMs = 1000;
constexpr std::uint32_t kMaxProgramSeconds = 300;

void UnregisterTriggerKeys(Driver& d) {
  for (const TriggerKey& row : kTriggerKeyTable) win::UnregisterHotKey(d.keyWindow, row.id);
}

bool ScanBusy(const Driver& d) KIV_REQUIRES(d.scanLock) { return d.scanRequested || d.scanRunning; }

// Marks a scan started and wakes the scanning thread. A stop request left from the last scan
// belongs to that scan.
bool RequestScanLocked(Driver& d) KIV_REQUIRES(d.scanLock) {
  d.stopRequest = false;
  d.scanRequested = true;
  win::ResetEvent(d.idleEvent);
  if (win::SetEvent(d.startEvent)) return true;
  d.scanRequested = false;
  win::SetEvent(d.idleEvent);
  return false;
}

}  // namespace

void ApplySettingsToDecoder(Driver& d) {
  Decode_SetOption(&d.options);
  Decode_SetCustomise(&d.customise, sizeof d.customise);
  // The plug-in decoder keeps the address, as the decoder keeps that of the options.
  Decode_SetOtherOption(reinterpret_cast<std::uintptr_t>(d.pluginCodes.data()), sizeof d.pluginCodes);
}

std::int32_t OpenSession(win::HWND keyMessageWindow) {
  Driver& d = D();
  Log(21);
  if (d.sessionFlag != 0) return lzr::kBusy;
  const std::uint32_t keys = CurrentOptions().key;
  bool failed = false;
  for (std::size_t i = 0; i < kTriggerKeyTable.size(); ++i) {
    const TriggerKey& row = kTriggerKeyTable[i];
    d.released[i] = true;
    if ((keys & row.mask) == 0) continue;
    if (d.keyWindow == 0 || !win::RegisterHotKey(d.keyWindow, row.id, win::MOD_KEYUP, row.key)) {
      Log(22, 3, row.id);
      failed = true;
    }
  }
  if (failed) {
    UnregisterTriggerKeys(d);
    Log(22, 4);
    return lzr::kKeyNotRegistered;
  }
  d.keyMessageWindow = keyMessageWindow;
  d.sessionFlag = 1;
  LzrOptions options;
  {
    kiv::MutexLock guard(d.settingsLock);
    ApplySettingsToDecoder(d);
    options = d.options;
  }
  {
    kiv::MutexLock guard(d.multiLock);
    d.multi.count = 0;
  }
  d.ring.Clear();
  SetSwingPreset(options.swing);
  LSCHwSetGainControl(options.gain);
  LSCHwSetBarRecControl(1);
  d.japanese = lzr::SystemLanguageIsJapanese();
  win::OutputDebugString(u"Excep@K,1,[LZR],Open,I\r\n");
  Log(22, 0);
  return lzr::kOk;
}

std::int32_t CloseSession() {
  Driver& d = D();
  Log(23);
  StopScan();
  UnregisterTriggerKeys(d);
  d.keyMessageWindow = 0;
  d.sessionFlag = 0;
  win::OutputDebugString(u"Excep@K,1,[LZR],Close,I\r\n");
  Log(24);
  return lzr::kOk;
}

std::int32_t StartProgramScan(std::uint32_t seconds, std::uint32_t blink) {
  Driver& d = D();
  Log(35, seconds, blink);
  std::int32_t result = lzr::kOk;
  std::uint32_t reason = 0;
  {
    kiv::MutexLock guard(d.scanLock);
    if (d.sessionFlag == 0) {
      result = lzr::kNoSession;
      reason = 1;
    } else if (ScanBusy(d)) {
      result = lzr::kScanRunning;
      reason = 2;
    } else if (seconds > kMaxProgramSeconds) {
      result = lzr::kOutOfRange;
      reason = 3;
    } else {
      d.programScan = 1;
      d.blinkOnRead = blink;
      d.timeLimitMs = seconds * 1000;
      if (!RequestScanLocked(d)) {
        d.programScan = 0;
        d.blinkOnRead = 0;
        d.timeLimitMs = 0;
        result = lzr::kEventFailed;
        reason = 4;
      }
    }
  }
  Log(36, reason);
  return result;
}

void TriggerPress(std::uint8_t mode) {
  Driver& d = D();
  {
    kiv::MutexLock guard(d.scanLock);
    if (!ScanBusy(d)) {
      if (mode != 2 && mode <= 5) RequestScanLocked(d);
      return;
    }
    if (d.scanRunning && d.active == 0) {  // mode 4 between read cycles: the next cycle
      win::SetEvent(d.startEvent);
      return;
    }
  }
  // A press while a scan is started or running, also one the scanning thread has not taken yet.
  if (mode == 3 || mode == 5) StopScan();
}

bool TakeScan() {
  Driver& d = D();
  kiv::MutexLock guard(d.scanLock);
  // A start event without a start: a press meant for a mode-4 cycle that has ended meanwhile.
  if (d.exitRequest || !d.scanRequested) return false;
  d.scanRequested = false;
  if (d.stopRequest) {
    d.programScan = 0;
    d.blinkOnRead = 0;
    return false;
  }
  d.scanRunning = true;
  d.active = 1;
  return true;
}

void ScanEnded() {
  Driver& d = D();
  kiv::MutexLock guard(d.scanLock);
  d.active = 0;
  d.scanRunning = false;
  if (d.scanRequested) return;
  d.stopRequest = false;
  win::SetEvent(d.idleEvent);
}

// Waits until the beam is off, up to kStopWaitMs, also for a scan started but not yet taken by
// the scanning thread.
std::int32_t StopScan() {
  Driver& d = D();
  Log(37);
  bool busy = false;
  {
    kiv::MutexLock guard(d.scanLock);
    busy = ScanBusy(d);
    if (busy) d.stopRequest = true;
  }
  if (busy) win::WaitForSingleObject(d.idleEvent, kStopWaitMs);
  Log(38);
  return lzr::kOk;
}

}  // namespace kiv::lzrmw
