// The output of an accepted read: formatted, then into the ring or out as keys or clipboard
// text, then the good-read feedback through the system library's driver.
#include <array>
#include <cstring>
#include <initializer_list>

#include "lzrdecode/lzrdecode.h"
#include "lzrhw/lzrhw.h"
#include "lzrreading/key_output.h"
#include "parts.h"
#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/devices/device.h"
#include "platform/files/files.h"

namespace kiv::lzrmw {
namespace {

constexpr win::DWORD kLedRequest = 0xA01;
constexpr win::DWORD kBuzzerRequest = 0x1001;
constexpr win::DWORD kVibratorRequest = 0x1B01;
constexpr win::DWORD kAimMs = 250;
constexpr std::uint32_t kAimMargin = 1000;

// One request to "SLD1:"; a device that does not open makes it a no-op. The terminal's drivers
// are all there from start-up, so the device is opened once and kept (see the Driver).
void SystemRequest(win::DWORD code, std::initializer_list<win::DWORD> words) {
  Driver& d = D();
  std::call_once(d.systemDeviceOpened, [&d] {
    d.systemDevice = win::CreateFile(u"SLD1:", 0, 0, nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
    if (d.systemDevice != win::INVALID_HANDLE_VALUE)
      d.systemDeviceObject = handles::Get<devices::Device>(d.systemDevice);
  });
  if (d.systemDeviceObject == nullptr) return;
  std::array<win::DWORD, 5> in{};
  std::copy(words.begin(), words.end(), in.begin());
  win::DWORD returned = 0;
  d.systemDeviceObject->IoControl(code, in.data(), static_cast<win::DWORD>(4 * words.size()), nullptr, 0, &returned,
                                  {});
}

void Led(win::DWORD pattern) { SystemRequest(kLedRequest, {pattern, 4, 1, 3}); }
void Buzzer(win::DWORD sound) { SystemRequest(kBuzzerRequest, {sound, 0, 0, 0, 0}); }

std::uint32_t SumBefore(const ScanBuffer& s, const std::uint32_t* element) {
  std::uint32_t sum = 0;
  for (const std::uint32_t* w = s.widths.data(); w < element && w < s.widths.data() + s.count; ++w) sum += *w;
  return sum;
}

// Sweeps the laser over the symbol just read, with a margin on each side, and blinks.
void AimAtSymbol(Driver& d) {
  const std::uint32_t* start = nullptr;
  const std::uint32_t* end = nullptr;
  {
    kiv::MutexLock guard(d.settingsLock);
    Decode_GetAddress(&start, &end);
  }
  const std::uint32_t a = SumBefore(d.scan, start);
  const std::uint32_t b = SumBefore(d.scan, end) + kAimMargin;
  // A symbol nearer the scan's start than the margin starts the sweep at 0, not below it.
  const std::uint32_t from = a > kAimMargin ? a - kAimMargin : 0;
  if (d.scan.factor == 1) {
    LSCHwSetBlink(2);
    LSCHwSetSwing(1, 0, 0, from, b);
  } else if (d.scan.factor == 2) {
    LSCHwSetBlink(1);
    LSCHwSetSwing(1, from, b, 0, 0);
  }
}

void GoodReadFeedback(Driver& d, bool laserOff) {
  const LzrOptions& o = d.scanOptions;
  std::array<win::DWORD, 5> swing{};
  if (o.focus == 1) {
    LSCHwGetSwing(swing.data());
    AimAtSymbol(d);
  }
  if (o.buzzer == 1) Buzzer(4);
  if (o.ledCtrl == 1 || o.ledCtrl == 2) Led(64);
  if (o.vibrator == 1) SystemRequest(kVibratorRequest, {2, 0, 0, 0, 0});
  if (o.focus == 1) {
    win::Sleep(kAimMs);
    if (laserOff) LSCHwLaserOff();
    LSCHwSetBlink(0);
    LSCHwSetSwing(swing[0], swing[1], swing[2], swing[3], swing[4]);
  }
}

bool SetComplete(Driver& d) {
  kiv::MutexLock guard(d.multiLock);
  return d.scanOptions.multiStep == 1 && d.multi.count > d.scanOptions.readCnt;
}

}  // namespace

void RingFullSignal() {
  const LzrOptions& o = D().scanOptions;
  if (o.ledCtrl == 1 || o.ledCtrl == 2) Led(64);
  if (o.buzzer == 1) Buzzer(3);
}

void NoReadSignal() {
  if (D().scanOptions.ledCtrl == 1) Led(128);
}

bool OutputRead(std::uint8_t* data, std::uint16_t length, std::int32_t code, bool laserOff) {
  Driver& d = D();
  const LzrOptions& o = d.scanOptions;
  if (o.outBuff == 0 && d.ring.Full()) {
    RingFullSignal();
    d.status = static_cast<std::uint32_t>(lzr::Status::RingFull);
    return false;
  }
  if (SetComplete(d)) {
    RingFullSignal();
    return true;
  }
  lzr::ReadText text;
  text.length = std::min<std::uint32_t>(length, lzr::kDataCapacity);
  std::memcpy(text.data.data(), data, text.length);
  lzr::Formatted formatted = lzr::FormatRead(text, code, o, d.append, lzr::FormatRules::Laser);
  if (formatted == lzr::Formatted::Output && (!lzr::AppendTerminator(text, o.endCode) || !text.FitsRecord()))
    formatted = lzr::Formatted::TooLong;
  if (formatted == lzr::Formatted::TooLong) {
    // Never cut: a read that does not fit a record with its terminator is dropped and reported.
    NotifyReadStatus(static_cast<std::uint32_t>(lzr::Status::ScannerError));
    return true;
  }
  if (formatted == lzr::Formatted::Output) {
    const keyboard::Layout layout = lzr::LayoutOf(d.japanese);
    lzr::PluginReturns pluginReturns;
    {
      kiv::MutexLock guard(d.settingsLock);
      pluginReturns = d.pluginReturns;
    }
    switch (o.outBuff) {
      case 0: d.ring.Store(text.data.data(), text.length, lzr::CodeValue(code, pluginReturns)); break;
      case 2: lzr::PostKeyOutput(d.keyMessageWindow, text.data.data(), text.length); break;
      case 3: lzr::ClipboardOutput(d.keyWindow, text.data.data(), text.length, o.endCode, layout); break;
      case 4: lzr::KeyEventOutput(text.data.data(), text.length, layout); break;
      default: break;
    }
    if ((o.outBuff == 0 || o.outBuff == 2) && d.programScan != 0) lzr::SendNullKey();
  }
  GoodReadFeedback(d, laserOff);
  d.status = static_cast<std::uint32_t>(lzr::Status::Read);
  return true;
}

}  // namespace kiv::lzrmw
