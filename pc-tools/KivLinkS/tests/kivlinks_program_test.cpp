// The server-mode link program as its own process on a PC machine, with test terminals that dial
// it over loopback TCP and start their own transfers: the port is closed and opened again after
// each terminal, one-shot mode ends after the first, WM_CLOSE ends the program cleanly.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../../platform/tests/free_port.h"
#include "../../../platform/tests/program_runs.h"
#include "../../../platform/tests/temp_machine.h"
#include "../../KivLink/tests/link_watcher.h"
#include "kivlinks/kivlinks_dlg.h"
#include "kivzlynk/zly_records.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "terminal_link.h"

namespace kiv::links {
namespace {

namespace fs = std::filesystem;
using kiv::link::testing::Event;
using kiv::link::testing::Watcher;
constexpr win::DWORD kBoundMs = 30000;

class ServerLink : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    MakeDir("C/Kiv/VUVUDUZ/IN");
    fs::copy_file(kiv::process::ProgramFolder() / "KivLinkS", root_ / "C/Kiv/VUVUDUZ/KivLinkS");
    MakeFile("C/Kiv/VUVUDUZ/en/KivMsgDM.ini", "[MESSAGE]\r\n7006=already running\r\n7007=KivLinkS\r\n");
    ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", kiv::process::ProgramFolder().c_str(), 1);
    ::setenv("KIV_CLOCK", "scaled:10", 1);  // the 3000 ms wait at the end passes in 0.3 s
    port_ = kiv::testing::FreeLoopbackPort();
  }
  void TearDown() override {
    for (win::HANDLE process : processes_) {
      if (win::WaitForSingleObject(process, 0) != win::WAIT_OBJECT_0) {
        if (const win::HWND w = win::FindWindow(nullptr, u"NELVO_KIVLINK_S")) win::PostMessage(w, win::WM_CLOSE, 0, 0);
      }
      EXPECT_EQ(win::WaitForSingleObject(process, kBoundMs), win::WAIT_OBJECT_0);
      win::CloseHandle(process);
    }
    ::unsetenv("KIV_MSGBOX_LOG");
    ::unsetenv("KIV_CLOCK");
    TempMachine::TearDown();
  }

  void WriteProfile(const std::string& more = "", const char* name = "KivLinkS.ini") {
    MakeFile(fs::path("C/Kiv/VUVUDUZ") / name, "[COMMON]\r\nIF=NEW_ETHERNET\r\n[ETHERNET]\r\nPORTNO=" +
                                                   std::to_string(port_) + "\r\nMAX_IO=1\r\n" + more);
  }
  win::HANDLE Start(const std::u16string& arguments = u"") {
    const win::HANDLE process = kiv::testing::StartProgram(root_ / "C/Kiv/VUVUDUZ/KivLinkS", arguments);
    if (process != 0) processes_.push_back(process);
    return process;
  }
  static std::uint32_t ExitCode(win::HANDLE process) { return kiv::testing::ExitCodeOf(process, kBoundMs); }
  static bool Ended(win::HANDLE process) { return win::WaitForSingleObject(process, 0) == win::WAIT_OBJECT_0; }

  // One terminal that sends a file and ends its session; it dials again while the PC's port is
  // not (yet or again) open. True when the PC took the file and the session ended normally.
  bool TerminalSends(const std::string& name, const std::string& content) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (std::chrono::steady_clock::now() < deadline) {
      kiv::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
      sockaddr_in pc{};
      pc.sin_family = AF_INET;
      pc.sin_port = htons(static_cast<std::uint16_t>(port_));
      pc.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&pc), sizeof pc) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      termpeer::TerminalSimulator sim;
      sim.PlanFiles({{"C:\\Kiv\\VUVUDUZ\\IN\\" + name, termpeer::Bytes(content.begin(), content.end()), {1, 1, 2024}, {}, 0}},
                    false);
      sim.PlanLast(termpeer::EndFrame(0, 0));
      termpeer::TerminalLink link(sim, std::move(fd));
      while (!link.Finished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      link.Stop();
      link.Join();
      if (sim.EndSent()) return true;
      if (!sim.received.empty()) return false;  // served, but not to its end
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // hung up on at once: not open
    }
    return false;
  }

  std::vector<std::string> Boxes() { return kiv::testing::BoxTexts(root_ / "boxes.log"); }

  int port_ = 0;
  std::vector<win::HANDLE> processes_;
};

