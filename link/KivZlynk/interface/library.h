// The one state of the link library: settings taken at initialisation, 256 ports, the session
// objects of connected ports and the threads that serve them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "delayed_tasks.h"
#include "kivzlynk/port_state.h"
#include "kivzlynk/session.h"
#include "kivzlynk/zly_api.h"
#include "platform/base/unique_fd.h"

namespace kiv::zly {

inline constexpr int kPortCount = 256;
inline constexpr int kKindNone = 255;
inline constexpr int kKindTcp = 2;

// What a port shares beyond PortState with the connection threads.
struct PortSlot {
  explicit PortSlot(int number) : state(number) {}
  PortState state;
  std::atomic<bool> taken{false};
  std::atomic<int> kind{kKindNone};
  std::mutex mutex;                 // guards the fields below
  std::shared_ptr<Session> session;  // kept alive by whoever uses it
  std::string peerAddress;
  std::uint32_t peerPort = 0;
  int socketFd = -1;  // of the connection, shut down to end a blocked session at once
  std::uint32_t defaultRunWait = 0, defaultReqWait = 0, defaultRetry = 0;
};

struct Worker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

class Library {
 public:
  static Library& Get();

  std::mutex apiMutex;  // serialises Init and DeInit
  std::atomic<bool> initialised{false};
  std::atomic<bool> stopping{false};

  std::uint8_t interfaceType = 0;
  win::HWND hwnd = 0;
  std::uint32_t message = 0;
  LinkSettings settings;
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

  // The RS-232C or USB loop.
  ZlyRs232cParams rs232c;
  std::uint32_t usbConnectTimeout = 0;
  std::thread serialThread;
  std::atomic<bool> serialStop{false};
  std::atomic<bool> serialLoopDone{false};

  // The TCP listener.
  UniqueFd listener;
  UniqueFd stopRead;
  UniqueFd stopWrite;
  std::thread acceptThread;
  std::atomic<int> tcpConnections{0};
  std::mutex workersMutex;
  std::vector<Worker> workers;  // connection threads; finished ones are joined by the next accept
  std::thread deinitThread;

  void Notify(LinkEvent event, int port, Delivery delivery = Delivery::Post);
  void Log(int port, std::string_view text, bool timeStamp = true);

  // The port check of the exports: 0, or the code to return.
  std::int32_t CheckPort(std::uint32_t port, bool connected, bool notRunning);
  bool PortInRange(std::uint32_t port) const;

 private:
  Library();
};

// Connection manager (connection_manager.cpp).
bool StartTransports(Library& lib);
void StopTransports(Library& lib);
// Binding of a connection to port p (kind, log line, the descriptor a stop shuts down; -1 for
// none): the port's state, ZLY_OPEN_END, a new session. The teardown after the session and the
// transport's close: ZLY_CLOSE_END when the port is no longer open requested.
std::shared_ptr<Session> BindConnection(Library& lib, int p, int kind, const std::string& logLine, int fd);
void TearDownConnection(Library& lib, int p, std::shared_ptr<Session> session);
// The RS-232C connection loop (serial_loop.cpp) and the USB loop (usb_loop.cpp), each on the
// serial thread until serialStop.
void SerialLoop(Library& lib);
void UsbLoop(Library& lib);
// Waits ms on the clock in steps of at most 10 ms that the serial thread's stop ends at once.
void PauseUnlessStopped(const Library& lib, std::uint32_t ms);

// Settings, debug level and log (debug_log.cpp).
void ReadLinkSettings(Library& lib);
int ReadDebugLevel();
void WriteDebugLog(int port, std::string_view text, bool timeStamp);

}  // namespace kiv::zly
