// Initialisation, the single-instance mutex, tuning from the registry, and the dispatch of
// open, close, send and receive to the transport in use.
#include <array>
#include <utility>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/named/mutexes.h"
#include "platform/registry/registry.h"
#include "termsys/termsys.h"
#include "transport_state.h"
#include "transports.h"

namespace prnlib {
namespace {

constexpr char16_t kMutexName[] = u"Mobile Printer Library Mutex";
constexpr char16_t kTuningKey[] = u"SOFTWARE\\NELVO\\PRNLIB";

void ReadTuning(Tuning& tuning) {
  const std::array<std::pair<const char16_t*, win::DWORD Tuning::*>, 13> values{{
      {u"dwRetryIR", &Tuning::retryIR},           {u"dwRetryBT", &Tuning::retryBT},
      {u"dwRetryWLAN", &Tuning::retryWLAN},       {u"dwInqNum", &Tuning::inqNum},
      {u"dwPackSizeIR", &Tuning::packSizeIR},     {u"dwPackSizeBT", &Tuning::packSizeBT},
      {u"dwPackSizeWLAN", &Tuning::packSizeWLAN}, {u"dwIntervalIR", &Tuning::intervalIR},
      {u"dwIntervalBT", &Tuning::intervalBT},     {u"dwIntervalWLAN", &Tuning::intervalWLAN},
      {u"dwWaitCloseBT", &Tuning::waitCloseBT},   {u"dwWaitDeinitBT", &Tuning::waitDeinitBT},
      {u"dwSerialTimeoutBT", &Tuning::serialTimeoutBT},
  }};
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kTuningKey, 0, win::KEY_READ, &key) != 0) return;
  for (const auto& [name, member] : values) {
    win::DWORD value = 0, type = 0, size = sizeof value;
    if (win::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size) == 0 &&
        type == win::REG_DWORD && size == sizeof value)
      tuning.*member = value;
  }
  win::RegCloseKey(key);
}

// Starts WLAN power (or card detection on the models whose WLAN is a card); 1 on success.
bool StartWlan(bool start) {
  win::DWORD model = 0;
  if (SysGetModelName(&model, nullptr, nullptr, 0) != 1) return false;
  const bool card = model == 2 || model == 4 || model == 8;
  if (start) return (card ? SysEnableCardDetect(0) : SysEnableWLAN()) == 1;
  card ? SysDisableCardDetect(0) : SysDisableWLAN();
  return true;
}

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

}  // namespace prnlib

using namespace prnlib;

extern "C" {

int PRNInit(int transport, int family) {
  State& state = Current();
  if (state.transport != 0) return kPrnFailed;
  const win::HANDLE mutex = win::CreateMutex(nullptr, 1, kMutexName);
  if (mutex == 0) return kPrnFailed;
  if (win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
    win::CloseHandle(mutex);
    return kPrnFailed;
  }
  state.mutex = mutex;
  if (transport < kPrnIrDA || transport > kPrnWLAN || (family != 1 && family != 2)) {
    ReleaseMutex(state);
    return kPrnInvalid;
  }
  bool started = true;
  if (transport == kPrnWLAN) started = StartWlan(true);
  else if (transport == kPrnBluetooth) started = false;  // the Bluetooth base library is not built yet
  if (!started) {
    if (transport == kPrnWLAN) StartWlan(false);
    ReleaseMutex(state);
    return kPrnFailed;
  }
  state.tuning = Tuning{.saveLog = state.tuning.saveLog};
  ReadTuning(state.tuning);
  state.transport = transport;
  state.family = family;
  return kPrnOk;
}

int PRNDeinit(int endTransport) {
  State& state = Current();
  if (state.transport == 0) return kPrnOk;
  PRNClose();
  if (endTransport != 0 && state.transport == kPrnWLAN) StartWlan(false);
  state.transport = 0;
  state.family = 0;
  ReleaseMutex(state);
  return kPrnOk;
}

int PRNOpen() {
  State& state = Current();
  if (state.transport == 0) return kPrnNotInitialised;
  state.resumed = false;
  if (state.transport == kPrnWLAN) return WlanOpen(state);
  return kPrnFailed;
}

int PRNClose() {
  State& state = Current();
  if (state.transport == 0 || !IsOpen(state)) return kPrnNotOpen;
  if (state.transport == kPrnWLAN) WlanClose(state);
  return kPrnOk;
}

int PRNSend(const win::BYTE* bytes, int count, int* sent) {
  State& state = Current();
  if (bytes == nullptr || sent == nullptr || count < 0) return kPrnFailed;
  *sent = 0;
  if (state.transport == 0 || !IsOpen(state)) return kPrnNotOpen;
  return WlanSend(state, bytes, count, sent);
}

int PRNReceive(win::BYTE* buffer, int count, int* received) {
  State& state = Current();
  if (buffer == nullptr || received == nullptr || count < 0) return kPrnFailed;
  *received = 0;
  if (state.transport == 0 || !IsOpen(state)) return kPrnNotOpen;
  return WlanReceive(state, buffer, count, received);
}

}  // extern "C"
