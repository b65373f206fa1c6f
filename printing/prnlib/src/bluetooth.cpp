// Bluetooth: a serial port that the terminal's Bluetooth base library binds to the printer.
// Every wait of an open is bounded by the inquiry time-out, counted from the start of the open;
// retries pause for the interval, so a printer out of reach does not spin the terminal.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/devices/comm.h"
#include "platform/files/files.h"
#include "radiobase/radiobase.h"
#include "termsys/termsys.h"
#include "trace.h"
#include "transports.h"

namespace prnlib {
namespace {

constexpr std::uint32_t kStartOp = trace::kBluetoothBase + trace::kStart;
constexpr std::uint32_t kOpenOp = trace::kBluetoothBase + trace::kOpenLink;
constexpr std::uint32_t kSendOp = trace::kBluetoothBase + trace::kSendLink;
constexpr std::uint32_t kReceiveOp = trace::kBluetoothBase + trace::kReceiveLink;
// Only these bits of the ClearCommError result fail a transfer; others are ignored.
constexpr win::DWORD kLineErrors = 0x851F;
constexpr std::uint64_t kMsPerSecond = 1000;

// Models 1 and 2 talk to the printer through modem lines and report line errors.
bool HandshakeModel(const State& state) { return state.bluetoothModel == 1 || state.bluetoothModel == 2; }

// Records the failed step and hands the result back, so callers can trace and return in one
// statement. The step number tells the failing call apart, so each one within an operation needs
// its own.
int Failed(std::uint32_t operation, std::uint32_t step, win::DWORD error, int result = kPrnFailed) {
  trace::Write(operation, step, 0, error, static_cast<std::uint32_t>(result));
  return result;
}

// Other models pass without a query. ClearCommError also resets the reported errors, so each check
// covers what happened since the one before, and a failing query counts as a line error.
bool LineErrorFree(const State& state) {
  if (!HandshakeModel(state)) return true;
  win::DWORD errors = 0;
  win::COMSTAT status;
  return win::ClearCommError(state.bluetoothPort, &errors, &status) && (errors & kLineErrors) == 0;
}

// Pauses for the interval, never past the deadline; false when the deadline has come.
bool PauseBefore(std::uint64_t deadline, win::DWORD interval) {
  // With 300 ms left and an interval of 1000, the pause lasts 300 ms and the second look at the
  // clock then ends the retries.
  const std::uint64_t now = kiv::clock::NowMs();
  if (now >= deadline) return false;
  win::Sleep(static_cast<win::DWORD>(std::min<std::uint64_t>(interval, deadline - now)));
  return kiv::clock::NowMs() < deadline;
}

// Closes a port that an open leaves half set up.
class PortGuard {
 public:
  // Takes ownership of the port, so each early return of BluetoothOpen closes it. release() leaves
  // the invalid handle behind, which turns the destructor into a no-op once the open has
  // succeeded.
  explicit PortGuard(win::HANDLE port) : port_(port) {}
  ~PortGuard() {
    if (port_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(port_);
  }
  PortGuard(const PortGuard&) = delete;
  PortGuard& operator=(const PortGuard&) = delete;
  win::HANDLE release() { return std::exchange(port_, win::INVALID_HANDLE_VALUE); }

 private:
  win::HANDLE port_;
};

}  // namespace

bool BluetoothStart(State& state) {
  win::DWORD model = 0;
  // The comma discards the result of Failed and returns false; returning the -1 itself would
  // convert to true.
  if (SysGetModelName(&model, nullptr, nullptr, 0) != 1) return Failed(kStartOp, 2, 0), false;
  state.bluetoothModel = model;
  if (BTInitialize() == 0) return true;
  // The error is read before BTDeInitialize, which could replace it. The failed attempt is undone
  // before the single retry.
  Failed(kStartOp, 3, BTGetLastError());
  BTDeInitialize();
  win::Sleep(state.tuning.intervalBT);
  if (BTInitialize() == 0) return true;
  Failed(kStartOp, 4, BTGetLastError());
  BTDeInitialize();
  return false;
}

void BluetoothEnd(State& state) {
  BTDeInitialize();
  win::Sleep(state.tuning.waitDeinitBT);
}

int BluetoothOpen(State& state) {
  const PrnBluetoothSettings& settings = state.bluetooth;
  trace::Write(kOpenOp, 1, state.bluetoothModel, static_cast<std::uint32_t>(settings.inquiryTimeout));
  // A second open would overwrite the handle of the first and leak it, so it fails while a port is
  // held.
  if (state.bluetoothPort != win::INVALID_HANDLE_VALUE) return Failed(kOpenOp, 2, 0);
  // One deadline covers choosing the device, opening the port and waiting for the modem lines:
  // with a time-out of 10 s, 8 s spent on the first leave 2 s for the rest. It is looked at only
  // after a failed attempt, so each stage is tried at least once.
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(settings.inquiryTimeout * kMsPerSecond);

  BtLocalInfo local{};
  // The local settings are read first so that writing them back changes only authentication and
  // encryption.
  if (BTWaitForBtReady() != 0 || BTGetLocalInfo(&local) != 0) return Failed(kOpenOp, 3, BTGetLastError());
  local.authentication = static_cast<std::uint32_t>(settings.authentication);
  local.encryption = static_cast<std::uint32_t>(settings.encryption);
  if (BTSetLocalInfo(&local) != 0) return Failed(kOpenOp, 4, BTGetLastError());
  if (settings.usePassKey == 1 && BTSetPassKey(settings.passKey) != 0) return Failed(kOpenOp, 5, BTGetLastError());

  win::BYTE area[kBtDeviceAreaSize] = {};
  // Copies the whole array of 18 characters, 36 bytes, into an area that is otherwise zero.
  std::memcpy(area + kBtDeviceAddressOffset, settings.address, sizeof settings.address);
  const char16_t* service = HandshakeModel(state) ? nullptr : u"BTPORT_SERIAL";
  while (BTSelectDevice(area, service) != 0) {
    Failed(kOpenOp, 6, BTGetLastError());
    if (!PauseBefore(deadline, state.tuning.intervalBT)) return Failed(kOpenOp, 7, 0);
  }

  const char16_t* portName = state.bluetoothModel >= 1 && state.bluetoothModel <= 6 ? u"COM5:" : u"COM6:";
  win::HANDLE port = win::INVALID_HANDLE_VALUE;
  for (;;) {
    // Share mode 0 asks for exclusive use, so the open can fail while the port is held elsewhere;
    // it is retried until the deadline.
    port = win::CreateFile(portName, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, 0, 0);
    if (port != win::INVALID_HANDLE_VALUE) break;
    Failed(kOpenOp, 8, win::GetLastError());
    if (!PauseBefore(deadline, state.tuning.intervalBT)) return Failed(kOpenOp, 9, 0);
  }
  PortGuard owned(port);
  // Both multipliers are 0, so a read or write may take serialTimeoutBT whatever its length. This
  // brings control back to the transfer loops, which then look at the resume flag and, when
  // receiving, at the deadline.
  const win::COMMTIMEOUTS timeouts{win::MAXDWORD, 0, state.tuning.serialTimeoutBT, 0, state.tuning.serialTimeoutBT};
  if (!win::SetCommTimeouts(port, &timeouts)) return Failed(kOpenOp, 10, win::GetLastError());
  if (HandshakeModel(state)) {
    win::DCB dcb;
    if (!win::GetCommState(port, &dcb)) return Failed(kOpenOp, 11, win::GetLastError());
    // Takes DTR and RTS out of automatic control, so that RTS can be raised by hand below; DTR
    // stays off.
    dcb.fDtrControl = win::DTR_CONTROL_DISABLE;
    dcb.fRtsControl = win::RTS_CONTROL_DISABLE;
    if (!win::SetCommState(port, &dcb)) return Failed(kOpenOp, 12, win::GetLastError());
    win::EscapeCommFunction(port, win::SETRTS);
    const win::DWORD ready = win::MS_CTS_ON | win::MS_DSR_ON;
    // Both lines have to be on at the same time: CTS alone keeps the loop waiting, as does a
    // failed query. When the deadline comes, the guard closes the port.
    for (win::DWORD lines = 0; !win::GetCommModemStatus(port, &lines) || (lines & ready) != ready;)
      if (!PauseBefore(deadline, state.tuning.intervalBT)) return Failed(kOpenOp, 13, lines);
  }
  // The state receives the port only after every step has succeeded, so a failed open leaves it
  // unset and can be repeated.
  state.bluetoothPort = owned.release();
  trace::Write(kOpenOp, 14, 0, 0, kPrnOk);
  return kPrnOk;
}

void BluetoothClose(State& state) {
  win::CloseHandle(state.bluetoothPort);
  // Without this reset the next BluetoothOpen would refuse to start.
  state.bluetoothPort = win::INVALID_HANDLE_VALUE;
  win::Sleep(state.tuning.waitCloseBT);
}

int BluetoothSend(State& state, const win::BYTE* bytes, int count, int* sent) {
  // At least 1, since a size of 0 would ask for empty writes and the loop would never advance.
  // With a size of 512, 1200 bytes go out as 512, 512 and 176.
  const int piece = static_cast<int>(std::max<win::DWORD>(1, state.tuning.packSizeBT));
  int done = 0;
  while (done < count && !state.resumed) {
    win::DWORD written = 0;
    const bool ok = win::WriteFile(state.bluetoothPort, bytes + done, static_cast<win::DWORD>(std::min(piece, count - done)),
                                   &written, nullptr);
    // Counted before the check, so that the caller also learns of bytes written by a call that
    // failed.
    done += static_cast<int>(written);
    if (!ok || !LineErrorFree(state)) {
      *sent = done;
      return Failed(kSendOp, 2, win::GetLastError());
    }
  }
  *sent = done;
  // A resume during the last piece is reported even though all bytes were written; only a request
  // for no bytes ignores the flag.
  return count > 0 && state.resumed ? kPrnResumed : kPrnOk;
}

int BluetoothReceive(State& state, win::BYTE* buffer, int count, int* received) {
  const int piece = static_cast<int>(std::max<win::DWORD>(1, state.tuning.packSizeBT));
  // The whole receive is bounded, however the data trickles in.
  const std::uint64_t deadline =
      kiv::clock::DeadlineAfter(static_cast<std::uint64_t>(state.bluetooth.receiveTimeout) * kMsPerSecond);
  int done = 0;
  // Ends when the buffer is full, on a time-out, an error or a resume. A read that returns no
  // bytes is not an end; the loop simply asks again.
  while (done < count && !state.resumed) {
    // Checked only between reads, so a read begun just before the deadline can exceed it by its
    // own time-out.
    if (kiv::clock::NowMs() >= deadline) {
      *received = done;
      return Failed(kReceiveOp, 3, 0, kPrnTimeout);
    }
    win::DWORD read = 0;
    const bool ok = win::ReadFile(state.bluetoothPort, buffer + done, static_cast<win::DWORD>(std::min(piece, count - done)),
                                  &read, nullptr);
    // Each read continues behind the bytes already stored, and on failure or time-out the caller
    // still gets their count.
    done += static_cast<int>(read);
    if (!ok || !LineErrorFree(state)) {
      *received = done;
      return Failed(kReceiveOp, 2, win::GetLastError());
    }
  }
  *received = done;
  return count > 0 && state.resumed ? kPrnResumed : kPrnOk;
}

}  // namespace prnlib
