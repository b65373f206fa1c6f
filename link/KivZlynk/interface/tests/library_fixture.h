// The link library driven through its exports by a test window that records every link
// notification, with terminals that dial the PC over loopback TCP; on the virtual clock.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../../../platform/tests/free_port.h"
#include "../../../../platform/tests/temp_machine.h"
#include "kivzlynk/zly_api.h"
#include "kivzlynk/zly_constants.h"
#include "library.h"
#include "platform/clock/clock.h"
#include "platform/devices/serial_ports.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "terminal_link.h"
#include "terminal_usb.h"

namespace kiv::zly {

constexpr win::UINT kLinkMessage = win::WM_APP + 7;

struct Event {
  std::uint32_t event;
  std::int32_t port;
  bool operator==(const Event&) const = default;
};

class LinkLibrary : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    kiv::clock::UseVirtual(true);
    MakeDir("C/KIV");
    kiv::windows::WindowOptions options;
    options.title = u"link test";
    options.proc = [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
      if (m == kLinkMessage) {
        events.push_back({static_cast<std::uint32_t>(w), static_cast<std::int32_t>(l)});
        if (onEvent) onEvent(events.back());
      }
      return win::DefWindowProc(h, m, w, l);
    };
    window = kiv::windows::Create(options);
    params.hwnd = window;
    params.message = kLinkMessage;
    params.retcode = 62721;
    params.max_send_size = 2032;
    std::snprintf(params.path, sizeof params.path, "C:\\KIV\\");
  }

  void TearDown() override {
    // A held open of the line would hold the library's end.
    if (!heldLine_.empty()) kiv::serial::SetPeerAnswer(heldLine_, kiv::serial::PeerAnswer::Open);
    if (Library::Get().initialised.load()) {
      ZLYDeInit();
      Pump([] { return !Library::Get().initialised.load() && !Library::Get().stopping.load(); });
    }
    win::DestroyWindow(window);
    kiv::clock::UseReal();
    TempMachine::TearDown();
  }

  // Dispatches the window's messages until done() or limitMs of clock time.
  bool Pump(const std::function<bool()>& done, std::uint64_t limitMs = 60000) {
    const std::uint64_t deadline = kiv::clock::DeadlineAfter(limitMs);
    while (!done()) {
      if (kiv::clock::NowMs() > deadline) return false;
      DispatchAndPause();
    }
    return true;
  }
  // The same, bounded in host time: under a scaled clock the library's threads may fall behind
  // the clock on a loaded machine, so a bound in clock time would be a guess at their pace.
  bool Await(const std::function<bool()>& done, std::chrono::milliseconds hostBound = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + hostBound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      DispatchAndPause();
    }
    return true;
  }
  static void DispatchAndPause() {
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    win::Sleep(1);
  }
  bool Seen(Event e) { return std::find(events.begin(), events.end(), e) != events.end(); }

  std::int32_t InitTcp(std::uint32_t maxIo, const ZlyIpEntry* table = nullptr, std::uint8_t type = ZLY_IF_TCPIP_NEW) {
    params.inter_face = type;
    tcpPort = kiv::testing::FreeLoopbackPort();
    return ZLYInit(&params, nullptr, maxIo, static_cast<std::uint32_t>(tcpPort), table, 0, 0, 0, 0, nullptr, 0);
  }

  // A terminal that dials the PC from the given loopback address.
  UniqueFd Dial(const char* from = "127.0.0.1") {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in pc{};
    pc.sin_family = AF_INET;
    pc.sin_port = htons(static_cast<std::uint16_t>(tcpPort));
    ::inet_pton(AF_INET, "127.0.0.1", &pc.sin_addr);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&pc), sizeof pc), 0);
    return fd;
  }

  // The session number the PC's identification told the terminal, from the reply to the
  // terminal's first planned frame; none without it.
  static std::optional<std::uint16_t> SessionNumberTold(const termpeer::TerminalSimulator& sim) {
    if (sim.planReplies.empty()) return std::nullopt;
    const auto identity = termpeer::ReadIdentity(sim.planReplies.front());
    if (!identity) return std::nullopt;
    return identity->session;
  }

  // Each end of a session on the serial or USB line drops the terminal's line and holds the
  // PC's next open of it, so that the open's purge cannot take what the next terminal says.
  void HoldOpensAfterEachEnd(const std::u16string& line) {
    heldLine_ = line;
    onEvent = [line](const Event& e) {
      if (e != Event{ZLY_INDICATION_END, 1}) return;
      kiv::serial::SetPeerLine(line, kiv::serial::PeerLine::Dsr, false);
      kiv::serial::SetPeerAnswer(line, kiv::serial::PeerAnswer::Hold);
    };
  }
  // The next terminal comes on the line: once the last open is gone, the held one goes on.
  bool ReadyForNextTerminal(const std::u16string& line) {
    if (kiv::serial::ReadLines(line).answer == kiv::serial::PeerAnswer::Hold) {
      if (!Pump([&] { return !kiv::serial::ReadLines(line).dtr; })) return false;
      kiv::serial::SetPeerAnswer(line, kiv::serial::PeerAnswer::Open);
    }
    kiv::serial::SetPeerLine(line, kiv::serial::PeerLine::Dsr, true);
    return Pump([&] { return kiv::serial::ReadLines(line).dtr; });
  }

  // A terminal on port 1 that says who it is and ends its session itself: the session number
  // the PC told it, once the PC has let go of it (none when that did not come).
  std::optional<std::uint16_t> SessionTheTerminalEnds(UniqueFd stream) {
    const auto ends = [this] { return std::count(events.begin(), events.end(), Event{ZLY_INDICATION_END, 1}); };
    const auto before = ends();
    termpeer::TerminalSimulator sim;
    sim.PlanFrame(termpeer::UsbOpening());
    sim.PlanLast(termpeer::EndFrame(0, 0));
    termpeer::TerminalLink link(sim, std::move(stream));
    const bool ended = Pump([&] { return ends() > before; }) &&
                       Pump([] { return !Library::Get().Port(1).state.connected.load(); });
    link.Stop();
    link.Join();
    return ended ? SessionNumberTold(sim) : std::nullopt;
  }

  void SetDebugLevel(const std::u16string& level) { SetLibraryValue(u"ZLYDbgLogLvl", level); }

  // A string value of the library's registry key.
  static void SetLibraryValue(const char16_t* name, const std::u16string& value) {
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"Software\\NELVO\\QDSYS\\BSI", 0, nullptr, 0,
                                  win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.c_str()),
                       static_cast<win::DWORD>((value.size() + 1) * sizeof(char16_t)));
    win::RegCloseKey(key);
  }

  // The debug log of a port, in the program's folder.
  static std::string DebugLog(int port) {
    std::ifstream in(kiv::process::ProgramFolder() / ("ZLYNKLIBDebugLog_" + std::to_string(port) + ".txt"),
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  ZlyInitParams params;
  win::HWND window = 0;
  int tcpPort = 0;
  std::vector<Event> events;
  // Runs on the window's thread as each event comes; a sent event (ZLY_INDICATION_END) holds
  // the library's thread until it returns.
  std::function<void(const Event&)> onEvent;

 private:
  std::u16string heldLine_;
};

}  // namespace kiv::zly
