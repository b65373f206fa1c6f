// The IrDA connection loops. The single-device loop finds the terminal in range, connects once
// the application has opened its port (1, or 3 when every interface runs), runs the session on
// its own thread and pauses SessionWaitTime (or resets the USB infrared adapter between
// sessions when ChainReset asks for it). The several-device loop gives each terminal it finds
// the port of its name and a session thread of its own, up to MaxDevice at a time. On Windows
// NT 4.0 the IrLMP loop does what the single-device loop does through irda32.dll.
#include <cstdio>

#include "../src/pc_files.h"
#include "irda_ports.h"
#include "irda_transport.h"
#include "irlmp_transport.h"
#include "kivzlynk/link_errors.h"
#include "library.h"
#include "platform/clock/clock.h"
#include "platform/devices/device_setup.h"
#include "platform/text/text.h"

namespace kiv::zly {
namespace {

constexpr int kMaxAttempts = 4;
// The system's setup class of infrared devices.
constexpr char16_t kInfraredClass[] = u"{6BDD1FC5-810F-11D0-BEC7-08002BE2092F}";

void Pause(const Library& lib, std::uint32_t ms) { PauseUnless(lib.irdaStop, ms); }

// The connect lines of the single-device loop are the library's Japanese texts, in its code page.
std::string AnsiText(const char* utf8) { return pc::Narrow(kiv::text::Utf8ToUtf16(utf8)); }

void SetDeviceName(Library& lib, int p, const std::string& name) {
  PortSlot& slot = lib.Port(p);
  kiv::MutexLock lock(slot.mutex);
  slot.deviceName = name.substr(0, kIrdaNameSize);
}

// After a failed try: another after 1 s, or, past the attempts, "Connect Error" and none.
bool TryAgain(Library& lib, int& attempts, const char* call, int error) {
  if (attempts > kMaxAttempts) {
    ReportOpenError(lib, kConnectError, call, error, OpenErrorFrom::Irda);
    return false;
  }
  ++attempts;
  Pause(lib, 1000);
  return true;
}

enum class Discovery { Found, Again, GiveUp };

// What a discovery's result means for the attempt.
Discovery Judge(Library& lib, int found, int& attempts, std::uint32_t noDevicePauseMs) {
  if (lib.irdaStop.load() || found == kIrdaQueryFailed) return Discovery::GiveUp;
  if (found == kIrdaNoDevice) {
    Pause(lib, noDevicePauseMs);
    return Discovery::Again;
  }
  if (found < 0) return TryAgain(lib, attempts, "discover", 0) ? Discovery::Again : Discovery::GiveUp;
  return Discovery::Found;
}

// One IrDA session on port p and its teardown; close ends the connection.
template <typename Close>
void ServeIrdaSession(Library& lib, int p, std::shared_ptr<Session> session, Transport& transport, Close close) {
  RunSession(lib, p, kKindIrda, *session, transport);
  PortState& state = lib.Port(p).state;
  state.abort = true;
  {
    PortSlot& slot = lib.Port(p);
    kiv::MutexLock lock(slot.mutex);
    slot.socketFd = -1;
    slot.deviceName.clear();
  }
  close();
  --lib.irdaConnections;
  TearDownConnection(lib, p, std::move(session));
}

}  // namespace

int ResetIrdaAdapter(Library& lib) {
  if (IsOlderSystem(lib.osClass)) return 0;
  int result = 0;
  for (const auto& device : kiv::devsetup::PresentDevices(kInfraredClass)) {
    if (device.description != lib.irdaAdapter) continue;
    if (lib.irdaStop.load()) {
      lib.Port(1).state.abort = false;
      break;
    }
    if (!kiv::devsetup::SetDeviceEnabled(device.instance, false)) return -1;
    win::Sleep(500);
    if (!kiv::devsetup::SetDeviceEnabled(device.instance, true)) return -1;
    result = 1;
  }
  return result;
}

void IrdaSingleLoop(Library& lib, int q) {
  SingleDeviceIrda irda(lib.osClass);
  PortState& state = lib.Port(q).state;
  while (!lib.irdaStop.load()) {
    IrdaEndpoint endpoint;
    bool connected = false;
    for (int attempts = 0; !lib.irdaStop.load();) {
      const Discovery judged = Judge(lib, irda.Discover(endpoint), attempts, 1000);
      if (judged == Discovery::GiveUp) break;
      if (judged == Discovery::Again) continue;
      if (lib.osClass == 3) Pause(lib, 100);
      if (!state.openRequested.load()) {
        Pause(lib, 1000);
        continue;
      }
      const int error = ConnectIrda(endpoint);
      if (lib.irdaStop.load()) break;
      if (error == 0) {
        if (lib.osClass == 3) Pause(lib, 100);
        connected = true;
        break;
      }
      if (!TryAgain(lib, attempts, "connect", error)) break;
    }
    const bool sessionRan = connected && !lib.irdaStop.load();
    if (sessionRan) {
      SetDeviceName(lib, q, endpoint.deviceName);
      ++lib.irdaConnections;
      const int fd = endpoint.stream.get();
      auto session = BindConnection(lib, q, kKindIrda, AnsiText("Connected ! (単体/連鎖モード)\r\n"), fd);
      IrdaTransport transport(std::move(endpoint.stream), {endpoint.slow, lib.osClass == 3, &lib.irdaStop});
      ServeIrdaSession(lib, q, std::move(session), transport, [&transport] { transport.Close(); });
    }
    endpoint.stream.reset();
    SetDeviceName(lib, q, "");
    if (lib.irdaStop.load()) break;
    if (IsOlderSystem(lib.osClass) || !sessionRan || !lib.chainReset) {
      Pause(lib, lib.sessionWaitTime);
      continue;
    }
    const std::uint64_t start = kiv::clock::NowMs();
    Pause(lib, 1000);
    const int reset = ResetIrdaAdapter(lib);
    Pause(lib, 1000);
    const std::uint64_t elapsed = kiv::clock::NowMs() - start;
    if (reset != 1 && elapsed < lib.sessionWaitTime) Pause(lib, static_cast<std::uint32_t>(lib.sessionWaitTime - elapsed));
  }
  lib.Port(q).state.abort = false;
}

void IrdaMultiLoop(Library& lib) {
  IrdaPortRules rules;
  rules.table = &lib.deviceTable;
  rules.tableGiven = lib.deviceTableGiven;
  rules.ipTableGiven = lib.tableGiven;
  rules.allInterfaces = lib.interfaceType == ZLY_IF_ALL;
  rules.taken = [&lib](int p) { return lib.Port(p).taken.load(); };
  rules.opened = [&lib](int p) { return lib.Port(p).state.openRequested.load(); };
  auto irda = std::make_shared<SeveralDeviceIrda>(lib.multipleWaitTime, [rules](const std::string& name) {
    return ChooseIrdaPort(name, rules);
  });
  while (!lib.irdaStop.load()) {
    auto endpoint = std::make_shared<IrdaEndpoint>();
    bool connected = false;
    for (int attempts = 0; !lib.irdaStop.load();) {
      const Discovery judged = Judge(lib, irda->Discover(*endpoint), attempts, 500);
      if (judged == Discovery::GiveUp) break;
      if (judged == Discovery::Again) continue;
      if (lib.irdaConnections.load() >= static_cast<int>(lib.maxDevice)) break;
      const int error = irda->Connect(*endpoint);
      if (lib.irdaStop.load()) {
        if (error == 0) irda->Release(*endpoint, true);
        break;
      }
      if (error == 0) {
        if (lib.Port(endpoint->port).taken.exchange(true)) {
          irda->Release(*endpoint, false);
          SetDeviceName(lib, endpoint->port, "");
          break;
        }
        connected = true;
        break;
      }
      if (!TryAgain(lib, attempts, "connect", error)) break;
    }
    if (!connected) {
      endpoint->stream.reset();
      Pause(lib, 6000);
      continue;
    }
    const int p = endpoint->port;
    ++lib.irdaConnections;
    SetDeviceName(lib, p, endpoint->deviceName);
    char line[64];
    std::snprintf(line, sizeof line, "Connected ! (%s)\r\n", endpoint->deviceName.c_str());
    StartWorker(lib, [&lib, p, endpoint, irda, text = std::string(line)] {
      auto session = BindConnection(lib, p, kKindIrda, text, endpoint->stream.get());
      IrdaTransport transport(std::move(endpoint->stream), {endpoint->slow, false, nullptr});
      ServeIrdaSession(lib, p, std::move(session), transport, [&transport] { transport.Close(); });
      irda->Release(*endpoint, lib.stopping.load());
    });
  }
}

void IrlmpLoop(Library& lib, int q) {
  IrlmpTransport irlmp;
  irlmp.StopOn(&lib.irdaStop);
  if (irlmp.Init() != 0) {
    ReportOpenError(lib, kStartupError, "LoadLibrary", 0, OpenErrorFrom::Irda);
    return;
  }
  PortState& state = lib.Port(q).state;
  while (!lib.irdaStop.load()) {
    if (irlmp.Open() != 0) {
      ReportOpenError(lib, kOpenError, "LMP_Initialize", 0, OpenErrorFrom::Irda);
    } else {
      while (!lib.irdaStop.load()) {
        const int found = irlmp.Discover();
        if (lib.irdaStop.load()) break;
        if (found == kIrdaNoDevice) continue;  // the discovery itself waited a second
        if (found < 0) {
          ReportOpenError(lib, kConnectError, "LM_Discover_Devices", 0, OpenErrorFrom::Irda);
          break;
        }
        if (!state.openRequested.load()) {
          Pause(lib, 1000);
          continue;
        }
        const int connected = irlmp.Connect();
        if (lib.irdaStop.load() || connected == kIrdaQueryFailed) break;
        if (connected < 0) {
          ReportOpenError(lib, kConnectError, "LM_Connect_Request", 0, OpenErrorFrom::Irda);
          break;
        }
        SetDeviceName(lib, q, irlmp.DeviceName());
        ++lib.irdaConnections;
        auto session = BindConnection(lib, q, kKindIrda, AnsiText("Connected ! (WinNT 単体/連鎖モード)\r\n"), -1);
        ServeIrdaSession(lib, q, std::move(session), irlmp, [&irlmp] { irlmp.Disconnect(); });
        break;
      }
    }
    irlmp.Disconnect();
    SetDeviceName(lib, q, "");
    Pause(lib, lib.sessionWaitTime);
  }
  lib.Port(q).state.abort = false;
  irlmp.Cleanup();
}

}  // namespace kiv::zly
