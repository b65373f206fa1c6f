// The connection manager: the transports' threads. For TCP one accept thread binds every
// connection to a library port and starts a session thread for it; the stop worker of
// ZLYDeInit ends every session, wakes and joins every thread.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/stream_transport.h"
#include "kivzlynk/zly_constants.h"
#include "library.h"
#include "platform/clock/clock.h"
#include "tcp_packets.h"
#include "tcp_ports.h"

namespace kiv::zly {
namespace {

void Launch(Worker& worker, std::function<void()> body) {
  worker.thread = std::thread([body = std::move(body), done = worker.done,
                               reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    body();
    done->flag = true;
  });
}

void ReapFinished(Library& lib) {
  kiv::MutexLock lock(lib.workersMutex);
  for (auto it = lib.workers.begin(); it != lib.workers.end();) {
    if (it->done->flag.load()) {
      it->thread.join();
      it = lib.workers.erase(it);
    } else {
      ++it;
    }
  }
}

// One TCP connection on port p: greeting (old mode), bind, session, teardown.
void ServeTcpConnection(Library& lib, int p, UniqueFd socket, std::string peer) {
  PortSlot& slot = lib.Port(p);
  PortState& state = slot.state;
  const bool oldMode = lib.interfaceType == ZLY_IF_TCPIP;
  const int fd = socket.get();
  std::unique_ptr<Transport> link;
  TcpPacketTransport* packets = nullptr;
  if (oldMode) {
    auto t = std::make_unique<TcpPacketTransport>(std::move(socket));
    packets = t.get();
    {
      kiv::MutexLock lock(slot.mutex);
      slot.socketFd = fd;  // a stop ends the greeting too
    }
    if (t->Greet() != 0) {
      // No terminal of this protocol: the connection ends here and frees its port.
      t->Close(0x21);
      {
        kiv::MutexLock lock(slot.mutex);
        slot.socketFd = -1;
        slot.peerAddress.clear();
        slot.peerPort = 0;
      }
      if (lib.tcpConnections.load() > 0) --lib.tcpConnections;
      slot.taken = false;
      return;
    }
    link = std::move(t);
  } else {
    link = std::make_unique<StreamTransport>(std::move(socket));
  }
  auto session = BindConnection(lib, p, kKindTcp, "Connected ! (" + peer + ")\r\n", fd);
  const int result = RunSession(lib, p, kKindTcp, *session, *link);

  // Anything still waiting on this session ends now.
  state.abort = true;
  {
    kiv::MutexLock lock(slot.mutex);
    slot.socketFd = -1;
    slot.peerAddress.clear();
    slot.peerPort = 0;
  }
  if (packets != nullptr) {
    packets->Close(result == kEndIndicationFromHt ? 0 : 1);
  } else {
    ::shutdown(fd, SHUT_RDWR);
  }
  link.reset();
  --lib.tcpConnections;
  TearDownConnection(lib, p, std::move(session));
}

}  // namespace

void ReportOpenError(Library& lib, int code, const char* call, int error, OpenErrorFrom from) {
  int index = 0;
  if (from == OpenErrorFrom::Irda && lib.maxDevice <= 1) index = lib.interfaceType == ZLY_IF_ALL ? 3 : 1;
  PortState& s = lib.Port(index).state;
  ZlyErrStatRecord record;
  {
    kiv::MutexLock lock(s.recordsMutex);
    const ErrorRow& row = ErrorTableRow(code);
    s.error.category = row.category;
    s.error.detail = row.detail;
    s.error.command = ZLY_CMD_NON;
    std::snprintf(s.error.fName, sizeof s.error.fName, "%s", call);
    s.error.lastErr = static_cast<std::uint32_t>(error);
    record = s.error;
  }
  if (lib.hwnd == 0) return;
  char line[160];
  std::snprintf(line, sizeof line,
                "Error! (before open) : category=0x%x, deteail=0x%x, fName=%s, lastErr=0x%x\r\n", record.category,
                record.detail, record.fName, record.lastErr);
  lib.Log(index, line);
  lib.Notify(ZLY_OPEN_ERROR, index);
}

void StartWorker(Library& lib, std::function<void()> body) {
  kiv::MutexLock lock(lib.workersMutex);
  Launch(lib.workers.emplace_back(), std::move(body));
}

std::shared_ptr<Session> BindConnection(Library& lib, int p, int kind, const std::string& logLine, int fd) {
  PortSlot& slot = lib.Port(p);
  PortState& state = slot.state;
  state.cmdRunWaitTout = slot.defaultRunWait;
  state.cmdReqWaitTout = slot.defaultReqWait;
  state.retryCount = slot.defaultRetry;
  state.timeoutsChanged = false;
  state.connected = true;
  slot.kind = kind;
  state.ResetStatus();
  if (lib.hwnd != 0) {
    lib.Log(p, logLine);
    if (state.openRequested.load()) lib.Notify(ZLY_OPEN_END, p, Delivery::Send);
  }
  // A terminal may come before the application opened its port: it waits a little (600 times
  // 5 ms), and not at all once the library stops.
  state.changed.WaitUntil(kiv::clock::DeadlineAfter(3000), [&] {
    return state.openRequested.load() || state.libraryEnding.load() || lib.stopping.load();
  });

  auto session = std::make_shared<Session>(lib.settings, state);
  kiv::MutexLock lock(slot.mutex);
  slot.session = session;
  slot.socketFd = fd;
  return session;
}

void TearDownConnection(Library& lib, int p, std::shared_ptr<Session> session) {
  PortSlot& slot = lib.Port(p);
  PortState& state = slot.state;
  state.abort = true;
  state.command.Clear();  // a queued line never survives its session
  const std::uint64_t grace = (static_cast<std::uint64_t>(state.cmdReqWaitTout.load()) + 5) * 1000;
  std::uint64_t start = kiv::clock::NowMs();
  while (session->Occupied() && kiv::clock::NowMs() - start < grace) {
    state.changed.WaitUntil(start + grace, [&] { return !session->Occupied() || state.timeoutsChanged.load(); });
    if (state.TakeTimeoutsChanged()) start = kiv::clock::NowMs();
  }
  if (session->Occupied()) {
    lib.Log(p, "Tcp_HFC_Session no delete() ! : GDataSendFlag  - GGetOprationFlag\r\n");
  }
  {
    kiv::MutexLock lock(slot.mutex);
    slot.session.reset();  // the object lives on while a late caller still holds it
  }
  state.abort = false;
  state.running = false;
  state.connected = false;
  {
    kiv::MutexLock lock(state.recordsMutex);
    state.diskTarget = nullptr;
    state.fileTargets = nullptr;
  }
  if (slot.kind.load() != kKindTcp) slot.kind = kKindNone;  // a serial port's kind goes at once
  if (!state.openRequested.load()) {
    slot.taken = false;
    slot.kind = kKindNone;
    lib.Log(p, "Disconnected !\r\n\r\n");
    lib.Notify(ZLY_CLOSE_END, p);
  }
}

namespace {

// Old mode tells a peer beyond the connection limit why it is dropped; on a worker of its own,
// so that the accept thread never waits for a refused peer.
void RefuseInOldMode(Library& lib, UniqueFd socket) {
  StartWorker(lib, [&lib, s = std::make_shared<UniqueFd>(std::move(socket))]() mutable {
    TcpPacketTransport t(std::move(*s));
    char text[23] = {};
    std::snprintf(text, sizeof text, "No More Connection %u", lib.tcpMaxIo);
    std::vector<std::uint8_t> packet = PacketHeader(kPacketPcData, sizeof text);
    packet.insert(packet.end(), text, text + sizeof text);
    const int fd = t.fd();
    if (::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size())) {
      // The terminal acknowledges; the end packet follows either way.
      pollfd pfds[2] = {{fd, POLLIN, 0}, {lib.stopRead.get(), POLLIN, 0}};
      kiv::clock::Poll(pfds, 2, kiv::clock::DeadlineAfter(60000));
      const std::vector<std::uint8_t> end = PacketHeader(kPacketEnd);
      ::send(fd, end.data(), end.size(), MSG_NOSIGNAL);
    }
    t.Close(0x21);
  });
}

void AcceptLoop(Library& lib) {
  while (true) {
    pollfd fds[2] = {{lib.listener.get(), POLLIN, 0}, {lib.stopRead.get(), POLLIN, 0}};
    const int ready = kiv::clock::Poll(fds, 2, kiv::clock::kNever);
    if (ready < 0 && errno == EINTR) continue;
    if ((fds[1].revents & POLLIN) != 0 || lib.stopping.load()) return;
    if (ready < 0) {
      ReportOpenError(lib, 80, "select", errno);
      win::Sleep(1000);
      continue;
    }
    ReapFinished(lib);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    UniqueFd socket(::accept4(lib.listener.get(), reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC));
    if (!socket) {
      if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) ReportOpenError(lib, 81, "accept", errno);
      continue;
    }
    const int one = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    const std::string peer = text;

    TcpPortRules rules;
    rules.table = &lib.ipTable;
    rules.allInterfaces = lib.interfaceType == ZLY_IF_ALL;
    rules.severalIrda = lib.maxDevice > 1;
    rules.taken = [&lib](int p) { return lib.Port(p).taken.load(); };
    rules.opened = [&lib](int p) { return lib.Port(p).state.openRequested.load(); };
    const auto port = ChooseTcpPort(peer, rules);
    if (!port) {
      lib.Log(0, "Refused: no port for " + peer + "\r\n");
      continue;  // closes the socket
    }
    PortSlot& slot = lib.Port(*port);
    if (slot.taken.exchange(true)) continue;
    if (lib.tcpConnections.load() >= static_cast<int>(lib.tcpMaxIo)) {
      char line[64];
      std::snprintf(line, sizeof line, "No More Connection %u (%s)\r\n", lib.tcpMaxIo, peer.c_str());
      lib.Log(0, line);
      slot.taken = false;
      if (lib.interfaceType == ZLY_IF_TCPIP) RefuseInOldMode(lib, std::move(socket));
      continue;  // refused at once: the accept thread never waits for a refused peer
    }
    ++lib.tcpConnections;
    {
      kiv::MutexLock lock(slot.mutex);
      slot.peerAddress = peer;
      slot.peerPort = ntohs(address.sin_port);
    }
    StartWorker(lib, [&lib, p = *port, s = std::make_shared<UniqueFd>(std::move(socket)), peer]() mutable {
      ServeTcpConnection(lib, p, std::move(*s), peer);
    });
  }
}

