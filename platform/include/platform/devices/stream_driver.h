// What a stream driver exports and what the device manager gives it.
//
// A driver is a library registered under HKEY_LOCAL_MACHINE Drivers\BuiltIn\<key>:
//   Prefix       REG_SZ     three letters: the driver is opened as "<Prefix><Index>:"
//   Index        REG_DWORD  0 to 9, default 1
//   Dll          REG_SZ     the library (a bare name lies in the program folder)
//   MachineWide  REG_DWORD  non-zero: the driver lives in the machine's one device process, so
//                           every program of the machine shares its state; otherwise it is
//                           loaded into each process that opens it
// It is loaded and initialised at its first CreateFile (in-process: once per process; machine-
// wide: once per machine) and stays loaded while the process (or the device process) lives.
//
// Entry points, exported as "<Prefix>_Init" and so on: Init, Deinit, Open and Close are
// required, the others optional (a missing one fails its call with ERROR_INVALID_FUNCTION or,
// for the power calls, is skipped).
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/types.h"
#include "platform/devices/device.h"

namespace kiv::devices {

// A device context (from Init) or an open context (from Open); 0 is failure.
using DriverContext = std::uintptr_t;

// registryKey: the driver's key below HKEY_LOCAL_MACHINE ("Drivers\BuiltIn\RWD").
using InitEntry = DriverContext (*)(win::LPCWSTR registryKey, const void* busContext);
using DeinitEntry = win::BOOL (*)(DriverContext device);
using OpenEntry = DriverContext (*)(DriverContext device, win::DWORD access, win::DWORD share);
using CloseEntry = win::BOOL (*)(DriverContext open);
// The bytes moved, or 0xFFFFFFFF for failure.
using ReadEntry = win::DWORD (*)(DriverContext open, void* buffer, win::DWORD size);
using WriteEntry = win::DWORD (*)(DriverContext open, const void* buffer, win::DWORD size);
using SeekEntry = win::DWORD (*)(DriverContext open, win::LONG amount, win::DWORD type);
using IOControlEntry = win::BOOL (*)(DriverContext open, win::DWORD code, win::BYTE* in, win::DWORD inSize,
                                      win::BYTE* out, win::DWORD outSize, win::DWORD* returned);
using PowerEntry = void (*)(DriverContext device);

// During the driver's IOControl call, on the thread that runs it: the caller's memory that an
// input word names (see device.h), when that region holds at least `size` bytes; else null.
// A driver in the device process gets a copy that lives until IOControl returns.
void* MapCallerPtr(win::DWORD word, win::DWORD size);
// The size of the region a word names; 0 when it names none.
win::DWORD CallerPtrSize(win::DWORD word);

// While it lives, MapCallerPtr on this thread answers from `regions`; mapped[i] (if given, one
// per region) is set when the driver maps region i. The device manager sets it around each
// IOControl call; tests and fuzzers of a driver's request decoding set it themselves.
class ScopedCallerRegions {
 public:
  ScopedCallerRegions(std::span<const CallerRegion> regions, std::span<bool> mapped = {});
  ~ScopedCallerRegions();
  ScopedCallerRegions(const ScopedCallerRegions&) = delete;
  ScopedCallerRegions& operator=(const ScopedCallerRegions&) = delete;

 private:
  std::span<const CallerRegion> previousRegions_;
  std::span<bool> previousMapped_;
};

}  // namespace kiv::devices
