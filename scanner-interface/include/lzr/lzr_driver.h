// The laser scanner driver's interface as its callers see it: the device "LSC1:", its control
// codes, result and status codes, the read notification, and the read records and ring that the
// ring codes copy out. Byte layouts are fixed (callers on the terminal hold them), so sizes and
// offsets are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::lzr {

inline constexpr const char16_t* kDriverDevice = u"LSC1:";

// Control codes (DeviceIoControl). The result of a request is written into the out buffer.
enum class Code : std::uint32_t {
  OpenSession = 0,
  CloseSession = 1,
  StartProgramScan = 2,
  StopScan = 3,
  SetOptions = 4,
  GetOptions = 5,
  TakeRecord = 6,
  CountRecords = 7,
  ClearRing = 8,
  LastStatus = 9,
  SaveCalibration = 10,
  CalibrateSwing = 11,
  DumpLogs = 13,
  CopyRing = 14,
  LaserOn = 15,
  LaserOff = 16,
  ScanTestCapture = 17,
  SetCustomise = 18,
  GetCustomise = 19,
  TakeByte = 20,
  SetScanTestForm = 21,
  GetScanTestForm = 22,
  SetSwing = 23,
  GetSwing = 24,
  SetMarginCheck = 25,
  GetMarginCheck = 26,
  SetFilterBypass = 27,
  GetFilterBypass = 28,
  DecodeWidths = 29,
  ValidateOptions = 51,
  FeatureSupported = 52,
  SaveSettings = 53,
  LoadSettings = 54,
  Version = 55,
  Defaults = 56,
  OptionRanges = 57,
  SelectableValues = 58,
  SaveSettingsAs = 63,
  LoadSettingsFrom = 64,
};

// Driver and reader-library result codes.
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kOutOfRange = -2;
inline constexpr std::int32_t kNotSupported = -63728;
inline constexpr std::int32_t kScanRunning = -63736;
inline constexpr std::int32_t kResourceMissing = -63737;
inline constexpr std::int32_t kFileNotAvailable = -63738;
inline constexpr std::int32_t kKeyNotRegistered = -63739;
inline constexpr std::int32_t kEventFailed = -63741;
inline constexpr std::int32_t kNoSession = -63743;
inline constexpr std::int32_t kBusy = -63744;
inline constexpr std::int32_t kRefusedInPart = 254;

// The read notification: message 0x930, wParam the status, lParam 0, posted to the session's
// notification window (or to every top-level window); and the named event, pulsed.
inline constexpr std::uint32_t kReadMessage = 0x930;
inline constexpr const char16_t* kDefaultEventName = u"LZRScanningEvent";
enum class Status : std::uint32_t { Read = 1, TimedOut = 2, RingFull = 3, ScannerError = 4 };

// Sizes of the in and out blocks the codes take.
inline constexpr std::uint32_t kDataCapacity = 100;
inline constexpr std::uint32_t kFileNameField = 2048;  // codes 63 and 64: wide name, then the image
inline constexpr std::uint32_t kVersionBlock = 768;
inline constexpr std::uint32_t kValidationBlock = 2808;
inline constexpr std::uint32_t kSelectableValuesSize = 2912;

struct LzrReadRecord {
  std::uint32_t codeValue;  // the symbology's mask bit
  std::uint32_t length;
  std::uint8_t data[kDataCapacity];
};
static_assert(sizeof(LzrReadRecord) == 108);

inline constexpr std::uint32_t kRingRecords = 9;

struct LzrReadRing {
  LzrReadRecord records[kRingRecords];
  std::uint32_t writeIndex;
  std::uint32_t readIndex;
  std::uint32_t count;
  std::uint32_t bytePosition;  // in the oldest record, for byte-wise reads
};
static_assert(sizeof(LzrReadRing) == 988);
static_assert(offsetof(LzrReadRing, writeIndex) == 972);
static_assert(offsetof(LzrReadRing, bytePosition) == 984);

// Code 6's out block: the data, the code value (-1 when empty), the length, the result.
struct TakenRecord {
  std::uint8_t data[kDataCapacity];
  std::int32_t code;
  std::uint32_t length;
  std::int32_t result;
};
static_assert(sizeof(TakenRecord) == 112);

}  // namespace kiv::lzr
