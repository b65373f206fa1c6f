// The laser scanner driver's state: one instance per loaded driver, shared by the caller of the
// control codes, the key-window thread and the scanning thread.
//
// Who may touch what: the options record and every call into the decoder (whose state takes no
// lock, and which reads the options through its kept pointer) are guarded by settingsLock; the
// settings requests' validation pairs by requestLock; the hand-over of a scan by scanLock; the
// multi-step table by multiLock; the ring has its own lock. Each field names its lock. Flags
// that no lock guards, read across threads one at a time, are atomic; the scanning thread alone
// owns the scan buffer, the repeat record, the append buffer and its status.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "lzrreading/read_format.h"
#include "lzrreading/read_ring.h"
#include "lzrreading/settings_file.h"
#include "lzrreading/trigger_keys.h"
#include "platform/base/locking.h"
#include "platform/base/types.h"
#include "platform/devices/device.h"
#include "lzr/lzr_driver.h"
#include "lzr/lzr_options.h"

namespace kiv::lzrmw {

using lzr::LzrCustomise;
using lzr::LzrOptions;

inline constexpr std::uint32_t kMaxWidths = 1024;
inline constexpr std::size_t kLimitCount = 34;  // Min and Max per symbology

using lzr::TriggerKey;
inline constexpr std::size_t kTriggerKeys = lzr::kTriggerKeys;
inline constexpr const lzr::TriggerKeyTable& kTriggerKeyTable = lzr::kCeTriggerKeys;

// One scan as the hardware hands it over.
struct ScanBuffer {
  std::array<std::uint32_t, kMaxWidths> widths;
  std::uint32_t factor;
  std::uint32_t count;
  std::uint32_t barRecognition;
};

struct RepeatRecord {
  bool kept = false;
  std::uint32_t count = 0;
  std::array<std::uint8_t, lzr::kDataCapacity> data{};
  std::int32_t code = 0;
  std::uint16_t length = 0;
};

// The codes of the current multi-step set: at most READCNT 9 plus the one read beyond a set.
struct MultiReadTable {
  static constexpr std::uint32_t kSlots = 10;
  std::uint32_t count = 0;
  std::array<std::array<std::uint8_t, lzr::kDataCapacity>, kSlots> data{};
  std::array<std::int32_t, kSlots> codes{};
  std::array<std::uint16_t, kSlots> lengths{};
};

struct MarginParams {
  std::atomic<std::uint16_t> noiseFilter{0};
  std::uint16_t marginCount = 50;  // MARGECNT
  std::uint16_t filterWidth = 80;  // FILTERMARGE
  std::atomic<std::uint16_t> filterStage{0};
};

struct PluginCodeOption {
  std::uint32_t enable, min, max, outFormat, chkd, chkch, returnValue, reserved;
};
static_assert(sizeof(PluginCodeOption) == 32);

struct Driver {
  // Settings.
  kiv::Mutex settingsLock;
  LzrOptions options KIV_GUARDED_BY(settingsLock);
  LzrCustomise customise KIV_GUARDED_BY(settingsLock);
  std::array<PluginCodeOption, lzr::kPluginCodes> pluginCodes KIV_GUARDED_BY(settingsLock){};
  lzr::PluginReturns pluginReturns KIV_GUARDED_BY(settingsLock){};

  // Settings requests (codes 51 to 64) and start-up: the validation pairs.
  kiv::Mutex requestLock;
  LzrOptions workOptions KIV_GUARDED_BY(requestLock);
  LzrOptions refOptions KIV_GUARDED_BY(requestLock);
  LzrCustomise workCustomise KIV_GUARDED_BY(requestLock);
  LzrCustomise refCustomise KIV_GUARDED_BY(requestLock);

  // Registry values, read once at start-up.
  std::array<std::uint32_t, kLimitCount> limits{};
  bool cmpChkFlag = false;
  std::uint32_t scanBlink = 0;
  std::array<std::uint32_t, 12> swingPresets{};
  MarginParams margins;
  std::array<std::uint32_t, 5> savedSwing{};  // over a suspend

