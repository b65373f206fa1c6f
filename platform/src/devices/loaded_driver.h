// A stream driver loaded into this process: its library, entry points and device context, and
// the table of the process's loaded drivers (one load per driver key).
#pragma once

#include <memory>
#include <span>
#include <string>

#include "devices/driver_registry.h"
#include "platform/devices/device.h"
#include "platform/devices/stream_driver.h"

namespace kiv::devices {

class LoadedDriver {
 public:
  // The process's loaded driver of the entry, loaded and initialised at its first use; null
  // with *error set when the library or an entry point is missing or Init fails.
  static std::shared_ptr<LoadedDriver> Acquire(const DriverEntry& entry, win::DWORD* error);

  ~LoadedDriver();  // Deinit, then the library is freed
  LoadedDriver(const LoadedDriver&) = delete;
  LoadedDriver& operator=(const LoadedDriver&) = delete;

  DriverContext Open(win::DWORD access, win::DWORD share);
  void Close(DriverContext open);
  // Win32-shaped: FALSE with the last error set on failure.
  win::BOOL Read(DriverContext open, void* buffer, win::DWORD size, win::DWORD* done);
  win::BOOL Write(DriverContext open, const void* buffer, win::DWORD size, win::DWORD* done);
  // mapped (if not empty, one per region) tells which regions the driver mapped.
  win::BOOL IoControl(DriverContext open, win::DWORD code, void* in, win::DWORD inSize, void* out,
                      win::DWORD outSize, win::DWORD* returned, std::span<const CallerRegion> regions,
                      std::span<bool> mapped = {});
  void Power(bool up);

 private:
  LoadedDriver() = default;
  struct Entries {
    InitEntry init = nullptr;
    DeinitEntry deinit = nullptr;
    OpenEntry open = nullptr;
    CloseEntry close = nullptr;
    ReadEntry read = nullptr;
    WriteEntry write = nullptr;
    IOControlEntry ioControl = nullptr;
    PowerEntry powerUp = nullptr;
    PowerEntry powerDown = nullptr;
  };
  win::HMODULE module_ = 0;
  Entries entries_;
  DriverContext device_ = 0;
};

// One open of a loaded driver, closed with the object.
class DriverOpen {
 public:
  DriverOpen(std::shared_ptr<LoadedDriver> driver, DriverContext context)
      : driver_(std::move(driver)), context_(context) {}
  ~DriverOpen() { driver_->Close(context_); }
  DriverOpen(const DriverOpen&) = delete;
  DriverOpen& operator=(const DriverOpen&) = delete;

  LoadedDriver& driver() const { return *driver_; }
  DriverContext context() const { return context_; }

 private:
  std::shared_ptr<LoadedDriver> driver_;
  DriverContext context_;
};

// Opens the entry's driver in this process; null with *error set on failure.
std::unique_ptr<DriverOpen> OpenLoaded(const DriverEntry& entry, win::DWORD access, win::DWORD share,
                                       win::DWORD* error);

void NotifyLoadedPower(bool up);
void UnloadLoaded();

}  // namespace kiv::devices