bool StartTcp(Library& lib) {
  for (int p = 0; p < kPortCount; ++p) lib.Port(p).taken = false;
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) {
    ReportOpenError(lib, 79, "socket", errno);
    return false;
  }
  const int one = 1;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(lib.tcpPort));
  if (::inet_pton(AF_INET, lib.bindAddress.c_str(), &address.sin_addr) != 1 ||
      ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ReportOpenError(lib, 96, "bind", errno);
    return false;
  }
  if (::listen(listener.get(), 100) != 0) {
    ReportOpenError(lib, 80, "listen", errno);
    return false;
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  lib.stopRead.reset(ends[0]);
  lib.stopWrite.reset(ends[1]);
  lib.listener = std::move(listener);
  lib.tcpConnections = 0;
  lib.acceptThread = std::thread([&lib, reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    AcceptLoop(lib);
  });
  return true;
}

}  // namespace

void PauseUnless(const Watched<bool>& stop, std::uint32_t ms) {
  stop.signal().Pause(ms, [&] { return stop.load(); });
}

void PauseUnlessStopped(const Library& lib, std::uint32_t ms) { PauseUnless(lib.serialStop, ms); }

namespace {

void StartLoop(Library& lib, std::function<void()> body) { Launch(lib.loops.emplace_back(), std::move(body)); }

// Joined on the clock, so that virtual time goes on for the threads' last waits.
void JoinAll(std::vector<Worker>& threads) {
  for (Worker& w : threads) {
    w.done->changed.WaitUntil(kiv::clock::kNever, [&] { return w.done->flag.load(); });
    w.thread.join();
  }
  threads.clear();
}

}  // namespace

