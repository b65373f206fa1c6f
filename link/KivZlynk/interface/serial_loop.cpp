// The RS-232C connection loop: one COM port, one terminal at a time on library port 1. A pass
// opens the port, waits for the application's open and for a terminal (DSR), runs its session
// and keeps the port open for the next one after a normal end; start, open, listen and accept
// failures are reported on port 1 and the loop goes on, until the stop worker ends it.
#include "kivzlynk/link_errors.h"
#include "kivzlynk/zly_constants.h"
#include "library.h"
#include "platform/clock/clock.h"
#include "serial_transport.h"

namespace kiv::zly {
namespace {

constexpr int kSerialPort = 1;


void Report(Library& lib, int code) {
  PortState& state = lib.Port(kSerialPort).state;
  {
    kiv::MutexLock lock(state.recordsMutex);
    state.error.command = ZLY_CMD_NON;
  }
  Session(lib.settings, state).ReportError(code);
}

// Waits on the opened port for the application's open and a terminal: 1 attached, 0 the pass
// ends (abort or stop), negative a listen failure.
int AwaitTerminal(Library& lib, ComPort& port) {
  PortState& state = lib.Port(kSerialPort).state;
  while (!lib.serialStop.load()) {
    if (state.abort.load()) return 0;
    if (!state.openRequested.load()) {
      PauseUnlessStopped(lib, 1000);
      continue;
    }
    const int listened = port.Listen();
    if (listened != 0) return listened;
    PauseUnlessStopped(lib, 1000);
  }
  return 0;
}

// One pass, or one round of it when a session's end opens the port again within the pass;
// its result is not used by the thread. Sessions of one pass count up from 0 (the terminal
// sees the number in the identification): sessionNumber goes on from round to round.
void SerialPass(Library& lib, bool& openFailedBefore, bool& openReported, std::uint16_t& sessionNumber) {
  PortState& state = lib.Port(kSerialPort).state;
  ComPort port(&lib.serialStop);
  if (port.Init(lib.rs232c) != 0) {
    sessionNumber = 0;
    Report(lib, kStartupError);
    state.command.Clear();
    state.abort = false;
    PauseUnlessStopped(lib, 1000);
    return;
  }
  const int listening = port.Open();
  if (listening <= 0) {
    sessionNumber = 0;
    // Reported on the second failing pass, once in the library's life.
    if (openFailedBefore && !openReported) {
      Report(lib, kOpenError);
      openReported = true;
    }
    openFailedBefore = true;
    state.command.Clear();
    state.abort = false;
    PauseUnlessStopped(lib, 1000);
    return;
  }
  bool passEnds = true;
  while (!lib.serialStop.load()) {
    const int attached = AwaitTerminal(lib, port);
    if (attached < 0) Report(lib, kListenError);
    if (attached != 1) break;
    const int entry = port.Accept();
    if (entry <= 0) {
      Report(lib, kAcceptError);
      break;
    }
    auto session = BindConnection(lib, kSerialPort, kKindSerial, "Connected ! (RS232C I/F)\r\n", -1);
    SerialTransport transport(port);
    session->SetSessionNumber(sessionNumber);
    const int result = RunSession(lib, kSerialPort, kKindSerial, *session, transport);
    sessionNumber = session->SessionNumber();
    port.Disconnect(entry, result == kEndIndicationFromHt ? 0 : 1);
    TearDownConnection(lib, kSerialPort, std::move(session));
    // A normal end keeps the port open for the next terminal; another end opens it again
    // within the pass, unless the port was stopped or the command timed out.
    if (result != kNormalEnding && result != kPcSendsEndIndication) {
      passEnds = result == kBreakKeyInterrupt || result == kCommandTimeoutError;
      break;
    }
  }
  if (passEnds) sessionNumber = 0;
  port.Disconnect(listening, 0);
  port.Cleanup();
  state.command.Clear();
  state.abort = false;
}

}  // namespace

void SerialLoop(Library& lib) {
  bool openFailedBefore = false;
  bool openReported = false;
  std::uint16_t sessionNumber = 0;
  while (!lib.serialStop.load()) SerialPass(lib, openFailedBefore, openReported, sessionNumber);
}

}  // namespace kiv::zly
