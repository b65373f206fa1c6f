// The one state of the link library: settings taken at initialisation, 256 ports, the session
// objects of connected ports and the threads that serve them.
#pragma once

#include <array>
#include <functional>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "delayed_tasks.h"
#include "usb_transport.h"
#include "kivzlynk/port_state.h"
#include "kivzlynk/session.h"
#include "kivzlynk/zly_api.h"
#include "platform/base/locking.h"
#include "platform/base/unique_fd.h"

namespace kiv::zly {

inline constexpr int kPortCount = 256;
inline constexpr int kKindNone = 255;
inline constexpr int kKindSerial = 0;
inline constexpr int kKindTcp = 2;
inline constexpr int kKindIrda = 3;
inline constexpr int kKindUsb = 4;
inline constexpr char16_t kDefaultIrdaAdapter[] = u"NELVO IRQuill USB Infrared";

// What a port shares beyond PortState with the connection threads.
struct PortSlot {
  explicit PortSlot(int number) : state(number) {}
  PortState state;
  std::atomic<bool> taken{false};
  std::atomic<int> kind{kKindNone};
  // The command limits a new session starts from: set by ZLYInit before its threads start.
  std::uint32_t defaultRunWait = 0, defaultReqWait = 0, defaultRetry = 0;
  kiv::Mutex mutex;
  std::shared_ptr<Session> session KIV_GUARDED_BY(mutex);  // kept alive by whoever uses it
  std::string peerAddress KIV_GUARDED_BY(mutex);
  std::uint32_t peerPort KIV_GUARDED_BY(mutex) = 0;
  std::string deviceName KIV_GUARDED_BY(mutex);  // of an IrDA terminal, at most 22 bytes
  int socketFd KIV_GUARDED_BY(mutex) = -1;  // of the connection, shut down to end a blocked session at once
};

// A thread of the library and the mark it sets as its last act, which its joiner waits for on
// the clock (a join would hold virtual time still while the thread's last waits run).
struct Worker {
  struct Done {
    ChangeSignal changed;
    Watched<bool> flag{changed, false};
  };
  std::thread thread;
  std::shared_ptr<Done> done = std::make_shared<Done>();
};

class Library {
 public:
  static Library& Get();

  // Serialises Init and DeInit. It guards no field: the settings below are written by Init
  // before it starts the threads that read them, and by nobody after.
  kiv::Mutex apiMutex;
  std::atomic<bool> initialised{false};
  // Raised by the stop flags below: the loops' pauses and the ports' line waits sleep on it.
  ChangeSignal stopChanged;
  Watched<bool> stopping{stopChanged, false};

  std::uint8_t interfaceType = 0;
  win::HWND hwnd = 0;
  std::uint32_t message = 0;
  LinkSettings settings;
  // The client's terminal folders (ZLYSetTerminalFolders), taken by each ZLYInit.
  std::string clientTerminalRoots;
  std::string clientTerminalReadRoots;
  std::string clientTerminalKeepOut;
  std::uint32_t tcpMaxIo = 0;
  std::uint32_t tcpPort = 0;
  std::string bindAddress = "0.0.0.0";
  bool tableGiven = false;
  std::array<std::string, 254> ipTable;

  std::array<std::unique_ptr<PortSlot>, kPortCount> ports;
  PortSlot& Port(int number) { return *ports[static_cast<std::size_t>(number)]; }

  // Threads of the transports, joined by the stop worker.
  std::unique_ptr<DelayedTasks> notifications;
  std::atomic<bool> openAllPending{false};

  // The RS-232C, USB and IrDA loops, each on a thread of its own (every one of them when every
  // interface runs).
  bool rs232cGiven = false;
  ZlyRs232cParams rs232c;
  std::uint32_t usbConnectTimeout = 0;
  UsbSettings usbSettings = DefaultUsbSettings();
  std::atomic<bool> usbClosed{false};  // ZLYClose of the USB port, for the USB loop
  int osClass = 5;                     // OsClass() at ZLYInit
  Watched<bool> serialStop{stopChanged, false};  // ends the RS-232C and USB loops and their waits
  Watched<bool> irdaStop{stopChanged, false};
  std::vector<Worker> loops;
  std::uint32_t maxDevice = 1;
  std::uint32_t sessionWaitTime = 6000;
  std::uint32_t multipleWaitTime = 15000;
  bool chainReset = false;
  bool deviceTableGiven = false;
  std::array<std::string, 127> deviceTable;
  // The description of the infrared adapter the IrDA loop resets between sessions.
  std::u16string irdaAdapter{kDefaultIrdaAdapter};
  std::atomic<int> irdaConnections{0};

