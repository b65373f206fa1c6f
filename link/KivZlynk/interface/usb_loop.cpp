// The USB connection loop: the terminal's USB serial device, one terminal at a time on library
// port 1 (2 when every interface runs). A pass opens the device, waits for the application's
// open and for a terminal's request (its opening bytes in the input queue), runs the session and
// waits again on the same port after a normal end of a script run; a one-line command or any
// failure ends the pass, so the next pass opens the device again. Open failures are reported
// about ConnectTimeout seconds after the device first failed to open (never with 0).
#include "kivzlynk/link_errors.h"
#include "kivzlynk/zly_constants.h"
#include "library.h"
#include "platform/clock/clock.h"
#include "usb_transport.h"

namespace kiv::zly {
namespace {


struct UsbLoopState {
  std::uint32_t failures = 0;
  std::uint32_t passes = 0;
  bool reported = false;
  // Sessions of one pass count up from 0 (the terminal sees the number in the identification);
  // a session that ends otherwise opens the device again within the same pass.
  std::uint16_t sessionNumber = 0;
};

void Report(Library& lib, int port, int code) {
  PortState& state = lib.Port(port).state;
  {
    kiv::MutexLock lock(state.recordsMutex);
    state.error.command = ZLY_CMD_NON;
  }
  Session(lib.settings, state).ReportError(code);
}

// A ZLYClose of the USB port drops what was queued for it.
void ClearAfterClose(Library& lib, PortState& state) {
  if (state.abort.load() && lib.usbClosed.load()) {
    state.command.Clear();
    lib.usbClosed = false;
  }
}

enum class Wait { Terminal, EndPass };

// Waits on the opened port for the application's open and a terminal's request.
Wait AwaitTerminal(Library& lib, int p, UsbPort& port) {
  PortState& state = lib.Port(p).state;
  while (!lib.serialStop.load()) {
    if (!state.openRequested.load()) {
      if (state.abort.load()) return Wait::EndPass;
      PauseUnlessStopped(lib, 1000);
      continue;
    }
    const int listened = port.Listen();
    if (listened < 0) {
      PauseUnlessStopped(lib, 1000);
      if (listened != kNotOffered) Report(lib, p, kListenError);
      ClearAfterClose(lib, state);
      state.abort = false;
      PauseUnlessStopped(lib, 1000);
      return Wait::EndPass;
    }
    if (state.abort.load()) {
      if (lib.usbClosed.exchange(false)) {
        // ZLYClose: the queued line goes, the port keeps waiting.
        state.command.Clear();
        state.abort = false;
        continue;
      }
      PauseUnlessStopped(lib, 1000);  // ZLYDeInit
      return Wait::EndPass;
    }
    if (listened == 1) return Wait::Terminal;
    PauseUnlessStopped(lib, 100);
  }
  return Wait::EndPass;
}

void UsbPass(Library& lib, int p, UsbLoopState& loop) {
  PortState& state = lib.Port(p).state;
  UsbPort port(lib.usbSettings, &lib.serialStop);
  const int listening = port.Open();
  if (listening <= 0) {
    loop.sessionNumber = 0;
    port.Cleanup();
    const std::uint32_t limit = (lib.usbConnectTimeout + 4) / 5;  // ConnectTimeout / 5, rounded up
    if (limit != 0 && loop.failures == limit) {
      loop.failures = 0;
      if (!loop.reported) {
        Report(lib, p, kOpenError);
        loop.reported = true;
      }
    }
    ClearAfterClose(lib, state);
    state.abort = false;
    PauseUnlessStopped(lib, 1000);
    if (limit != 0 && ++loop.passes % 5 == 0) ++loop.failures;
    return;
  }
  loop.failures = 0;
  bool passEnds = true;
  while (!lib.serialStop.load()) {
    if (AwaitTerminal(lib, p, port) != Wait::Terminal) break;
    const int entry = port.Accept();
    if (entry <= 0) {
      Report(lib, p, kAcceptError);
      PauseUnlessStopped(lib, 1000);
      break;
    }
    auto session = BindConnection(lib, p, kKindUsb, "Connected ! (USB I/F)\r\n", -1);
    UsbTransport transport(port);
    session->SetSessionNumber(loop.sessionNumber);
    const int result = RunSession(lib, p, kKindUsb, *session, transport);
    loop.sessionNumber = session->SessionNumber();
    if (lib.osClass > 4) PauseUnlessStopped(lib, 1000);
    port.Disconnect(entry, 0);
    const bool scriptRun = session->ScriptFlag();
    TearDownConnection(lib, p, std::move(session));
    state.command.Clear();
    // Only a script run that ended normally keeps the device open for the next terminal; any
    // other end of a script run opens it again in the same pass.
    if (result == kBreakKeyInterrupt || result == kCommandTimeoutError || !scriptRun) break;
    if (result != kNormalEnding) {
      passEnds = false;
      break;
    }
  }
  if (passEnds) loop.sessionNumber = 0;
  port.Disconnect(listening, 0);
  port.Cleanup();
  lib.usbClosed = false;
  state.abort = false;
}

}  // namespace

void UsbLoop(Library& lib, int port) {
  UsbLoopState loop;
  while (!lib.serialStop.load()) UsbPass(lib, port, loop);
}

}  // namespace kiv::zly
