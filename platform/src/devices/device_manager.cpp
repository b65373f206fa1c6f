#include "platform/devices/device_manager.h"

#include <memory>

#include "devices/device_client.h"
#include "devices/driver_registry.h"
#include "devices/loaded_driver.h"
#include "devices/serial_port.h"
#include "platform/base/lasterror.h"
#include "platform/files/stream.h"

namespace kiv::devices {
namespace {

// A handle to a driver loaded in this process.
class LocalDevice : public Device {
 public:
  explicit LocalDevice(std::unique_ptr<DriverOpen> open) : open_(std::move(open)) {}

  win::BOOL IoControl(win::DWORD code, const void* in, win::DWORD inSize, void* out, win::DWORD outSize,
                      win::DWORD* returned, std::span<const CallerRegion> regions) override {
    return open_->driver().IoControl(open_->context(), code, const_cast<void*>(in), inSize, out, outSize, returned,
                                     regions);
  }
  win::BOOL Read(void* buffer, win::DWORD size, win::DWORD* done) override {
    return open_->driver().Read(open_->context(), buffer, size, done);
  }
  win::BOOL Write(const void* buffer, win::DWORD size, win::DWORD* done) override {
    return open_->driver().Write(open_->context(), buffer, size, done);
  }

 private:
  std::unique_ptr<DriverOpen> open_;
};

win::HANDLE Fail(win::DWORD error) {
  win::SetLastError(error);
  return win::INVALID_HANDLE_VALUE;
}

win::HANDLE OpenDevice(std::u16string_view device, win::DWORD access, win::DWORD share) {
  if (const auto entry = FindDriver(device)) {
    if (entry->machineWide) return OpenRemote(*entry, access, share);
    win::DWORD error = win::ERROR_SUCCESS;
    auto open = OpenLoaded(*entry, access, share, &error);
    if (!open) return Fail(error);
    win::SetLastError(win::ERROR_SUCCESS);
    return kiv::handles::Insert(std::make_shared<LocalDevice>(std::move(open)));
  }
  return OpenSerialPort(device, access, share);
}

[[maybe_unused]] const bool g_opener = (kiv::files::SetDeviceOpener(&OpenDevice), true);

}  // namespace

void NotifyPower(bool up) { NotifyLoadedPower(up); }

void UnloadDrivers() { UnloadLoaded(); }

bool StopDeviceProcess() { return StopRemote(); }

}  // namespace kiv::devices
