// A PC machine with a link work folder, a session on one end of a socket pair and the terminal
// simulator on the other, on the virtual clock.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "../../../platform/tests/temp_machine.h"
#include "kivzlynk/session.h"
#include "kivzlynk/stream_transport.h"
#include "platform/clock/clock.h"
#include "terminal_link.h"

namespace kiv::zly {

class LinkSession : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    kiv::clock::UseVirtual(true);
    // The test thread takes part in the clock from the start: time waits for it.
    kiv::clock::EnrollThisThread();
    MakeDir("C/KIV");
    settings.workPath = "C:\\KIV\\";
    settings.retcode = 62721;
    settings.notify = [this](LinkEvent event, int, Delivery) { OnEvent(event); };
    port.connected = true;
  }

  void TearDown() override {
    kiv::clock::UseReal();
    TempMachine::TearDown();
  }

  // One session against the simulator; its result.
  int RunSession() {
    return RunSessionWith([](Session&) {});
  }

  // The same, with the session on a thread of its own while application runs on this one.
  int RunSessionWith(const std::function<void(Session&)>& application) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    StreamTransport transport{UniqueFd(fds[0]), timeouts};
    Session session(settings, port);
    session.SetSessionNumber(sessionNumber);
    int result = -1;
    {
      termpeer::TerminalLink link(sim, UniqueFd(fds[1]));
      std::atomic<bool> done{false};
      std::thread thread([&, reservation = kiv::clock::Participant::Reserve()]() mutable {
        kiv::clock::Participant participant(std::move(reservation));
        result = session.Run(transport);
        transport.Close();
        done = true;
      });
      application(session);
      // A wait on the clock, so that virtual time goes on for the session meanwhile.
      while (!done.load()) win::Sleep(1);
      thread.join();
      link.Join();
    }
    sessionNumber = session.SessionNumber();
    return result;
  }

  // What the application sees: events, and data frames it fetches as soon as they arrive.
  void OnEvent(LinkEvent event) {
    std::lock_guard lock(mutex);
    events.push_back(event);
    if (event == ZLY_COMMAND_END && port.dataPending.load()) {
      kiv::MutexLock records(port.recordsMutex);
      fetched.push_back(port.data);
      port.data = ZlyDataRecord{};
      port.dataPending = false;
    }
  }

  int Count(LinkEvent event) {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }

  static termpeer::Bytes Pattern(std::size_t n, unsigned seed) {
    termpeer::Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return b;
  }
  static std::string Text(const termpeer::Bytes& b) { return std::string(b.begin(), b.end()); }
  static termpeer::Bytes Bytes(const std::string& s) { return termpeer::Bytes(s.begin(), s.end()); }

  LinkSettings settings;
  // A frame's bytes must follow within 5 s here (a minute by default): the same code, fewer
  // steps of the virtual clock.
  StreamTimeouts timeouts{5000, 1000, 5000};
  PortState port{1};
  termpeer::TerminalSimulator sim;
  std::uint16_t sessionNumber = 0;
  std::mutex mutex;
  std::vector<LinkEvent> events;
  std::vector<ZlyDataRecord> fetched;
};

}  // namespace kiv::zly