TEST_F(ServerLink, ServesTerminalsSessionAfterSessionAndEndsOnWmClose) {
  WriteProfile();
  Watcher watcher;
  const win::HANDLE link = Start();
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "s" + std::to_string(i) + ".txt";
    ASSERT_TRUE(TerminalSends(name, "terminal " + std::to_string(i))) << i;
    EXPECT_EQ(Content("C/Kiv/VUVUDUZ/IN/" + name), "terminal " + std::to_string(i));
  }
  EXPECT_FALSE(Ended(link));
  // The port closes after each terminal and opens again for the next: the WM_CLOSE comes once
  // the third terminal's port has closed (a WM_CLOSE at any moment has a test of its own).
  const auto countIn = [](const std::vector<Event>& events, Event e) {
    return std::count(events.begin(), events.end(), e);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (countIn(watcher.Events(), {kiv::zly::ZLY_CLOSE_END, 1}) < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const win::HWND window = win::FindWindow(nullptr, u"NELVO_KIVLINK_S");
  ASSERT_NE(window, 0u);
  EXPECT_FALSE(win::IsWindowVisible(window));
  win::PostMessage(window, win::WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(link), 0u);
  // Every event reached the watcher: three served terminals, the port closed after each and
  // at the end, and the library's last word (DeInit) on port 0.
  const std::vector<Event> events = watcher.Events();
  const auto count = [&](Event e) { return countIn(events, e); };
  EXPECT_EQ(count({kiv::zly::ZLY_OPEN_END, 1}), 3);
  EXPECT_EQ(count({kiv::zly::ZLY_INDICATION_END, 1}), 3);
  EXPECT_EQ(count({kiv::zly::ZLY_CLOSE_END, 1}), 4);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), (Event{kiv::zly::ZLY_COMMAND_END, 0}));
  EXPECT_EQ(events.back(), (Event{kiv::zly::ZLY_COMMAND_END, 0}));
  EXPECT_TRUE(Boxes().empty());
}

