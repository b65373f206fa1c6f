// Sessions (control codes 0 and 1) and starting and stopping scans.
#include "lzrdecode/lzrdecode.h"
#include "lzrhw/lzrhw.h"
#include "lzrreading/key_output.h"
#include "parts.h"
#include "platform/clock/wait.h"
#include "platform/named/events.h"
#include "platform/windows/hotkeys.h"

namespace kiv::lzrmw {
namespace {

constexpr win::DWORD kStopWaitMs = 1000;
constexpr std::uint32_t kMaxProgramSeconds = 300;

void UnregisterTriggerKeys(Driver& d) {
  for (const TriggerKey& row : kTriggerKeyTable) win::UnregisterHotKey(d.keyWindow, row.id);
}

}  // namespace

void ApplySettingsToDecoder() {
  Driver& d = D();
  Decode_SetOption(&d.options);
  Decode_SetCustomise(&d.customise, sizeof d.customise);
  // The decoder's other-option words are 32 bits and cannot carry the plug-in records' address
  // here; the plug-in decoder is told nothing through them.
  Decode_SetOtherOption(0, 0);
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
    std::lock_guard guard(d.settingsLock);
    ApplySettingsToDecoder();
    options = d.options;
  }
  {
    std::lock_guard guard(d.multiLock);
    d.multi.count = 0;
  }
  d.ring.Clear();
  SetSwingPreset(options.swing);
  LSCHwSetGainControl(options.gain);
  LSCHwSetBarRecControl(1);
  d.japanese = lzr::SystemLanguageIsJapanese();
  Log(22, 0);
  return lzr::kOk;
}

std::int32_t CloseSession() {
  Driver& d = D();
  Log(23);
  if (d.active != 0) StopScan();
  UnregisterTriggerKeys(d);
  d.keyMessageWindow = 0;
  d.sessionFlag = 0;
  Log(24);
  return lzr::kOk;
}

std::int32_t StartProgramScan(std::uint32_t seconds, std::uint32_t blink) {
  Driver& d = D();
  Log(35, seconds, blink);
  std::int32_t result = lzr::kOk;
  std::uint32_t reason = 0;
  if (d.sessionFlag == 0) {
    result = lzr::kNoSession;
    reason = 1;
  } else if (d.active != 0) {
    result = lzr::kScanRunning;
    reason = 2;
  } else if (seconds > kMaxProgramSeconds) {
    result = lzr::kOutOfRange;
    reason = 3;
  } else {
    d.programScan = 1;
    d.blinkOnRead = blink;
    d.stopRequest = 0;
    d.timeLimitMs = seconds * 1000;
    win::ResetEvent(d.idleEvent);
    if (!win::SetEvent(d.startEvent)) {
      d.programScan = 0;
      d.blinkOnRead = 0;
      d.timeLimitMs = 0;
      result = lzr::kEventFailed;
      reason = 4;
    }
  }
  Log(36, reason);
  return result;
}

std::int32_t StopScan() {
  Driver& d = D();
  Log(37);
  if (d.active != 0) {
    d.stopRequest = 1;
    win::WaitForSingleObject(d.idleEvent, kStopWaitMs);
  }
  Log(38);
  return lzr::kOk;
}

}  // namespace kiv::lzrmw
