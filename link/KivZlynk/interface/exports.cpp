// The library's exports other than the command setters: initialisation, ports, records, the
// data exchange and the operation mode.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/zly_constants.h"
#include "library.h"
#include "../src/spool_files.h"
#include "platform/clock/clock.h"
#include "platform/windows/messages.h"

namespace kiv::zly {

Library& Library::Get() {
  static Library* library = new Library();  // lives as long as the process: threads may still use it
  return *library;
}

Library::Library() {
  for (int p = 0; p < kPortCount; ++p) ports[static_cast<std::size_t>(p)] = std::make_unique<PortSlot>(p);
}

void Library::Notify(LinkEvent event, int port, Delivery delivery) {
  const win::HWND window = hwnd;
  if (window == 0) return;
  if (delivery == Delivery::Send) {
    win::SendMessage(window, message, event, port);
  } else {
    win::PostMessage(window, message, event, port);
  }
}

void Library::Log(int port, std::string_view text, bool timeStamp) {
  if (settings.debugLevel >= 1) WriteDebugLog(port, text, timeStamp);
}

bool Library::PortInRange(std::uint32_t port) const {
  switch (interfaceType) {
    case ZLY_IF_TCPIP:
    case ZLY_IF_TCPIP_NEW:
    case ZLY_IF_ALL: return port >= 1 && port <= 254;
    case ZLY_IF_BSBB_IOBOX: return port >= 1 && port <= (maxDevice > 1 ? 127u : 1u);
    default: return port == 1;
  }
}

std::int32_t Library::CheckPort(std::uint32_t port, bool connected, bool notRunning) {
  if (!initialised.load()) return ZLY_RET_NG;
  if (!PortInRange(port)) return ZLY_RET_PRM;
  PortSlot& slot = Port(static_cast<int>(port));
  if (connected && !(slot.state.openRequested.load() && slot.state.connected.load())) return ZLY_RET_NG;
  if (notRunning && slot.state.Status() == ZLY_STS_RUNNING) return ZLY_RET_DUP;
  return ZLY_RET_OK;
}

namespace {

bool InRange(std::uint32_t v, std::uint32_t low, std::uint32_t high) { return v >= low && v <= high; }

void ResetPort(PortSlot& slot, const Library& lib) {
  PortState& s = slot.state;
  s.openRequested = false;
  s.connected = false;
  s.abort = false;
  s.libraryEnding = false;
  s.running = false;
  s.waiting = false;
  s.serverMode = true;
  s.dataPending = false;
  s.cmdRunWaitTout = slot.defaultRunWait;
  s.cmdReqWaitTout = slot.defaultReqWait;
  s.retryCount = slot.defaultRetry;
  s.command.Clear();
  slot.taken = false;
  slot.kind = kKindNone;
  kiv::MutexLock lock(s.recordsMutex);
  s.status = ZlyStatusRecord{};
  s.error = ZlyErrStatRecord{};
  s.data = ZlyDataRecord{};
  s.diskTarget = nullptr;
  s.fileTargets = nullptr;
  s.progress = ProgressRecord{};
  (void)lib;
}

// The stop worker of the last ZLYDeInit has ended by the time its notification went out; it is
// joined when the library is unloaded at the latest.
struct JoinStopWorkerAtUnload {
  ~JoinStopWorkerAtUnload() {
    Library& lib = Library::Get();
    if (lib.deinitThread.joinable()) lib.deinitThread.join();
  }
} joinStopWorkerAtUnload;

std::shared_ptr<Session> SessionOf(PortSlot& slot) {
  kiv::MutexLock lock(slot.mutex);
  return slot.session;
}

}  // namespace

}  // namespace kiv::zly

using kiv::zly::Library;
using kiv::zly::PortSlot;
namespace zly = kiv::zly;

