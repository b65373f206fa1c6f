// Initialisation, the single-instance mutex, tuning from the registry, and the dispatch of
// open, close, send and receive to the transport in use.
#include <array>
#include <utility>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/named/mutexes.h"
#include "platform/registry/registry.h"
#include "termsys/termsys.h"
#include "trace.h"
#include "transport_state.h"
#include "transports.h"

namespace prnlib {
namespace {

constexpr char16_t kMutexName[] = u"Mobile Printer Library Mutex";
constexpr char16_t kTuningKey[] = u"SOFTWARE\\NELVO\\PRNLIB";

// Overwrites only the fields whose registry value is present; a missing key or value leaves the
// default from Tuning, such as 10 for dwRetryIR. A new setting needs a field, a row here and a
// larger array count: a count above the number of rows would add null names and null member
// pointers.
void ReadTuning(Tuning& tuning) {
  const std::array<std::pair<const char16_t*, win::DWORD Tuning::*>, 14> values{{
      {u"dwRetryIR", &Tuning::retryIR},           {u"dwRetryBT", &Tuning::retryBT},
      {u"dwRetryWLAN", &Tuning::retryWLAN},       {u"dwInqNum", &Tuning::inqNum},
      {u"dwPackSizeIR", &Tuning::packSizeIR},     {u"dwPackSizeBT", &Tuning::packSizeBT},
      {u"dwPackSizeWLAN", &Tuning::packSizeWLAN}, {u"dwIntervalIR", &Tuning::intervalIR},
      {u"dwIntervalBT", &Tuning::intervalBT},     {u"dwIntervalWLAN", &Tuning::intervalWLAN},
      {u"dwWaitCloseBT", &Tuning::waitCloseBT},   {u"dwWaitDeinitBT", &Tuning::waitDeinitBT},
      {u"dwSerialTimeoutBT", &Tuning::serialTimeoutBT}, {u"dwSaveLog", &Tuning::saveLog},
  }};
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kTuningKey, 0, win::KEY_READ, &key) != 0) return;
  for (const auto& [name, member] : values) {
    win::DWORD value = 0, type = 0, size = sizeof value;
    // A value of another type or size is passed over, so a string stored under one of these names
    // cannot end up as a number.
    if (win::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size) == 0 &&
        type == win::REG_DWORD && size == sizeof value)
      tuning.*member = value;
  }
  win::RegCloseKey(key);
}

void TraceTuning(const Tuning& t) {
  trace::Write(trace::kInit, 9, t.saveLog, t.retryIR, t.retryBT, t.retryWLAN, t.inqNum);
  trace::Write(trace::kInit, 10, t.serialTimeoutBT, t.packSizeIR, t.packSizeBT, t.packSizeWLAN, t.intervalIR);
  trace::Write(trace::kInit, 11, 0, t.intervalBT, t.intervalWLAN, t.waitCloseBT, t.waitDeinitBT);
}

// Starts WLAN power (or card detection on the models whose WLAN is a card); 1 on success.
bool StartWlan(bool start) {
  win::DWORD model = 0;
  if (SysGetModelName(&model, nullptr, nullptr, 0) != 1) return false;
  // These models take the card detection calls, the others the WLAN power calls; start and stop
  // must choose alike, or a stop would not undo its start.
  const bool card = model == 2 || model == 4 || model == 8;
  if (start) return (card ? SysEnableCardDetect(0) : SysEnableWLAN()) == 1;
  card ? SysDisableCardDetect(0) : SysDisableWLAN();
  // The results of the stop calls are not looked at: ending succeeds once the model is known.
  return true;
}

// IrDA has nothing to end here, as PRNInit starts nothing for it.
void EndTransport(State& state, int transport) {
  if (transport == kPrnWLAN) StartWlan(false);
  else if (transport == kPrnBluetooth) BluetoothEnd(state);
}

