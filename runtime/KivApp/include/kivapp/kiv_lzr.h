// Laser reads: CKivLZR sets the laser reader library (LzrReadLib, bound by name) up to notify
// a window with message 0x930, opens it with a code mask, and on each notification copies the
// waiting reads (at most nine) into text slots with their symbology codes, keeping the raw
// bytes of the first read for piece conversion.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/types.h"

namespace kiv::app {

class ReaderLibrary;

// The laser reader library's functions the runtime calls; null when not bound.
struct LzrFunctions {
  std::int32_t (*SetScanningNotification)(win::DWORD mode, win::HWND window) = nullptr;
  std::int32_t (*SetBuffType)(win::DWORD type) = nullptr;
  std::int32_t (*SetScanningType)(win::DWORD type) = nullptr;
  std::int32_t (*SetMultiStepReading)(win::DWORD on) = nullptr;
  std::int32_t (*SetScanningCounter)(win::DWORD counter) = nullptr;
  std::int32_t (*SetScanningKey)(win::DWORD keys) = nullptr;
  std::int32_t (*SetScanningCode)(win::DWORD mask) = nullptr;
  std::int32_t (*Open)(win::HWND window, win::DWORD codes) = nullptr;
  std::int32_t (*Close)() = nullptr;
  std::int32_t (*GetStatus)(win::DWORD* bytes, win::BYTE* count) = nullptr;
  std::int32_t (*Gets)(win::BYTE* data, std::int32_t* code, win::BYTE* length) = nullptr;
  std::int32_t (*ClearBuff)() = nullptr;
  std::int32_t (*LoadConfigFile)() = nullptr;
  std::int32_t (*SetDefaultSymbology)() = nullptr;
};

// The functions of "LzrReadLib.dll", bound from the loaded library.
LzrFunctions BindLzrFunctions(const ReaderLibrary& library);

// A library result when the function is not bound.
inline constexpr std::int32_t kNotAvailable = -6;

class CKivLZR {
 public:
  static constexpr int kSlots = 9;
  static constexpr std::size_t kRawBytes = 128;

  // Binds LzrReadLib.dll.
  CKivLZR();
  // Calls the given functions instead (tests).
  explicit CKivLZR(const LzrFunctions& functions);
  virtual ~CKivLZR();
  CKivLZR(const CKivLZR&) = delete;
  CKivLZR& operator=(const CKivLZR&) = delete;

  // 0 when the library is set up to notify the window, 1 when a setting was refused.
  std::uint32_t Setting(win::HWND window);
  // Sets the code mask when it is not 0, then opens; the library's result.
  std::uint32_t Open(std::uint32_t codeMask);
  std::uint32_t Close();
  void ClearBuf();
  // The number of reads taken (0 when the status is not 1).
  int OnScan(win::UINT status, long lParam);
  // Slots outside 0..8 read as empty.
  const char16_t* GetText(int index) const;
  std::uint32_t GetType(int index) const;
  std::u16string GetTypeString(int index) const;
  // "L" left, "R" right, "C" centre trigger (upper case, anywhere in the text).
  void SetTriggerKey(const char16_t* letters);

  bool IsOpen() const { return open_ != 0; }
  const std::uint8_t* RawBytes() const { return raw_.data(); }
  std::uint16_t RawLength() const { return rawLength_; }

 private:
  std::int32_t Call(std::int32_t (*f)()) const { return f != nullptr ? f() : kNotAvailable; }

  std::array<std::uint32_t, kSlots> codes_{};
  std::array<std::u16string, kSlots> texts_;
  long open_ = 0;
  std::array<std::uint8_t, kRawBytes> raw_{};
  std::uint16_t rawLength_ = 0;
  std::unique_ptr<ReaderLibrary> library_;
  LzrFunctions f_;
};

}  // namespace kiv::app