extern "C" {

std::int32_t ZLYInit(const ZlyInitParams* params, const ZlyRs232cParams* rs232c, std::uint32_t TcpipMaxIo,
                     std::uint32_t TcpipPortNo, const ZlyIpEntry* UseIpTable, std::uint32_t MaxDevice,
                     std::uint32_t SessionWaitTime, std::uint32_t MultipleWaitTime, std::uint32_t ChainReset,
                     const ZlyDeviceEntry* UseDeviceTable, std::uint32_t ConnectTimeout) {
  Library& lib = Library::Get();
  kiv::MutexLock api(lib.apiMutex);
  if (lib.initialised.load() || lib.stopping.load()) return zly::ZLY_RET_DUP;
  if (lib.deinitThread.joinable()) lib.deinitThread.join();
  if (params == nullptr) return zly::ZLY_RET_PRM;
  const std::uint8_t type = params->inter_face;
  if (type != ZLY_IF_RS232C && !(type >= ZLY_IF_TCPIP && type <= ZLY_IF_ALL)) return zly::ZLY_RET_PRM;
  if (params->cmd_run_wait_tout > 32767 || params->cmd_req_wait_tout > 32767 || params->retry_count > 32767 ||
      params->child_through > 1 || !zly::InRange(params->max_send_size, 1, 2032)) {
    return zly::ZLY_RET_PRM;
  }
  const std::size_t pathLength = strnlen(params->path, sizeof params->path);
  if (pathLength == 0 || pathLength == sizeof params->path) return zly::ZLY_RET_PRM;
  if (type == ZLY_IF_RS232C || type == ZLY_IF_ALL) {
    if (rs232c == nullptr && type == ZLY_IF_RS232C) return zly::ZLY_RET_PRM;
    if (rs232c != nullptr &&
        (!zly::InRange(rs232c->port, 1, 127) || rs232c->baud > 9 || rs232c->parity > 2 ||
         (rs232c->stop != 0 && rs232c->stop != 2) || !zly::InRange(rs232c->data, 1, 3))) {
      return zly::ZLY_RET_PRM;
    }
  }
  if ((type == ZLY_IF_USB || type == ZLY_IF_ALL) && ConnectTimeout >= 2147483646u) return zly::ZLY_RET_PRM;
  if (type == ZLY_IF_TCPIP || type == ZLY_IF_TCPIP_NEW || type == ZLY_IF_ALL) {
    if (!zly::InRange(TcpipMaxIo, 1, 254)) return zly::ZLY_RET_PRM;
  }
  const int osClass = zly::OsClass();
  // The older systems run one IrDA device with a fixed session wait, and not every interface.
  const bool olderSystem = zly::IsOlderSystem(osClass);
  if (type == ZLY_IF_ALL && olderSystem) return zly::ZLY_RET_PRM;
  if (type == ZLY_IF_BSBB_IOBOX || type == ZLY_IF_ALL) {
    if (ChainReset > 1) return zly::ZLY_RET_PRM;
    if (!olderSystem &&
        (!zly::InRange(MaxDevice, 1, 8) || SessionWaitTime < 6000 || (MaxDevice > 1 && MultipleWaitTime < 15000))) {
      return zly::ZLY_RET_PRM;
    }
  }

  lib.interfaceType = type;
  lib.settings = zly::LinkSettings{};
  lib.settings.retcode = params->retcode;
  lib.settings.childThrough = params->child_through == 1;
  lib.settings.maxSendSize = params->max_send_size;
  lib.settings.workPath.assign(params->path, pathLength);
  lib.settings.terminalRoot = lib.clientTerminalRoots;
  lib.settings.terminalReadRoot = lib.clientTerminalReadRoots;
  lib.settings.terminalKeepOut = lib.clientTerminalKeepOut;
  lib.rs232cGiven = rs232c != nullptr;
  if (rs232c != nullptr) lib.rs232c = *rs232c;
  lib.osClass = osClass;
  // Several IrDA devices at a time need a system of the NT family from Windows 2000 on.
  lib.maxDevice = olderSystem ? 1 : std::max<std::uint32_t>(MaxDevice, 1);
  lib.sessionWaitTime = !olderSystem ? SessionWaitTime : osClass == 1 ? 8000 : 6000;
  lib.multipleWaitTime = MultipleWaitTime;
  lib.chainReset = ChainReset == 1;
  lib.deviceTableGiven = UseDeviceTable != nullptr && lib.maxDevice > 1;
  for (std::size_t i = 0; i < lib.deviceTable.size(); ++i) {
    // Entries are 21 characters and a NUL; one without its NUL ends with the entry.
    lib.deviceTable[i] = lib.deviceTableGiven ? std::string(UseDeviceTable[i], strnlen(UseDeviceTable[i], 22)) : "";
  }
  lib.usbConnectTimeout = ConnectTimeout;
  lib.usbClosed = false;
  lib.tcpMaxIo = TcpipMaxIo;
  lib.tcpPort = TcpipPortNo;
  lib.bindAddress = "0.0.0.0";
  lib.tableGiven = UseIpTable != nullptr;
  for (std::size_t i = 0; i < lib.ipTable.size(); ++i) {
    lib.ipTable[i] = UseIpTable == nullptr ? std::string() : std::string(UseIpTable[i], strnlen(UseIpTable[i], 16));
  }
  zly::ReadLinkSettings(lib);
  // A program killed during a transfer left its spool where its terminals write.
  zly::pc::SweepSpools(lib.settings.terminalRoot.empty() ? lib.settings.workPath : lib.settings.terminalRoot,
                       lib.settings.terminalKeepOut);
  for (int p = 0; p < zly::kPortCount; ++p) {
    PortSlot& slot = lib.Port(p);
    slot.defaultRunWait = params->cmd_run_wait_tout;
    slot.defaultReqWait = params->cmd_req_wait_tout;
    slot.defaultRetry = params->retry_count;
    zly::ResetPort(slot, lib);
    kiv::MutexLock lock(slot.mutex);
    slot.session.reset();
    slot.peerAddress.clear();
    slot.peerPort = 0;
    slot.deviceName.clear();
  }
  lib.hwnd = params->hwnd;
  lib.message = params->message;
  lib.settings.notify = [&lib](zly::LinkEvent event, int port, zly::Delivery delivery) {
    lib.Notify(event, port, delivery);
  };
  lib.settings.debugLevel = zly::ReadDebugLevel();
  lib.settings.debugLog = [](int port, std::string_view text, bool stamp) { zly::WriteDebugLog(port, text, stamp); };
  lib.notifications = std::make_unique<zly::DelayedTasks>();
  if (!zly::StartTransports(lib)) {
    lib.notifications.reset();
    lib.hwnd = 0;
    return zly::ZLY_RET_NG;
  }
  lib.initialised = true;
  lib.notifications->Post(500, [&lib] { lib.Notify(zly::ZLY_COMMAND_END, 0); });
  return zly::ZLY_RET_OK;
}

std::int32_t ZLYSetTerminalFolders(const char* roots, const char* readRoots, const char* keepOut) {
  Library& lib = Library::Get();
  kiv::MutexLock api(lib.apiMutex);
  lib.clientTerminalRoots = roots == nullptr ? "" : roots;
  lib.clientTerminalReadRoots = readRoots == nullptr ? "" : readRoots;
  lib.clientTerminalKeepOut = keepOut == nullptr ? "" : keepOut;
  return zly::ZLY_RET_OK;
}

std::int32_t ZLYDeInit() {
  Library& lib = Library::Get();
  kiv::MutexLock api(lib.apiMutex);
  if (!lib.initialised.load() || lib.stopping.load()) return zly::ZLY_RET_DUP;
  if (lib.deinitThread.joinable()) lib.deinitThread.join();
  lib.stopping = true;
  lib.deinitThread = std::thread([&lib, reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    for (int p = 0; p < zly::kPortCount; ++p) lib.Port(p).state.openRequested = false;
    lib.notifications->Stop();
    zly::StopTransports(lib);
    for (int p = 0; p < zly::kPortCount; ++p) zly::ResetPort(lib.Port(p), lib);
    lib.initialised = false;
    // The last notification of this library run; nothing is posted after it.
    lib.Notify(zly::ZLY_COMMAND_END, 0);
    lib.hwnd = 0;
    lib.stopping = false;
  });
  return zly::ZLY_RET_OK;
}

std::int32_t ZLYOpen(std::uint32_t port) {
  Library& lib = Library::Get();
  if (!lib.initialised.load()) return zly::ZLY_RET_NG;
  char line[40];
  std::snprintf(line, sizeof line, "ZLYOpen() : %u\r\n", port);
  lib.Log(static_cast<int>(port <= 255 ? port : 0), line);
  const bool all = lib.interfaceType == ZLY_IF_ALL;
  const bool tcp = lib.interfaceType == ZLY_IF_TCPIP || lib.interfaceType == ZLY_IF_TCPIP_NEW || all;
  const bool severalIrda = lib.interfaceType == ZLY_IF_BSBB_IOBOX && lib.maxDevice > 1;
  // The TCP ports of the every-interface type follow its RS-232C, USB and IrDA ports.
  const std::uint32_t firstTcp = !all ? 1 : lib.maxDevice > 1 ? 11 : 4;
  if (tcp && lib.openAllPending.load()) return zly::ZLY_RET_DUP;
  if (port == 0 && (tcp || severalIrda)) {
    if (tcp) lib.openAllPending = true;
    auto pending = std::make_shared<std::vector<int>>();
    for (int p = 1; p <= (tcp ? 254 : 127); ++p) {
      PortSlot& slot = lib.Port(p);
      const bool requested = slot.state.openRequested.load();
      const bool connected = slot.state.connected.load();
      const bool taken = slot.taken.load();
      if (!requested && !connected && taken) continue;
      if (tcp && requested && connected && taken) continue;
      if (all && p <= 2 && requested) continue;
      slot.state.openRequested = true;
      slot.state.abort = false;
      if (all && p == 2) lib.usbClosed = false;
      if (tcp && connected && static_cast<std::uint32_t>(p) >= firstTcp) pending->push_back(p);
    }
    if (tcp) {
      lib.notifications->Post(10, [&lib, pending] {
        for (int p : *pending) lib.Notify(zly::ZLY_OPEN_END, p);
        lib.openAllPending = false;
      });
    }
    return zly::ZLY_RET_OK;
  }
  if (!lib.PortInRange(port)) return zly::ZLY_RET_PRM;
  PortSlot& slot = lib.Port(static_cast<int>(port));
  if (slot.state.openRequested.load()) return zly::ZLY_RET_DUP;
  if (!slot.state.connected.load() && slot.taken.load()) return zly::ZLY_RET_DUP;
  slot.state.openRequested = true;
  slot.state.abort = false;
  if (all && port == 2) lib.usbClosed = false;
  if (tcp && port >= firstTcp && slot.state.connected.load()) {
    lib.notifications->Post(10, [&lib, port] { lib.Notify(zly::ZLY_OPEN_END, static_cast<int>(port)); });
  }
  return zly::ZLY_RET_OK;
}

std::int32_t ZLYClose(std::uint32_t port) {
  Library& lib = Library::Get();
  if (!lib.initialised.load()) return zly::ZLY_RET_NG;
  char line[40];
  std::snprintf(line, sizeof line, "ZLYClose() : %u\r\n", port);
  lib.Log(static_cast<int>(port <= 255 ? port : 0), line);
  win::Sleep(5);
  if (port == 0 || !lib.PortInRange(port)) return zly::ZLY_RET_PRM;
  PortSlot& slot = lib.Port(static_cast<int>(port));
  if (!slot.state.openRequested.load()) return zly::ZLY_RET_DUP;
  if (lib.IsUsbPort(port)) lib.usbClosed = true;
  // A serial or USB port ends its session whatever it does, one idle in the terminal's turn
  // too: its loop holds the line for one terminal and opens it again for the next.
  if (lib.IsSerialPort(port) || lib.IsUsbPort(port) || slot.state.running.load() || slot.state.waiting.load()) {
    slot.state.abort = true;
  } else {
    slot.state.command.Clear();
  }
  slot.state.openRequested = false;
  {
    kiv::MutexLock lock(slot.state.recordsMutex);
    slot.state.diskTarget = nullptr;  // the caller's records are no longer written
    slot.state.fileTargets = nullptr;
  }
  if (slot.state.connected.load()) return zly::ZLY_RET_OK;  // the session's teardown tells
  lib.notifications->Post(10, [&lib, port, &slot] {
    slot.taken = false;
    slot.kind = zly::kKindNone;
    slot.state.abort = false;
    lib.Log(static_cast<int>(port), "Disconnected !\r\n\r\n");
    lib.Notify(zly::ZLY_CLOSE_END, static_cast<int>(port));
  });
  return zly::ZLY_RET_OK;
}

std::int32_t ZLYReadErrStat(std::uint32_t port, kiv::zly::ZlyErrStatRecord* out) {
  Library& lib = Library::Get();
  if (out == nullptr) return zly::ZLY_RET_PRM;
  const bool tcp = lib.interfaceType == ZLY_IF_TCPIP || lib.interfaceType == ZLY_IF_TCPIP_NEW ||
                   lib.interfaceType == ZLY_IF_ALL;
  const bool severalIrda = lib.interfaceType == ZLY_IF_BSBB_IOBOX && lib.maxDevice > 1;
  if (!(tcp ? port <= 254 : severalIrda ? port <= 127 : port == 1)) return zly::ZLY_RET_PRM;
  zly::PortState& s = lib.Port(static_cast<int>(port)).state;
  kiv::MutexLock lock(s.recordsMutex);
  *out = s.error;
  s.error = zly::ZlyErrStatRecord{};
  return zly::ZLY_RET_OK;
}

std::int32_t ZLYReadStatus(std::uint32_t port, kiv::zly::ZlyStatusRecord* out) {
  Library& lib = Library::Get();
  if (const std::int32_t r = lib.CheckPort(port, false, false); r != 0) return r;
  if (out == nullptr) return zly::ZLY_RET_PRM;
  *out = lib.Port(static_cast<int>(port)).state.ReadStatus();
  return zly::ZLY_RET_OK;
}

std::int32_t ZLYServerMode(std::uint32_t port) {
  Library& lib = Library::Get();
  const std::int32_t r = lib.CheckPort(port, true, true);
  char line[48];
  if (r != 0) {
    std::snprintf(line, sizeof line, "ZLYServerMode() err : %d \r\n", r);
    lib.Log(static_cast<int>(port <= 255 ? port : 0), line);
    return r;
  }
  lib.Port(static_cast<int>(port)).state.serverMode = true;
  lib.Log(static_cast<int>(port), "ZLYServerMode() \r\n");
  return zly::ZLY_RET_OK;
}

std::int32_t ZLYDataSend(std::uint32_t port, const char* cParam, const std::uint8_t* data, std::uint32_t len,
                         std::uint8_t eot, std::uint8_t pCode, std::uint8_t sCmd, std::uint32_t tLen,
                         std::uint8_t pType, std::uint32_t timeout) {
  Library& lib = Library::Get();
  const int logPort = static_cast<int>(port <= 255 ? port : 0);
  if (lib.CheckPort(port, true, true) != 0) {
    lib.Log(logPort, "ZLYDataSend() err 1 \r\n");
    return lib.CheckPort(port, true, true);
  }
  if (len > zly::kZMaxPayload) {
    lib.Log(logPort, "ZLYDataSend() err 2 \r\n");
    return zly::ZLY_RET_PRM;
  }
  if (data == nullptr) {
    lib.Log(logPort, "ZLYDataSend() err 3 \r\n");
    return zly::ZLY_RET_PRM;
  }
  if (cParam != nullptr && strnlen(cParam, zly::kZParamSize) >= zly::kZParamSize) {
    lib.Log(logPort, "ZLYDataSend() err 4 \r\n");
    return zly::ZLY_RET_PRM;
  }
  PortSlot& slot = lib.Port(static_cast<int>(port));
  if (slot.state.dataPending.load()) {
    lib.Log(logPort, "ZLYDataSend() err 5 \r\n");
    return zly::ZLY_RET_DUP;
  }
  const auto session = zly::SessionOf(slot);
  if (!session) return zly::ZLY_RET_NG;
  zly::DataFrameFields fields{eot, pCode, sCmd, tLen, pType, cParam == nullptr ? std::string() : std::string(cParam)};
  const std::int32_t r = session->SendData(fields, std::span(data, len), timeout);
  char line[40];
  std::snprintf(line, sizeof line, "ZLYDataSend ret = %d \r\n", r);
  lib.Log(logPort, line);
  return r;
}

std::int32_t ZLYDataRecvEnd(std::uint32_t port, char* cParam, std::uint8_t* data, std::uint32_t* len,
                            std::uint8_t* eot, std::uint8_t* pCode, std::uint8_t* sCmd, std::uint32_t* tLen,
                            std::uint8_t* pType) {
  Library& lib = Library::Get();
  const int logPort = static_cast<int>(port <= 255 ? port : 0);
  if (const std::int32_t r = lib.CheckPort(port, true, true); r != 0) {
    lib.Log(logPort, "ZLYDataRecvEnd err 1 \r\n");
    return r;
  }
  if (data == nullptr) {
    lib.Log(logPort, "ZLYDataRecvEnd err 2 \r\n");
    return zly::ZLY_RET_PRM;
  }
  if (len == nullptr) {
    lib.Log(logPort, "ZLYDataRecvEnd err 3 \r\n");
    return zly::ZLY_RET_PRM;
  }
  zly::PortState& s = lib.Port(static_cast<int>(port)).state;
  if (!s.dataPending.load()) {
    lib.Log(logPort, "ZLYDataRecvEnd err 4 \r\n");
    return zly::ZLY_RET_DUP;
  }
  {
    kiv::MutexLock lock(s.recordsMutex);
    const zly::ZlyDataRecord record = std::exchange(s.data, zly::ZlyDataRecord{});
    if (cParam != nullptr) std::memcpy(cParam, record.cParam.data(), zly::kZParamSize + 1);
    std::memcpy(data, record.data.data(), record.length);
    *len = record.length;
    if (eot != nullptr) *eot = record.eot;
    if (pCode != nullptr) *pCode = record.pCode;
    if (sCmd != nullptr) *sCmd = record.sCmd;
    if (tLen != nullptr) *tLen = record.tLen;
    if (pType != nullptr) *pType = record.pType;
  }
  s.dataPending = false;
  lib.Log(logPort, "ZLYDataRecvEnd() \r\n");
  return zly::ZLY_RET_OK;
}

std::int32_t ZLYGetDeviceInfo(std::uint32_t port, ZlyDeviceInfo* out) {
  Library& lib = Library::Get();
  if (const std::int32_t r = lib.CheckPort(port, false, false); r != 0) return r;
  if (out == nullptr) return zly::ZLY_RET_PRM;
  *out = ZlyDeviceInfo{};
  PortSlot& slot = lib.Port(static_cast<int>(port));
  const int kind = slot.kind.load();
  if (kind == zly::kKindNone) return zly::ZLY_RET_NG;
  out->if_status = static_cast<std::uint8_t>(kind);
  kiv::MutexLock lock(slot.mutex);
  if (kind == zly::kKindTcp) {
    std::snprintf(out->ipaddr, sizeof out->ipaddr, "%s", slot.peerAddress.c_str());
    out->port_no = slot.peerPort;
  }
  if (kind == zly::kKindIrda) std::snprintf(out->device_name, sizeof out->device_name, "%s", slot.deviceName.c_str());
  return zly::ZLY_RET_OK;
}

std::int32_t ZLYGetOperationMode(std::uint32_t port, std::uint8_t* mode) {
  Library& lib = Library::Get();
  if (const std::int32_t r = lib.CheckPort(port, true, false); r != 0) return r;
  PortSlot& slot = lib.Port(static_cast<int>(port));
  const std::uint32_t status = slot.state.Status();
  if (status == zly::ZLY_STS_ERROR || status == zly::ZLY_STS_INDICATION_END) return zly::ZLY_RET_NG;
  if (mode == nullptr) return zly::ZLY_RET_PRM;
  const auto session = zly::SessionOf(slot);
  if (!session) return zly::ZLY_RET_NG;
  *mode = static_cast<std::uint8_t>(session->GetOperationMode());
  return zly::ZLY_RET_OK;
}

std::int32_t ZLYSetRetryTimeout(std::uint32_t port, std::uint32_t retry_count, std::uint32_t cmd_run_wait_tout,
                                std::uint32_t cmd_req_wait_tout) {
  Library& lib = Library::Get();
  if (const std::int32_t r = lib.CheckPort(port, true, false); r != 0) return r;
  if (retry_count > 32767 || cmd_run_wait_tout > 32767 || cmd_req_wait_tout > 32767) return zly::ZLY_RET_PRM;
  zly::PortState& s = lib.Port(static_cast<int>(port)).state;
  s.retryCount = retry_count;
  s.cmdRunWaitTout = cmd_run_wait_tout;
  s.cmdReqWaitTout = cmd_req_wait_tout;
  s.timeoutsChanged = true;
  return zly::ZLY_RET_OK;
}

}  // extern "C"