  // The TCP listener.
  UniqueFd listener;
  UniqueFd stopRead;
  UniqueFd stopWrite;
  std::thread acceptThread;
  std::atomic<int> tcpConnections{0};
  kiv::Mutex workersMutex;
  // Connection threads; finished ones are joined by the next accept.
  std::vector<Worker> workers KIV_GUARDED_BY(workersMutex);
  std::thread deinitThread;

  void Notify(LinkEvent event, int port, Delivery delivery = Delivery::Post);
  void Log(int port, std::string_view text, bool timeStamp = true);

  // The port check of the exports: 0, or the code to return.
  std::int32_t CheckPort(std::uint32_t port, bool connected, bool notRunning);
  bool PortInRange(std::uint32_t port) const;
  // Port 1 of the USB type, port 2 when every interface runs.
  bool IsUsbPort(std::uint32_t port) const {
    return (interfaceType == ZLY_IF_USB && port == 1) || (interfaceType == ZLY_IF_ALL && port == 2);
  }
  // Port 1 of the RS-232C type and of the every-interface type.
  bool IsSerialPort(std::uint32_t port) const {
    return (interfaceType == ZLY_IF_RS232C || interfaceType == ZLY_IF_ALL) && port == 1;
  }

 private:
  Library();
};

// Connection manager (connection_manager.cpp).
bool StartTransports(Library& lib);
void StopTransports(Library& lib);
// Errors before any port is known: error record 0 and ZLY_OPEN_ERROR 0.
// An error before any port is known: its record (0; for the IrDA errors of a single device 1, or 3
// on the every-interface type, where ZLYReadErrStat can read it) and ZLY_OPEN_ERROR.
enum class OpenErrorFrom { Tcp, Irda };
void ReportOpenError(Library& lib, int code, const char* call, int error, OpenErrorFrom from = OpenErrorFrom::Tcp);
// Runs body on a connection thread that the stop worker joins.
void StartWorker(Library& lib, std::function<void()> body);
// Binding of a connection to port p (kind, log line, the descriptor a stop shuts down; -1 for
// none): the port's state, ZLY_OPEN_END, a new session. The teardown after the session and the
// transport's close: ZLY_CLOSE_END when the port is no longer open requested.
std::shared_ptr<Session> BindConnection(Library& lib, int p, int kind, const std::string& logLine, int fd);
void TearDownConnection(Library& lib, int p, std::shared_ptr<Session> session);
// The session of the connection on port p (its transport of the given kind); with every
// interface, each data operation goes by the port's kind (kind_route.h). A stopping library
// runs none.
int RunSession(Library& lib, int p, int kind, Session& session, Transport& transport);
// The RS-232C connection loop (serial_loop.cpp) and the USB loop (usb_loop.cpp) until
// serialStop; the IrDA loops (irda_loop.cpp) until irdaStop.
void SerialLoop(Library& lib);
void UsbLoop(Library& lib, int port);
void IrdaSingleLoop(Library& lib, int port);
void IrdaMultiLoop(Library& lib);
void IrlmpLoop(Library& lib, int port);
// 1 the adapter was disabled and enabled again, 0 none found or not on this system, -1 failure.
int ResetIrdaAdapter(Library& lib);
// Waits ms on the clock; the stop flag ends the wait at once.
void PauseUnlessStopped(const Library& lib, std::uint32_t ms);
void PauseUnless(const Watched<bool>& stop, std::uint32_t ms);

// Settings, debug level and log (debug_log.cpp).
void ReadLinkSettings(Library& lib);
int ReadDebugLevel();
void WriteDebugLog(int port, std::string_view text, bool timeStamp);

}  // namespace kiv::zly
