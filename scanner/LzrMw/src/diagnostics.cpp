// Diagnostics: the log dumps and the raw scan capture.
#include <array>
#include <cstring>

#include "lzrdecode/lzrdecode.h"
#include "lzrhw/lzrhw.h"
#include "parts.h"
#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"

namespace kiv::lzrmw {
namespace {

constexpr std::uint32_t kHardwareLogEntries = 256;
constexpr std::uint32_t kDecoderLogEntries = 512;
constexpr std::uint32_t kFormZeroFixed = 120;
constexpr std::uint32_t kFormOneFixed = 12 + 24 + 4;

class Output {
 public:
  explicit Output(const char16_t* path)
      : file_(win::CreateFile(path, win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, 0)) {}
  ~Output() {
    if (ok()) win::CloseHandle(file_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  bool ok() const { return file_ != win::INVALID_HANDLE_VALUE; }
  bool Write(const void* bytes, win::DWORD size) {
    win::DWORD written = 0;
    return win::WriteFile(file_, bytes, size, &written, nullptr) && written == size;
  }

 private:
  win::HANDLE file_;
};

class Writer {
 public:
  explicit Writer(std::uint8_t* at) : at_(at) {}
  void Word(std::uint32_t w) { Bytes(&w, 4); }
  void Bytes(const void* bytes, std::size_t n) {
    std::memcpy(at_, bytes, n);
    at_ += n;
  }
  void Zeros(std::size_t n) {
    std::memset(at_, 0, n);
    at_ += n;
  }
  std::uint8_t* at() const { return at_; }

 private:
  std::uint8_t* at_;
};

bool IsRead(std::int32_t code) { return code != 0 && code != 20 && code != 21 && code != 22; }

}  // namespace

std::int32_t DumpLogs() {
  {
    Output out(u"\\LzrLog.dat");
    if (!out.ok()) return lzr::kFileNotAvailable;
    for (std::uint32_t i = 0; i < kHardwareLogEntries; ++i) {
      std::array<win::DWORD, 8> entry{};
      LSCHwReadLog(i, entry.data());
      if (!out.Write(entry.data(), sizeof entry)) return lzr::kFileNotAvailable;
    }
  }
  Output out(u"\\DecodeLog.dat");
  if (!out.ok()) return lzr::kFileNotAvailable;
  Driver& d = D();
  for (std::uint32_t i = 0; i < kDecoderLogEntries; ++i) {
    std::array<std::uint32_t, 4> entry{};
    {
      kiv::MutexLock guard(d.settingsLock);
      Decode_GetLogData(i, &entry[0], &entry[1], &entry[2], &entry[3]);
    }
    if (!out.Write(entry.data(), sizeof entry)) return lzr::kFileNotAvailable;
  }
  return lzr::kOk;
}

std::uint32_t CaptureRecordLimit(std::uint32_t form) {
  return form == 0 ? kFormZeroFixed + 4 * kMaxWidths : kFormOneFixed + 2 * kMaxWidths + lzr::kDataCapacity;
}

void ScanTestCapture(std::uint32_t scans, std::uint8_t* out) {
  Driver& d = D();
  const std::uint32_t form = d.scanTestForm;
  Log(form == 0 ? 45 : 47, scans);
  win::DWORD marginMarks = 0;
  LSCHwGetMarginCheck(&marginMarks);
  LSCHwLaserOn();
  Writer w(out + 4);
  std::array<std::uint32_t, kMaxWidths> widths;  // the caller's thread: not the scanning thread's buffer
  for (std::uint32_t n = 0; n < scans; ++n) {
    widths.fill(0);
    win::DWORD factor = 0, count = 0, timing = 0, barRecognition = 0;
    win::BYTE gain = 0;
    LSCHwGetIntFact(&factor);
    LSCHwGetPulseCount(&count);
    count = std::min<win::DWORD>(count, kMaxWidths);
    LSCHwGetTimingCount(&timing);
    LSCHwGetBarData(widths.data());
    LSCHwGetBarRecInfo(&barRecognition);
    LSCHwGetGainControlStatus(&gain);
    std::uint8_t data[lzr::kDataCapacity] = {};
    std::uint16_t length = 0;
    std::int32_t code = 0;
    std::uint32_t decodeMs = 0;
    if (factor == 1 || factor == 2) {
      kiv::MutexLock guard(d.settingsLock);
      const std::uint64_t begin = kiv::clock::NowMs();
      const auto request = marginMarks != 0 ? &Decode_ReqHwMgnChk : &Decode_Req;
      code = request(widths.data(), widths.data() + count, data, &length, d.margins.noiseFilter,
                     d.margins.marginCount, d.margins.filterWidth);
      decodeMs = static_cast<std::uint32_t>(kiv::clock::NowMs() - begin);
    }
    length = std::min<std::uint16_t>(length, lzr::kDataCapacity);
    if (form == 0) {
      for (std::uint32_t v : {static_cast<std::uint32_t>(code), factor, timing, decodeMs}) w.Word(v);
      if (IsRead(code)) w.Bytes(data, sizeof data);
      else w.Zeros(sizeof data);
      w.Word(count);
      w.Bytes(widths.data(), 4 * count);
    } else {
      for (std::uint32_t v : {factor, count, 2u}) w.Word(v);
      for (std::uint32_t e = 0; e < count; ++e) {
        const std::uint16_t narrow = static_cast<std::uint16_t>(widths[e]);
        w.Bytes(&narrow, 2);
      }
      if (count % 2 != 0) w.Zeros(2);
      for (std::uint32_t v : {timing, barRecognition, static_cast<std::uint32_t>(gain), decodeMs,
                              static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(length)})
        w.Word(v);
      w.Bytes(data, length);
      w.Zeros((4 - length % 4) % 4);
      w.Word(0);
    }
  }
  LSCHwLaserOff();
  const std::uint32_t total = static_cast<std::uint32_t>(w.at() - (out + 4));
  std::memcpy(out, &total, 4);
  Log(form == 0 ? 46 : 48, total);
}

}  // namespace kiv::lzrmw