// A WM_CLOSE that comes while a port's close is under way: the close asked again answers that
// the port is closed, but its end is still to come, and the library ends only after it.
TEST_F(ServerLink, AWmCloseDuringAPortsCloseWaitsForThatCloseToEnd) {
  WriteProfile();
  Watcher watcher;
  const win::HANDLE link = Start();
  ASSERT_TRUE(TerminalSends("one.txt", "one"));
  const auto closes = [&] {
    const std::vector<Event> events = watcher.Events();
    return std::count(events.begin(), events.end(), Event{kiv::zly::ZLY_CLOSE_END, 1});
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (closes() < 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const win::HWND window = win::FindWindow(nullptr, u"NELVO_KIVLINK_S");
  ASSERT_NE(window, 0u);
  // Both in the queue before the library can tell the first close's end.
  win::PostMessage(window, win::WM_COMMAND, kiv::links::kIdCloseAll, 0);
  win::PostMessage(window, win::WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(link), 0u);
  const std::vector<Event> events = watcher.Events();
  EXPECT_EQ(closes(), 2);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (Event{kiv::zly::ZLY_COMMAND_END, 0}));
}

TEST_F(ServerLink, OneShotModeEndsAfterTheFirstTerminal) {
  WriteProfile("[MODE]\r\n1SHOT=on\r\n");
  const win::HANDLE link = Start();
  ASSERT_TRUE(TerminalSends("once.txt", "only"));
  EXPECT_EQ(ExitCode(link), 0u);
  EXPECT_EQ(Content("C/Kiv/VUVUDUZ/IN/once.txt"), "only");
}

TEST_F(ServerLink, ASecondStartWarnsOnlyWithoutDataServerAndArgument) {
  WriteProfile();
  WriteProfile("", "other.ini");
  const win::HANDLE first = Start();
  // The first instance holds its window (and so its mutex) once it is found by title.
  while (win::FindWindow(nullptr, u"NELVO_KIVLINK_S") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  struct Case {
    std::u16string arguments;
    bool dataServer;
    bool warned;
  };
  const Case cases[] = {{u"", false, true}, {u"other.ini", false, false}, {u"", true, false}};
  for (const Case& c : cases) {
    fs::remove(root_ / "boxes.log");
    std::optional<Watcher> server;
    if (c.dataServer) server.emplace(u"NELVO_KIVDB");
    EXPECT_EQ(ExitCode(Start(c.arguments)), 0u);
    EXPECT_EQ(Boxes(), c.warned ? std::vector<std::string>{"already running"} : std::vector<std::string>{})
        << kiv::text::Utf16ToUtf8(c.arguments) << " " << c.dataServer;
  }
  EXPECT_FALSE(Ended(first));
  // [APP] EXIT=1 ends before anything else, even while another instance runs: no box.
  fs::remove(root_ / "boxes.log");
  WriteProfile("[APP]\r\nEXIT=1\r\n", "exit.ini");
  EXPECT_EQ(ExitCode(Start(u"exit.ini")), 0u);
  EXPECT_TRUE(Boxes().empty());
}

// WM_CLOSE may come while the library still initialises or a port still opens: the program
// goes on closing from that step's end and ends in every case.
TEST_F(ServerLink, AWmCloseAtAnyMomentAfterTheStartEndsTheProgram) {
  WriteProfile();
  for (const int delayMs : {0, 2, 10, 30, 80, 200}) {
    const win::HANDLE link = Start();
    ASSERT_NE(link, 0u);
    win::HWND window = 0;
    while ((window = win::FindWindow(nullptr, u"NELVO_KIVLINK_S")) == 0 && !Ended(link))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    win::PostMessage(window, win::WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(link), 0u) << "WM_CLOSE " << delayMs << " ms after the window came";
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ServerLink, TheNavigatorBlinksWhileTerminalsComeAndRestsAfterwards) {
  WriteProfile();
  fs::copy_file(kiv::process::ProgramFolder() / "KivNavi", root_ / "C/Kiv/VUVUDUZ/KivNavi");
  MakeFile("C/Kiv/VUVUDUZ/en/KivNavi.ini", "[APP]\r\nTOOLTIP=Datrove\r\n");
  ::setenv("KIV_TRAY_LOG", (root_ / "tray.log").c_str(), 1);
  const win::HANDLE navi = kiv::testing::StartProgram(root_ / "C/Kiv/VUVUDUZ/KivNavi", u"");
  ASSERT_NE(navi, 0u);
  while (win::FindWindow(nullptr, u"NELVO_KIVNAVI") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const win::HANDLE link = Start();
  ASSERT_TRUE(TerminalSends("n1.txt", "one"));
  ASSERT_TRUE(TerminalSends("n2.txt", "two"));
  win::PostMessage(win::FindWindow(nullptr, u"NELVO_KIVLINK_S"), win::WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(link), 0u);
  // A second of the scaled clock without events brings the idle icon back.
  const auto idleBack = [&] {
    std::ifstream in(root_ / "tray.log");
    std::string last;
    for (std::string line; std::getline(in, line);) last = line;
    return last.rfind("tray modify id=0 icon=128", 0) == 0;
  };
  for (int i = 0; i < 3000 && !idleBack(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(kiv::testing::ExitCodeOf(kiv::testing::StartProgram(root_ / "C/Kiv/VUVUDUZ/KivNavi", u"/close")), 0u);
  EXPECT_EQ(kiv::testing::ExitCodeOf(navi), 0u);
  win::CloseHandle(navi);
  ::unsetenv("KIV_TRAY_LOG");
  std::vector<std::string> icons;
  std::ifstream in(root_ / "tray.log");
  for (std::string line; std::getline(in, line);) icons.push_back(line.substr(0, line.find(" tip=")));
  ASSERT_GE(icons.size(), 4u);
  EXPECT_EQ(icons.front(), "tray add id=0 icon=128");
  EXPECT_EQ(icons[1], "tray modify id=0 icon=129");
  EXPECT_EQ(icons[icons.size() - 2], "tray modify id=0 icon=128");
  EXPECT_EQ(icons.back(), "tray delete id=0");
}

}  // namespace
}  // namespace kiv::links