  // Session and open state.
  std::atomic<std::uint32_t> openFlag{0};
  std::atomic<std::uint32_t> sessionFlag{0};
  std::atomic<win::HWND> keyMessageWindow{0};
  std::atomic<win::HWND> notifyWindow{0};
  std::atomic<win::HWND> keyWindow{0};
  std::atomic<std::uint32_t> scanTestForm{0};
  std::atomic<std::uint32_t> filterBypass{0};
  std::atomic<bool> japanese{false};
  std::array<std::atomic<bool>, kTriggerKeys> released{};

  // "SLD1:", opened at the first good-read signal and kept until the driver goes, with its
  // device object resolved once: a device or handle look-up per signal would sit in the path
  // of every read.
  std::once_flag systemDeviceOpened;
  win::HANDLE systemDevice = win::INVALID_HANDLE_VALUE;
  std::shared_ptr<devices::Device> systemDeviceObject;

  // The hand-over of a scan between its starters (control codes, trigger presses), its stoppers
  // and the scanning thread. A start is marked under scanLock before the start event is set, so a
  // stop or a close that follows at once finds the scan it has to end; the idle event (manual
  // reset) is set exactly while no scan is requested or running, so every stopper waiting on it
  // wakes when the beam is off. Held for the hand-over only, never across a scan.
  kiv::Mutex scanLock;
  bool scanRequested KIV_GUARDED_BY(scanLock) = false;  // started, not yet taken by the scanning thread
  bool scanRunning KIV_GUARDED_BY(scanLock) = false;    // the scanning thread is in a scan, the beam may be on
  // Cleared by a start or at a scan's end; the scanning thread looks at it between steps.
  bool stopRequest KIV_GUARDED_BY(scanLock) = false;
  bool exitRequest KIV_GUARDED_BY(scanLock) = false;  // the driver goes: the scanning thread ends

  // Scan state.
  std::atomic<std::uint32_t> active{0};
  std::atomic<std::uint32_t> programScan{0};
  std::atomic<std::uint32_t> blinkOnRead{0};
  std::atomic<std::uint32_t> timeLimitMs{0};
  std::atomic<std::uint32_t> resume{0};
  std::atomic<std::uint32_t> lastStatus{0};
  win::HANDLE startEvent = 0;
  win::HANDLE idleEvent = 0;
  win::HANDLE notifyEvent = 0;

  // Owned by the scanning thread.
  ScanBuffer scan{};
  LzrOptions scanOptions;  // the options as they stood for the scan being handled
  RepeatRecord repeat;
  lzr::AppendBuffer append;
  std::uint32_t status = 0;
  std::uint32_t blinkCount = 0;
  std::uint32_t noReadCount = 0;

  kiv::Mutex multiLock;  // a session's open empties the table beside the scanning thread
  MultiReadTable multi KIV_GUARDED_BY(multiLock);

  // On lines of its own: the caller that takes records does not take the scanning thread's
  // lines with them.
  alignas(64) lzr::ReadRing ring;

  // Threads and the shared mapping.
  std::thread scanThread;
  std::thread keyThread;
  std::atomic<win::DWORD> keyThreadId{0};
  win::HANDLE mapping = 0;
  void* mappingView = nullptr;
  win::HINSTANCE instance = 0;
};

// The loaded driver's state: made by CreateDriver (LSC_Init), gone after DestroyDriver.
Driver& D();
void CreateDriver();
void DestroyDriver();

// An entry in the hardware driver's log: the event, the tick count, six values.
void Log(std::uint32_t event, std::uint32_t v1 = 0, std::uint32_t v2 = 0, std::uint32_t v3 = 0, std::uint32_t v4 = 0,
         std::uint32_t v5 = 0, std::uint32_t v6 = 0);

// A snapshot of the current options (252 bytes, no allocation).
LzrOptions CurrentOptions();

}  // namespace kiv::lzrmw