// Each transport of the interface type on its own thread; every one of them for ZLY_IF_ALL
// (RS-232C on port 1 when its settings were given, USB on port 2, IrDA on port 3 or the ports
// its device table names, TCP in raw mode on the ports after those).
bool StartTransports(Library& lib) {
  const std::uint8_t type = lib.interfaceType;
  const bool all = type == ZLY_IF_ALL;
  lib.serialStop = false;
  lib.irdaStop = false;
  lib.irdaConnections = 0;
  if (type == ZLY_IF_TCPIP || type == ZLY_IF_TCPIP_NEW || all) {
    if (!StartTcp(lib)) return false;
  }
  if (type == ZLY_IF_RS232C || (all && lib.rs232cGiven)) StartLoop(lib, [&lib] { SerialLoop(lib); });
  if (type == ZLY_IF_USB || all) StartLoop(lib, [&lib, all] { UsbLoop(lib, all ? 2 : 1); });
  if (type == ZLY_IF_BSBB_IOBOX || all) {
    if (lib.osClass == 1) {
      StartLoop(lib, [&lib, all] { IrlmpLoop(lib, all ? 3 : 1); });
    } else if (lib.maxDevice > 1) {
      StartLoop(lib, [&lib] { IrdaMultiLoop(lib); });
    } else {
      StartLoop(lib, [&lib, all] { IrdaSingleLoop(lib, all ? 3 : 1); });
    }
  }
  return !lib.loops.empty() || lib.acceptThread.joinable();
}

void StopTransports(Library& lib) {
  // Every session ends now, also one idle in the terminal's turn or blocked in a receive.
  for (int p = 1; p < kPortCount; ++p) {
    PortSlot& slot = lib.Port(p);
    slot.state.libraryEnding = true;
    if (slot.state.connected.load()) slot.state.abort = true;
    kiv::MutexLock lock(slot.mutex);
    if (slot.socketFd >= 0) ::shutdown(slot.socketFd, SHUT_RDWR);
  }
  if (lib.stopWrite) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(lib.stopWrite.get(), &b, 1);
  }
  if (lib.acceptThread.joinable()) lib.acceptThread.join();
  lib.serialStop = true;
  lib.irdaStop = true;
  JoinAll(lib.loops);
  std::vector<Worker> workers;
  {
    kiv::MutexLock lock(lib.workersMutex);
    workers.swap(lib.workers);
  }
  JoinAll(workers);
  lib.listener.reset();
  lib.stopRead.reset();
  lib.stopWrite.reset();
  lib.tcpConnections = 0;
}

}  // namespace kiv::zly