// Gives up ownership and then the handle. Zeroing the field makes a second call do nothing.
void ReleaseMutex(State& state) {
  if (state.mutex == 0) return;
  win::ReleaseMutex(state.mutex);
  win::CloseHandle(state.mutex);
  state.mutex = 0;
}

}  // namespace

State& Current() {
  static State state;
  return state;
}

// Looks at all three handles whatever the transport in use; each has its own empty value, and the
// Bluetooth port's is INVALID_HANDLE_VALUE, not 0.
bool IsOpen(const State& state) {
  return static_cast<bool>(state.wlanSocket) || static_cast<bool>(state.irdaSocket) ||
         state.bluetoothPort != win::INVALID_HANDLE_VALUE;
}

}  // namespace prnlib

using namespace prnlib;

extern "C" {

// Goes through tuning, mutex, argument check and transport start in that order, and sets
// state.transport only when all have succeeded. Each failure after the mutex is taken releases it
// again, so a later init can try afresh.
int PRNInit(int transport, int family) {
  State& state = Current();
  // The log setting is the first tuning value looked at, so the init that enables it is traced.
  Tuning tuning;
  ReadTuning(tuning);
  // The ring must exist before the first Write, which drops its record otherwise.
  if (tuning.saveLog != 0) trace::Enable();
  trace::Write(trace::kInit, 1, static_cast<win::DWORD>(state.transport), static_cast<win::DWORD>(transport),
               static_cast<win::DWORD>(family));
  // An initialised library must go through PRNDeinit before it can change transport.
  if (state.transport != 0) return kPrnFailed;
  const win::HANDLE mutex = win::CreateMutex(nullptr, 1, kMutexName);
  if (mutex == 0) return kPrnFailed;
  // CreateMutex also gives a valid handle when the name exists already, so only the last error
  // tells the two cases apart. It has to be read before another call can change it.
  if (win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
    trace::Write(trace::kInit, 2, 0, win::ERROR_ALREADY_EXISTS);
    win::CloseHandle(mutex);
    return kPrnFailed;
  }
  // Kept in the state from here on, so that ReleaseMutex can undo it on the failure paths below.
  state.mutex = mutex;
  if (transport < kPrnIrDA || transport > kPrnWLAN || (family != 1 && family != 2)) {
    trace::Write(trace::kInit, 3, 0, static_cast<win::DWORD>(kPrnInvalid));
    ReleaseMutex(state);
    return kPrnInvalid;
  }
  // The Bluetooth start pauses by the tuning of this init.
  state.tuning = tuning;
  bool started = true;
  if (transport == kPrnWLAN) started = StartWlan(true);
  else if (transport == kPrnBluetooth) started = BluetoothStart(state);
  if (!started) {
    trace::Write(trace::kInit, 4, static_cast<win::DWORD>(transport), static_cast<win::DWORD>(kPrnFailed));
    if (transport == kPrnWLAN) StartWlan(false);  // a failed Bluetooth start has ended its stack already
    ReleaseMutex(state);
    return kPrnFailed;
  }
  TraceTuning(tuning);
  // A non-zero transport is what marks the library as initialised: from here the settings calls
  // are refused and PRNOpen is allowed.
  state.transport = transport;
  state.family = family;
  // The flag lives in the static State, so its address stays valid while the watch thread runs.
  state.powerWatch.Start(&state.resumed);
  trace::Write(trace::kInit, 12, static_cast<win::DWORD>(transport), kPrnOk);
  return kPrnOk;
}

// Undoes PRNInit and may be called when nothing is initialised. With endTransport 0 the connection
// is closed, but WLAN power, card detection or the Bluetooth stack is left as it is.
int PRNDeinit(int endTransport) {
  State& state = Current();
  trace::Write(trace::kDeinit, 1, static_cast<win::DWORD>(state.transport), static_cast<win::DWORD>(endTransport));
  if (state.transport == 0) return kPrnOk;
  // Must come before the transport is zeroed, since PRNClose picks the handle to close by it. Its
  // kPrnNotOpen result is of no concern here.
  PRNClose();
  if (endTransport != 0) EndTransport(state, state.transport);
  state.powerWatch.Stop();
  state.transport = 0;
  state.family = 0;
  // Last of the state to go, so another process cannot initialise while this one is still closing
  // down.
  ReleaseMutex(state);
  trace::Write(trace::kDeinit, 2, 0, kPrnOk);
  return kPrnOk;
}

int PRNOpen() {
  State& state = Current();
  trace::Write(trace::kOpen, 1, static_cast<win::DWORD>(state.transport));
  if (state.transport == 0) return kPrnNotInitialised;
  // Cleared before the connection is made, not after, so a resume that comes during the open is
  // kept and ends the next socket transfer with kPrnResumed.
  state.resumed = false;
  const int result = state.transport == kPrnWLAN        ? WlanOpen(state)
                     : state.transport == kPrnBluetooth ? BluetoothOpen(state)
                                                        : IrdaOpen(state);
  trace::Write(trace::kOpen, 2, static_cast<win::DWORD>(state.transport), static_cast<win::DWORD>(result));
  return result;
}

// Leaves the library initialised, so PRNOpen can follow without another PRNInit.
int PRNClose() {
  State& state = Current();
  trace::Write(trace::kClose, 1, static_cast<win::DWORD>(state.transport));
  if (state.transport == 0 || !IsOpen(state)) return kPrnNotOpen;
  if (state.transport == kPrnWLAN) WlanClose(state);
  else if (state.transport == kPrnBluetooth) BluetoothClose(state);
  else IrdaClose(state);
  trace::Write(trace::kClose, 2, static_cast<win::DWORD>(state.transport), kPrnOk);
  return kPrnOk;
}

// Checks the arguments, then the connection, then hands over to the transport. The count behind
// sent is zeroed once the pointers are known to be good, so a kPrnNotOpen result comes with 0
// bytes; after kPrnFailed for bad arguments it is untouched.
int PRNSend(const win::BYTE* bytes, int count, int* sent) {
  State& state = Current();
  trace::Write(trace::kSend, 1, static_cast<win::DWORD>(state.transport), static_cast<win::DWORD>(count));
  if (bytes == nullptr || sent == nullptr || count < 0) return kPrnFailed;
  *sent = 0;
  if (state.transport == 0 || !IsOpen(state)) return kPrnNotOpen;
  // Sent may be above zero with a failure result too: the socket transports report the bytes that
  // went out before the error, so a caller can tell where to go on.
  const int result = state.transport == kPrnBluetooth ? BluetoothSend(state, bytes, count, sent)
                     : state.transport == kPrnIrDA      ? IrdaSend(state, bytes, count, sent)
                                                        : WlanSend(state, bytes, count, sent);
  trace::Write(trace::kSend, 2, static_cast<win::DWORD>(state.transport), static_cast<win::DWORD>(result),
               static_cast<win::DWORD>(*sent));
  return result;
}

// Follows the same order of checks as PRNSend. On the socket transports it tries to fill the whole
// buffer, so kPrnTimeout can come with part of the data in place and its length in received.
int PRNReceive(win::BYTE* buffer, int count, int* received) {
  State& state = Current();
  trace::Write(trace::kReceive, 1, static_cast<win::DWORD>(state.transport), static_cast<win::DWORD>(count));
  if (buffer == nullptr || received == nullptr || count < 0) return kPrnFailed;
  *received = 0;
  if (state.transport == 0 || !IsOpen(state)) return kPrnNotOpen;
  const int result = state.transport == kPrnBluetooth ? BluetoothReceive(state, buffer, count, received)
                     : state.transport == kPrnIrDA      ? IrdaReceive(state, buffer, count, received)
                                                        : WlanReceive(state, buffer, count, received);
  trace::Write(trace::kReceive, 2, static_cast<win::DWORD>(state.transport), static_cast<win::DWORD>(result),
               static_cast<win::DWORD>(*received));
  return result;
}

}  // extern "C"
