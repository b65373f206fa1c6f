// The USB connection loop as far as this build offers USB: the device-setup stand-ins that name
// a terminal's USB serial device are not there yet, so the device path is never found and the
// loop waits as for a PC whose cradle holds no terminal: a pass a second, open failures
// reported after about ConnectTimeout seconds (never with 0), until the stop worker ends it.
#include "kivzlynk/link_errors.h"
#include "kivzlynk/zly_constants.h"
#include "library.h"
#include "platform/clock/clock.h"

namespace kiv::zly {
namespace {

constexpr int kUsbPort = 1;

// The terminal's USB device: the path the device-setup interface gives for the interface class
// (not offered by this build).
bool OpenUsbDevice() { return false; }

}  // namespace

void UsbLoop(Library& lib) {
  PortState& state = lib.Port(kUsbPort).state;
  // ConnectTimeout / 5, rounded up: the failure count at which the open error is reported.
  const std::uint32_t limit = (lib.usbConnectTimeout + 4) / 5;
  std::uint32_t failures = 0;
  std::uint32_t passes = 0;
  bool reported = false;
  while (!lib.serialStop.load()) {
    if (!OpenUsbDevice()) {
      if (limit != 0 && failures == limit) {
        failures = 0;
        if (!reported) {
          {
            std::lock_guard lock(state.recordsMutex);
            state.error.command = ZLY_CMD_NON;
          }
          Session(lib.settings, state).ReportError(kOpenError);
          reported = true;
        }
      }
      // A ZLYClose of the port drops what was queued for it.
      if (state.abort.load()) state.command.Clear();
      state.abort = false;
      PauseUnlessStopped(lib, 1000);
      if (limit != 0 && ++passes % 5 == 0) ++failures;
    }
  }
}

}  // namespace kiv::zly
