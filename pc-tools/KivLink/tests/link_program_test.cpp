// The link program run as its own process on a PC machine, with the test terminal (kivtermsim)
// dialing it over loopback TCP: the transfer script of its command line, the link command files
// of the add-in services in resident mode, and the ends it comes to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "../../../platform/tests/free_port.h"
#include "../../../platform/tests/pty_pair.h"
#include "../../../platform/tests/program_runs.h"
#include "../../../platform/tests/temp_machine.h"
#include "../../../link/KivZlynk/tests/scenario_files.h"
#include "kivlink/link_ports.h"
#include "link_watcher.h"
#include "kivzlynk/link_errors.h"
#include "terminal_dial.h"
#include "kivzlynk/zly_records.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/clipboard.h"
#include "platform/windows/windows.h"

extern char** environ;

namespace kiv::link {
namespace {

namespace fs = std::filesystem;
constexpr win::DWORD kBoundMs = 30000;

using testing::Event;
using testing::Watcher;

class LinkProgram : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    MakeDir("C/Kiv/VUVUDUZ");
    fs::copy_file(kiv::process::ProgramFolder() / "KivLink", root_ / "C/Kiv/VUVUDUZ/KivLink");
    MakeFile("C/Kiv/VUVUDUZ/en/KivMsgDM.ini",
             "[MESSAGE]\r\n7001=open error\r\n7002=command error\r\n7003=ended\r\n7004=still opening\r\n7007=KivLink\r\n");
    ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    // The programs are copies of build outputs: they find the libraries there.
    ::setenv("LD_LIBRARY_PATH", kiv::process::ProgramFolder().c_str(), 1);
    port_ = kiv::testing::FreeLoopbackPort();
  }
  void TearDown() override {
    for (win::HANDLE process : processes_) {
      if (win::WaitForSingleObject(process, 0) != win::WAIT_OBJECT_0) {
        if (const win::HWND link = win::FindWindow(nullptr, u"NELVO_KIVLINK")) win::PostMessage(link, win::WM_CLOSE, 0, 0);
      }
      EXPECT_EQ(win::WaitForSingleObject(process, kBoundMs), win::WAIT_OBJECT_0);
      win::CloseHandle(process);
    }
    ::unsetenv("KIV_MSGBOX_LOG");
    ::unsetenv("KIV_CLOCK");
    TempMachine::TearDown();
  }

  void WriteLinkIni(const std::string& interfaceName, const std::string& more = "") {
    MakeFile("C/Kiv/VUVUDUZ/KivLink.ini", "[COMMON]\r\nIF=" + interfaceName + "\r\nZLYWAITTIME=10\r\n[ETHERNET]\r\nPORTNO=" +
                                              std::to_string(port_) + "\r\nMAX_IO=1\r\n" + more);
  }

  win::HANDLE Start(const std::u16string& path, const std::u16string& arguments) {
    std::u16string line = u"\"" + path + u"\"" + (arguments.empty() ? u"" : u" " + arguments);
    win::STARTUPINFO startup{};
    win::PROCESS_INFORMATION process{};
    if (!win::CreateProcess(path.c_str(), line.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &startup, &process))
      return 0;
    win::CloseHandle(process.hThread);
    processes_.push_back(process.hProcess);
    return process.hProcess;
  }
  win::HANDLE StartLink(const std::u16string& arguments) {
    return Start(kiv::text::Utf8ToUtf16((root_ / "C/Kiv/VUVUDUZ/KivLink").string()), arguments);
  }
  // The test terminal: dials the link, keeps what it is sent below <root>/terminal.
  win::HANDLE StartTerminal(const std::string& options = "") {
    const std::string args = "--port " + std::to_string(port_) + " --tree " + (root_ / "terminal").string() + options;
    return Start(kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "kivtermsim").string()),
                 kiv::text::Utf8ToUtf16(args));
  }
  static std::uint32_t ExitCode(win::HANDLE process) {
    win::DWORD code = 0xFFFFFFFF;
    if (win::WaitForSingleObject(process, kBoundMs) == win::WAIT_OBJECT_0) win::GetExitCodeProcess(process, &code);
    return code;
  }
  // The boxes shown, by their texts.
  std::vector<std::string> Boxes() { return kiv::testing::BoxTexts(root_ / "boxes.log"); }
  std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  }

  // The pty pair of a serial or USB line under the device-map name (none for the other lines);
  // the terminal's options name its far end where they say {peer}.
  std::unique_ptr<kiv::testing::PtyPair> MakeLine(const char* device, std::string& terminalOptions) {
    if (device == nullptr) return nullptr;
    auto line = std::make_unique<kiv::testing::PtyPair>(root_, device);
    terminalOptions.replace(terminalOptions.find("{peer}"), 6, (root_ / ("peer-" + std::string(device))).string());
    return line;
  }

  int port_ = 0;
  std::vector<win::HANDLE> processes_;
};

TEST_F(LinkProgram, CommandLineModeRunsTheScriptOnceAndEnds) {
  struct Mode {
    const char* interfaceName;
    const char* terminalOptions;
  };
  for (const Mode& mode : {Mode{"NEW_ETHERNET", ""}, Mode{"ETHERNET", " --packets"}}) {
    SCOPED_TRACE(mode.interfaceName);
    fs::remove_all(root_ / "terminal");
    fs::remove(root_ / "boxes.log");
    WriteLinkIni(mode.interfaceName);
    const std::string a = RandomBytes(70000, 1), b = RandomBytes(1, 2);
    MakeFile("C/Data/HTSEND/9/INI/a.ini", a);
    MakeFile("C/Data/HTSEND/9/INI/b.ini", b);
    MakeFile("C/Data/HTSEND/9/INI/skip.txt", "not sent");
    // The program folder stands where the script says %CD%.
    MakeFile("C/Kiv/VUVUDUZ/ApRcv9.scr",
             "/DO \"\\App\\WORK\\INI\\*\"\r\n/SO \"%CD%\\..\\..\\Data\\HTSEND\\9\\INI\\*.ini\" \"\\App\\WORK\\INI\\\"\r\n");
    Watcher watcher;
    const win::HANDLE terminal = StartTerminal(mode.terminalOptions);
    const win::HANDLE link = StartLink(u"\"ApRcv9.scr\"");
    EXPECT_EQ(ExitCode(link), 0u);
    EXPECT_EQ(ExitCode(terminal), 0u);
    EXPECT_TRUE(Content("terminal/App/WORK/INI/a.ini") == a);
    EXPECT_TRUE(Content("terminal/App/WORK/INI/b.ini") == b);
    EXPECT_FALSE(fs::exists(root_ / "terminal/App/WORK/INI/skip.txt"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ended"});
    EXPECT_FALSE(fs::exists(root_ / "C/Kiv/VUVUDUZ/~CMD.scr"));
    // The library's events in their order: open, the script's steps, the end, the close.
    const std::vector<Event> events = watcher.Events();
    const auto at = [&](Event e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    const auto opened = at({kiv::zly::ZLY_OPEN_END, 1});
    const auto closed = at({kiv::zly::ZLY_CLOSE_END, 1});
    const auto done = at({kiv::zly::ZLY_COMMAND_END, 1});
    ASSERT_LT(closed, static_cast<long>(events.size()));
    EXPECT_LT(opened, done);
    EXPECT_LT(done, closed);
    EXPECT_EQ(std::count(events.begin(), events.end(), Event{kiv::zly::ZLY_COMMAND_ERROR, 1}), 0);
  }
}

// KivLink over a serial line, a USB cradle and the infrared link, each with its terminal.
TEST_F(LinkProgram, OverEachLineTheScriptRunsAsOverTcp) {
  struct Line {
    const char* interfaceName;
    const char* device;  // the device-map name of the PC's end; none for the infrared link
    const char* terminalOptions;
  };
  const Line lines[] = {
      {"rs232c\r\n[RS232C]\r\nPort=COM1", "COM1", "--serial {peer} --line COM1"},
      {"usb", "WCEUSBSH001", "--usb {peer} --line WCEUSBSH001"},
      {"B.S/B.B", nullptr, "--irda HT-LINK"},
  };
  // The sync manager's USB serial driver is installed; its first port is the terminal's cradle.
  ASSERT_TRUE(kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\WCEUSBSH"));
  int seed = 5;
  for (const Line& l : lines) {
    SCOPED_TRACE(l.interfaceName);
    fs::remove_all(root_ / "terminal");
    fs::remove(root_ / "boxes.log");
    std::string options = l.terminalOptions;
    const auto line = MakeLine(l.device, options);
    ASSERT_TRUE(line == nullptr || line->ok());
    MakeFile("C/Kiv/VUVUDUZ/KivLink.ini", std::string("[COMMON]\r\nZLYWAITTIME=10\r\nIF=") + l.interfaceName + "\r\n");
    const std::string a = RandomBytes(20000, seed++);
    MakeFile("C/Data/INI/a.ini", a);
    MakeFile("C/Kiv/VUVUDUZ/t.scr", "/SO \"C:\\Data\\INI\\a.ini\" \"\\App\"\r\n");
    const std::string args = options + " --tree " + (root_ / "terminal").string();
    const win::HANDLE terminal = Start(kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "kivtermsim").string()),
                                       kiv::text::Utf8ToUtf16(args));
    const win::HANDLE link = StartLink(u"t.scr");
    EXPECT_EQ(ExitCode(link), 0u);
    EXPECT_EQ(ExitCode(terminal), 0u);
    EXPECT_TRUE(Content("terminal/App/a.ini") == a);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"ended"});
  }
}

// What one run of the scenario left: the programs' ends, the boxes, the events, both trees and
// the wire both ways.
struct ScenarioRun {
  std::uint32_t linkExit = 0, terminalExit = 0;
  std::vector<std::string> boxes;
  std::vector<Event> events;
  std::map<std::string, std::string> pcTree, terminalTree;  // path -> content
  std::string fromPc, toPc;
};

std::map<std::string, std::string> TreeBelow(const fs::path& folder, const fs::path& skipped = {}) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    if (!skipped.empty() && it->path() == skipped) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    tree[fs::relative(it->path(), folder).generic_string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return tree;
}

// KivLink runs the whole scenario script (send, receive, append, update, delete, move,
// information, time, display and buzzer, a child program, attributes) over a serial line, a USB
// cradle and the infrared link, and ends as over TCP: the same boxes and events, the same PC and
// terminal trees, and the same bytes on the wire both ways. The terminal opens each session with
// its identification on every line, as a USB terminal must.
TEST_F(LinkProgram, OverEachLineTheScenarioEndsAsOverTcp) {
  struct Line {
    const char* name;
    std::string linkIni;
    const char* device;  // the device-map name of the PC's end; none for TCP and the infrared link
    std::string terminalOptions;
  };
  const Line lines[] = {
      {"tcp", "NEW_ETHERNET\r\n[ETHERNET]\r\nPORTNO=" + std::to_string(port_) + "\r\nMAX_IO=1", nullptr,
       "--port " + std::to_string(port_)},
      {"rs232c", "rs232c\r\n[RS232C]\r\nPort=COM1", "COM1", "--serial {peer} --line COM1"},
      {"usb", "usb", "WCEUSBSH001", "--usb {peer} --line WCEUSBSH001"},
      {"B.S/B.B", "B.S/B.B", nullptr, "--irda HT-LINK"},
  };
  ASSERT_TRUE(kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\WCEUSBSH"));
  // The terminal's files before its session.
  termpeer::TerminalFiles start;
  kiv::zly::scenario::PutTerminalFiles(start);
  for (const auto& [path, file] : start.All()) {
    std::string host = "start" + path;
    std::replace(host.begin(), host.end(), '\\', '/');
    MakeFile(host, std::string(file.content.begin(), file.content.end()));
  }
  const auto run = [&](const Line& l) {
    SCOPED_TRACE(l.name);
    ScenarioRun out;
    fs::remove_all(root_ / "terminal");
    fs::remove(root_ / "boxes.log");
    fs::remove(root_ / "wire.from-pc");
    fs::remove(root_ / "wire.to-pc");
    // The PC's files below C:\KIV with fixed stamps (their headers go on the wire), the script
    // in the program's folder.
    for (const auto& e : fs::directory_iterator(root_ / "C/Kiv"))
      if (e.path().filename() != "VUVUDUZ") fs::remove_all(e.path());
    kiv::zly::scenario::MakePcFiles([this](const fs::path& p, std::string_view content) {
      MakeFile("C/Kiv" / p.lexically_relative("C/KIV"), content);
    });
    fs::rename(root_ / "C/Kiv/run.scr", root_ / "C/Kiv/VUVUDUZ/run.scr");
    using namespace std::chrono;
    const auto stamp = fs::file_time_type::clock::from_sys(time_point_cast<seconds>(sys_days{year{2024} / 1 / 15} + hours{8} + minutes{30}));
    for (const auto& e : fs::recursive_directory_iterator(root_ / "C/Kiv"))
      if (e.is_regular_file()) fs::last_write_time(e.path(), stamp);
    MakeFile("C/Kiv/VUVUDUZ/KivLink.ini", "[COMMON]\r\nZLYWAITTIME=10\r\nIF=" + l.linkIni + "\r\n");

    std::string options = l.terminalOptions;
    const auto line = MakeLine(l.device, options);
    EXPECT_TRUE(line == nullptr || line->ok());
    options += " --opening --wire " + (root_ / "wire").string() + " --start-tree " + (root_ / "start").string() +
               " --tree " + (root_ / "terminal").string();
    Watcher watcher;
    const win::HANDLE terminal = Start(kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "kivtermsim").string()),
                                       kiv::text::Utf8ToUtf16(options));
    const win::HANDLE link = StartLink(u"run.scr");
    out.linkExit = ExitCode(link);
    out.terminalExit = ExitCode(terminal);
    out.boxes = Boxes();
    // The terminal's port, in order. The library's own notice of its start (port 0, 500 ms after
    // it) comes only when the run lasts that long, which depends on the line's pace.
    for (const Event& e : watcher.Events())
      if (e.port != 0) out.events.push_back(e);
    out.pcTree = TreeBelow(root_ / "C/Kiv", root_ / "C/Kiv/VUVUDUZ");
    out.terminalTree = TreeBelow(root_ / "terminal");
    out.fromPc = Content("wire.from-pc");
    out.toPc = Content("wire.to-pc");
    return out;
  };

  const ScenarioRun tcp = run(lines[0]);
  // The reference run did the whole scenario.
  ASSERT_EQ(tcp.linkExit, 0u);
  ASSERT_EQ(tcp.terminalExit, 0u);
  EXPECT_EQ(tcp.boxes, std::vector<std::string>{"ended"});
  ASSERT_FALSE(tcp.events.empty());
  EXPECT_EQ(tcp.events.front(), (Event{kiv::zly::ZLY_OPEN_END, 1}));
  EXPECT_EQ(tcp.events.back(), (Event{kiv::zly::ZLY_CLOSE_END, 1}));
  EXPECT_EQ(std::count(tcp.events.begin(), tcp.events.end(), Event{kiv::zly::ZLY_COMMAND_ERROR, 1}), 0);
  for (const char* name : {"UP/x.csv", "UP/sub/y.csv", "log.txt"}) EXPECT_EQ(tcp.pcTree.count(name), 1u) << name;
  for (const char* name : {"Flash/app/a.txt", "Flash/app/sub/b.bin", "Flash/app/full.bin", "Flash/moved.txt"})
    EXPECT_EQ(tcp.terminalTree.count(name), 1u) << name;
  EXPECT_EQ(tcp.terminalTree.count("Flash/old.txt"), 0u);
  EXPECT_EQ(tcp.terminalTree.at("Flash/log.txt"), "abc-pc");
  EXPECT_GT(tcp.fromPc.size(), 12000u);
  EXPECT_GT(tcp.toPc.size(), 3000u);

  for (const Line& l : std::span(lines).subspan(1)) {
    const ScenarioRun other = run(l);
    SCOPED_TRACE(l.name);
    EXPECT_EQ(other.linkExit, tcp.linkExit);
    EXPECT_EQ(other.terminalExit, tcp.terminalExit);
    EXPECT_EQ(other.boxes, tcp.boxes);
    EXPECT_EQ(other.events, tcp.events);
    EXPECT_TRUE(other.pcTree == tcp.pcTree);
    EXPECT_TRUE(other.terminalTree == tcp.terminalTree);
    EXPECT_TRUE(other.fromPc == tcp.fromPc) << other.fromPc.size() << " bytes from the PC against " << tcp.fromPc.size();
    EXPECT_TRUE(other.toPc == tcp.toPc) << other.toPc.size() << " bytes to the PC against " << tcp.toPc.size();
  }
}

TEST_F(LinkProgram, AScriptWithAnUpdateSendThenAnUpdateReceiveMovesBothSets) {
  WriteLinkIni("NEW_ETHERNET");
  MakeFile("C/Data/OUT/a.txt", "to the terminal a");
  MakeFile("C/Data/OUT/b.txt", "to the terminal b");
  MakeFile("start/App/DAT/x.dat", "from the terminal x");
  MakeFile("start/App/DAT/y.dat", "from the terminal y");
  MakeFile("C/Kiv/VUVUDUZ/up.scr",
           "/SU \"C:\\Data\\OUT\\*.txt\" \"\\App\\IN\\\"\r\n/RU \"\\App\\DAT\\*.dat\" \"C:\\Data\\IN\"\r\n");
  const win::HANDLE terminal = StartTerminal(" --start-tree " + (root_ / "start").string());
  EXPECT_EQ(ExitCode(StartLink(u"up.scr")), 0u);
  EXPECT_EQ(ExitCode(terminal), 0u);
  EXPECT_EQ(Content("terminal/App/IN/a.txt"), "to the terminal a");
  EXPECT_EQ(Content("terminal/App/IN/b.txt"), "to the terminal b");
  EXPECT_EQ(Content("C/Data/IN/x.dat"), "from the terminal x");
  EXPECT_EQ(Content("C/Data/IN/y.dat"), "from the terminal y");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ended"});
}

TEST_F(LinkProgram, AFailingCommandEndsWithItsBoxAndNoWorkingScript) {
  WriteLinkIni("NEW_ETHERNET");
  MakeFile("C/Kiv/VUVUDUZ/t.scr", "/SO \"C:\\Data\\missing.txt\" \"\\App\"\r\n");
  const win::HANDLE terminal = StartTerminal();
  const win::HANDLE link = StartLink(u"t.scr");
  // The caller of the run sees the failure in the exit code: the box's number.
  EXPECT_EQ(ExitCode(link), static_cast<std::uint32_t>(kMsgCommandError));
  ExitCode(terminal);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"command error"});
  EXPECT_FALSE(fs::exists(root_ / "C/Kiv/VUVUDUZ/~CMD.scr"));
}

TEST_F(LinkProgram, WithoutATerminalThePortIsStillOpeningAndTheProgramEnds) {
  ::setenv("KIV_CLOCK", "scaled:50", 1);  // the 15 s open timer passes in 0.3 s
  WriteLinkIni("NEW_ETHERNET");
  MakeFile("C/Kiv/VUVUDUZ/t.scr", "/B\r\n");
  EXPECT_EQ(ExitCode(StartLink(u"t.scr")), static_cast<std::uint32_t>(kMsgStillOpening));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"still opening"});
}

TEST_F(LinkProgram, ASettingTheLibraryRefusesEndsTheProgramWithoutABox) {
  WriteLinkIni("ETHERNET", "[ETHERNET]\r\nMAX_IO=0\r\n");
  MakeFile("C/Kiv/VUVUDUZ/KivLink.ini", "[COMMON]\r\nIF=ETHERNET\r\n[ETHERNET]\r\nMAX_IO=0\r\n");
  EXPECT_EQ(ExitCode(StartLink(u"t.scr")), 0u);
  EXPECT_TRUE(Boxes().empty());
}

// A hostile terminal against the resident link program, one request a session over TCP.
class TerminalReach : public LinkProgram {
 protected:
  void SetUp() override {
    LinkProgram::SetUp();
    // The close's 3 s pause passes four times faster.
    ::setenv("KIV_CLOCK", "scaled:4", 1);
  }
  // The PC's refusal (the codes of the E frame that ended the session), or none when it did
  // what was asked and the terminal ended the session itself.
  std::optional<termpeer::EndCodes> Ask(const std::function<void(termpeer::TerminalSimulator&)>& plan) {
    std::optional<termpeer::TerminalSimulator> terminal;
    termpeer::ServeOneSession(
        terminal,
        [&](std::optional<termpeer::TerminalSimulator>& s) {
          s.emplace();
          plan(*s);
          s->PlanLast(termpeer::EndFrame(0, 0));
        },
        "127.0.0.1", port_, static_cast<int>(kBoundMs));
    EXPECT_TRUE(terminal.has_value()) << "no session";
    return terminal ? terminal->endedByPc : std::nullopt;
  }
  static std::function<void(termpeer::TerminalSimulator&)> Push(const std::string& name, const std::string& text) {
    return [=](termpeer::TerminalSimulator& t) {
      termpeer::TerminalSimulator::OutgoingFile file;
      file.name = name;
      file.content.assign(text.begin(), text.end());
      t.PlanFiles({file}, true);
    };
  }
  static std::function<void(termpeer::TerminalSimulator&)> Request(termpeer::Frame frame) {
    return [=](termpeer::TerminalSimulator& t) { t.PlanFrame(frame); };
  }
  // Every file of the machine's drive with its bytes.
  std::map<std::string, std::string> DriveFiles() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "C")) {
      if (e.is_regular_file()) files[fs::relative(e.path(), root_).string()] = Content(fs::relative(e.path(), root_).string());
    }
    return files;
  }
};

// Scripts that receive into folders written without their last backslash and send from a
// folder of masters, with and without TERMINAL_ROOT: the terminal reaches the upload folder,
// the receive folders and the roots, never their parents, a sibling, the masters' folder or
// the program folder.
TEST_F(TerminalReach, EveryRequestBeyondTheFoldersIsRefusedAndChangesNothing) {
  struct Folder {
    const char* path;
    const char* file;  // a file in it
  };
  struct Setting {
    const char* name;
    const char* terminalRoot;  // empty: not set
    std::vector<Folder> refused;
    std::vector<const char*> open;
  };
  const std::vector<Folder> scripts = {{"C:\\Kiv", "keep.txt"},      // the parent of the upload folder
                                       {"C:\\Kiv\\SIBLING", "s.txt"},  // beside it
                                       {"C:\\Data", "book.sqlite"},    // the parent of a receive folder
                                       {"C:\\Data\\MT", "m.txt"},      // sent from only
                                       {"C:\\Kiv\\VUVUDUZ", "KivLink.ini"}};
  std::vector<Folder> withRoots = scripts;
  withRoots.push_back({"C:\\Roots", "keep.txt"});
  withRoots.push_back({"C:\\Roots\\C", "c.txt"});
  const Setting settings[] = {
      {"scripts", "", scripts, {"C:\\Kiv\\SRC", "C:\\Kiv\\IN", "C:\\Data\\IN"}},
      {"scripts and roots", " C:\\Roots\\A ;C:\\Roots\\B\\ ; ", withRoots,
       {"C:\\Kiv\\SRC", "C:\\Kiv\\IN", "C:\\Data\\IN", "C:\\Roots\\A", "C:\\Roots\\B"}},
  };
  const auto refused = kiv::zly::ErrorTableRow(kiv::zly::kNotExecuteCommand);
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.name);
    WriteLinkIni("NEW_ETHERNET", std::string("[PC]\r\nSRC_PATH=..\\SRC\r\n") +
                                     (*setting.terminalRoot != 0 ? "TERMINAL_ROOT=" + std::string(setting.terminalRoot) + "\r\n"
                                                                 : ""));
    MakeFile("C/Kiv/VUVUDUZ/Get.scr", "/R \\x\\a.txt C:\\Kiv\\IN\r\n/RR \\y\\*.* C:\\Data\\IN\r\n");
    MakeFile("C/Kiv/VUVUDUZ/MTRecv.scr", "/SO C:\\Data\\MT\\*.txt \\App\\MT\\\r\n");
    for (const char* file : {"C/Kiv/keep.txt", "C/Kiv/SIBLING/s.txt", "C/Kiv/IN/in.txt", "C/Kiv/SRC/up.txt",
                             "C/Data/book.sqlite", "C/Data/IN/in.txt", "C/Data/MT/m.txt", "C/Roots/keep.txt",
                             "C/Roots/A/a.txt", "C/Roots/B/b.txt", "C/Roots/C/c.txt"}) {
      MakeFile(file, std::string("canary ") + file);
    }
    const auto before = DriveFiles();
    const win::HANDLE link = StartLink(u"");
    for (const Folder& folder : setting.refused) {
      SCOPED_TRACE(folder.path);
      const std::string path = folder.path;
      const std::string file = path + "\\" + folder.file;
      const std::string climbed = "C:\\Kiv\\IN\\..\\..\\" + path.substr(3) + "\\*.*";
      const std::function<void(termpeer::TerminalSimulator&)> requests[] = {
          Push(path + "\\pwn.txt", "pwned"),
          Request(termpeer::DeleteRequest(0, file)),
          Request(termpeer::DeleteRequest(3, path + "\\*.*")),
          Request(termpeer::DeleteRequest(0, climbed)),
          Request(termpeer::MoveRequest(file, "C:\\Kiv\\IN\\moved.txt")),
          Request(termpeer::MoveRequest("C:\\Kiv\\IN\\in.txt", path + "\\in.txt")),
      };
      for (const auto& request : requests) {
        const auto answer = Ask(request);
        ASSERT_TRUE(answer) << "carried out";
        EXPECT_EQ(answer->category, refused.category);
        EXPECT_EQ(answer->detail, refused.detail);
      }
    }
    EXPECT_EQ(DriveFiles(), before);
    for (const char* folder : setting.open) {
      EXPECT_FALSE(Ask(Push(std::string(folder) + "\\new.txt", folder))) << folder;
      std::string host = "C/" + std::string(folder).substr(3) + "/new.txt";
      std::replace(host.begin(), host.end(), '\\', '/');
      EXPECT_EQ(Content(host), folder);
    }
    win::PostMessage(win::FindWindow(nullptr, u"NELVO_KIVLINK"), win::WM_CLOSE, 0, 0);
    EXPECT_NE(ExitCode(link), 0xFFFFFFFFu);
    fs::remove_all(root_ / "C/Kiv/IN");
    fs::remove_all(root_ / "C/Data");
    fs::remove_all(root_ / "C/Roots");
  }
}

// A link program killed while a terminal's upload arrives leaves its spool; the next start
// sweeps it, and the file the upload would have replaced is the old one.
TEST_F(TerminalReach, AReceiveCutByAKillLeavesNoSpoolOnceTheProgramRunsAgain) {
  WriteLinkIni("NEW_ETHERNET", "[PC]\r\nSRC_PATH=..\\SRC\r\n");
  MakeFile("C/Kiv/SRC/up.dat", "the old upload");
  const auto spools = [&] {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(root_ / "C/Kiv/SRC")) {
      if (e.path().filename().string().rfind("zly", 0) == 0) found.push_back(e.path());
    }
    return found;
  };
  const win::HANDLE link = StartLink(u"");
  // The terminal falls silent after 40 of the 99 blocks of its 200,000 bytes.
  std::thread terminal([&] {
    std::optional<termpeer::TerminalSimulator> t;
    termpeer::ServeOneSession(
        t,
        [&](std::optional<termpeer::TerminalSimulator>& s) {
          s.emplace();
          s->Arrange(termpeer::TerminalSimulator::Fault::Silence, 'S', 'd', 40);
          termpeer::TerminalSimulator::OutgoingFile file;
          file.name = "C:\\Kiv\\SRC\\up.dat";
          const std::string bytes = RandomBytes(200000, 5);
          file.content.assign(bytes.begin(), bytes.end());
          s->PlanFiles({file}, true);
        },
        "127.0.0.1", port_, static_cast<int>(kBoundMs));
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while ((spools().empty() || fs::file_size(spools().front()) < 40u * 2032u) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(::kill(static_cast<pid_t>(win::GetProcessId(link)), SIGKILL), 0);
  EXPECT_EQ(win::WaitForSingleObject(link, kBoundMs), win::WAIT_OBJECT_0);
  terminal.join();
  ASSERT_EQ(spools().size(), 1u);  // what the kill left
  EXPECT_EQ(Content("C/Kiv/SRC/up.dat"), "the old upload");

  const win::HANDLE again = StartLink(u"");
  EXPECT_FALSE(Ask(Push("C:\\Kiv\\SRC\\next.dat", "the next upload")));
  EXPECT_TRUE(spools().empty());
  EXPECT_EQ(Content("C/Kiv/SRC/up.dat"), "the old upload");
  EXPECT_EQ(Content("C/Kiv/SRC/next.dat"), "the next upload");
  win::PostMessage(win::FindWindow(nullptr, u"NELVO_KIVLINK"), win::WM_CLOSE, 0, 0);
  EXPECT_NE(ExitCode(again), 0xFFFFFFFFu);
}

// KIVLINK_SENDAPP and KIVLINK_HCOPY sent to the resident link program, as the add-in does.
class ResidentLink : public LinkProgram {
 protected:
  void SetUp() override {
    LinkProgram::SetUp();
    WriteLinkIni("NEW_ETHERNET");
    // The close's 3 s pause and the 15 s wait for a terminal pass four times faster.
    ::setenv("KIV_CLOCK", "scaled:4", 1);
    StartLink(u"");
    for (win::DWORD waited = 0; (window_ = win::FindWindow(nullptr, u"NELVO_KIVLINK")) == 0 && waited < kBoundMs;
         waited += 10)
      win::Sleep(10);
    ASSERT_NE(window_, 0);
  }
  // The reply, as the add-in gets it; 0xFFFFFFFF when the window went.
  std::uint32_t Send(const char16_t* name, win::WPARAM number) {
    win::DWORD reply = 0xFFFFFFFF;
    std::thread([&] {
      if (!win::SendMessageTimeout(window_, win::RegisterWindowMessage(name), number, 0, win::SMTO_NORMAL, kBoundMs,
                                   &reply))
        reply = 0xFFFFFFFF;
    }).join();
    return static_cast<std::uint32_t>(reply);
  }
  win::HWND window_ = 0;
};

TEST_F(ResidentLink, CommandFilesAreCarriedOutOnTheTerminalThatComes) {
  const std::string app = RandomBytes(5000, 3), wlan = "[WLAN]\r\n", master = RandomBytes(3000, 4);
  MakeFile("C/Data/SPEC/Shop/9/app.ini", app);
  MakeFile("C/Data/wlancfg.ini", wlan);
  MakeFile("C/Data/MT/Items.txt", master);
  MakeFile("C/Kiv/VUVUDUZ/KivLink_0000.txt",
           "PC2CEEX,C:\\Data\\SPEC\\Shop\\9\\app.ini,\\App\\INI\r\nPC2CE,C:\\Data\\wlancfg.ini,\\App\\cfg.ini\r\n");
  MakeFile("C/Kiv/VUVUDUZ/KivLink_0002.txt", "FUNC,BACKLIGHT\r\nMKDIR,\\App\\MT\\EMPTY\r\nPC2CEEX,C:\\Data\\MT\\Items.txt,\\App\\MT\r\n");
  // One session per command file: the script of each ends the session.
  const win::HANDLE terminal = StartTerminal(" --sessions 2 --functions " + (root_ / "functions.log").string());
  EXPECT_EQ(Send(u"KIVLINK_SENDAPP", 0), 0u);
  EXPECT_EQ(Send(u"KIVLINK_SENDAPP", 2), 0u);
  EXPECT_EQ(ExitCode(terminal), 0u);
  EXPECT_EQ(Content("functions.log"), "BACKLIGHT\n");
  EXPECT_TRUE(Content("terminal/App/INI/app.ini") == app);
  EXPECT_EQ(Content("terminal/App/cfg.ini"), wlan);
  EXPECT_TRUE(Content("terminal/App/MT/Items.txt") == master);
  EXPECT_TRUE(fs::is_directory(root_ / "terminal/App/MT/EMPTY"));
  EXPECT_FALSE(fs::exists(root_ / "C/Kiv/VUVUDUZ/~APP"));
  EXPECT_TRUE(Boxes().empty());
  win::PostMessage(window_, win::WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(processes_.front()), 0u);
  EXPECT_FALSE(fs::exists(root_ / "C/Kiv/VUVUDUZ/~APP.scr"));
}

TEST_F(ResidentLink, RequestsThatCannotBeCarriedOutAnswerWithAMessageNumber) {
  MakeFile("C/Kiv/VUVUDUZ/KivLink_0000.txt", "COPY,C:\\a,\\b\r\n");
  EXPECT_EQ(Send(u"KIVLINK_SENDAPP", 0), static_cast<std::uint32_t>(kMsgCommandError));  // unknown verb
  EXPECT_EQ(Send(u"KIVLINK_SENDAPP", 2), static_cast<std::uint32_t>(kMsgCommandError));  // no such file
  EXPECT_EQ(Send(u"KIVLINK_SENDAPP", 7), static_cast<std::uint32_t>(kMsgCommandError));
  // No terminal comes within the wait.
  EXPECT_EQ(Send(u"KIVLINK_HCOPY", 0), static_cast<std::uint32_t>(kMsgOpenError));
}

// A function the terminal does not know fails its command file, and nothing after it is
// carried out; the link stays up for the next file.
TEST_F(ResidentLink, AFunctionTheTerminalDoesNotKnowFailsTheCommandFile) {
  MakeFile("C/Data/MT/Items.txt", "items");
  const win::HANDLE terminal = StartTerminal(" --sessions 2 --functions " + (root_ / "functions.log").string());
  MakeFile("C/Kiv/VUVUDUZ/KivLink_0002.txt", "FUNC,BACKLIGHT\r\nFUNC,NOSUCH\r\nPC2CEEX,C:\\Data\\MT\\Items.txt,\\App\\MT\r\n");
  EXPECT_EQ(Send(u"KIVLINK_SENDAPP", 2), static_cast<std::uint32_t>(kMsgCommandError));
  MakeFile("C/Kiv/VUVUDUZ/KivLink_0002.txt", "FUNC,backlight\r\nPC2CEEX,C:\\Data\\MT\\Items.txt,\\App\\MT\r\n");
  EXPECT_EQ(Send(u"KIVLINK_SENDAPP", 2), 0u);
  ExitCode(terminal);
  // The unknown name reached the terminal and was refused there; only the second file sent.
  EXPECT_EQ(Content("functions.log"), "BACKLIGHT\nbacklight\n");
  EXPECT_EQ(Content("terminal/App/MT/Items.txt"), "items");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ResidentLink, ASourceMissingOnThePcFailsTheRequestAndTheLinkStaysUp) {
  MakeFile("C/Kiv/VUVUDUZ/KivLink_0000.txt", "PC2CEEX,C:\\Data\\none.ini,\\App\r\n");
  const win::HANDLE terminal = StartTerminal(" --sessions 2");
  EXPECT_EQ(Send(u"KIVLINK_SENDAPP", 0), static_cast<std::uint32_t>(kMsgCommandError));
  MakeFile("C/Data/none.ini", "now here");
  EXPECT_EQ(Send(u"KIVLINK_SENDAPP", 0), 0u);
  ExitCode(terminal);
  EXPECT_EQ(Content("terminal/App/none.ini"), "now here");
}

// A close right after a screen copy began, before any terminal came: the request is answered
// with a failure, nothing reaches the clipboard, and the program ends.
TEST_F(ResidentLink, ACloseRightAfterAScreenCopyBeganEndsTheProgram) {
  std::uint32_t reply = 0;
  std::thread request([&] { reply = Send(u"KIVLINK_HCOPY", 0); });
  win::PostMessage(window_, win::WM_CLOSE, 0, 0);
  request.join();
  EXPECT_NE(reply, 0u);
  EXPECT_EQ(ExitCode(processes_.front()), 0u);
  EXPECT_FALSE(fs::exists(root_ / "C/Kiv/VUVUDUZ/~HCOPY"));
  EXPECT_FALSE(kiv::clipboard::Read(win::CF_DIB).has_value());
}

TEST_F(ResidentLink, ACloseEndsTheProgram) {
  const win::HANDLE link = processes_.front();
  win::PostMessage(window_, win::WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(link), 0u);
  EXPECT_EQ(win::FindWindow(nullptr, u"NELVO_KIVLINK"), 0);
}

// The terminal as a machine of its own below <root>/ht, with programs showing their windows on
// its screen, for the requests that act on the terminal rather than on its files.
class TerminalMachineLink : public ResidentLink {
 protected:
  void SetUp() override {
    ResidentLink::SetUp();
    terminalRoot_ = root_ / "ht";
    MakeFile("ht/machine.ini", "[machine]\nkind=terminal\ncodepage=932\n[terminal]\nrestart=" +
                                   (root_ / "restart.sh").string() + "\n");
    MakeFile("restart.sh", "#!/bin/sh\necho restarted >> '" + (root_ / "restarted.log").string() + "'\n");
    fs::permissions(root_ / "restart.sh", fs::perms::owner_all);
  }
  void TearDown() override {
    for (const pid_t pid : spawned_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ResidentLink::TearDown();
  }

  // A program of the build run on the terminal machine (real clock); its pid.
  pid_t SpawnOnTerminal(const std::string& program, std::vector<std::string> args) {
    const std::string path = (kiv::process::ProgramFolder() / program).string();
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"KIV_ROOT=" + terminalRoot_.string(), "KIV_CLOCK=real",
                                 "LD_LIBRARY_PATH=" + kiv::process::ProgramFolder().string()};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return 0;
    spawned_.push_back(pid);
    return pid;
  }
  // The program's exit code; -1 when it did not end within the bound (it is killed then).
  int Reap(pid_t pid) {
    int status = 0;
    for (int waited = 0; waited < static_cast<int>(kBoundMs); waited += 10) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(spawned_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      win::Sleep(10);
    }
    return -1;
  }
  pid_t StartTerminalOnMachine(const std::string& more = "") {
    std::vector<std::string> args{"--port", std::to_string(port_), "--tree", (root_ / "terminal").string(),
                                  "--functions", (root_ / "functions.log").string()};
    if (!more.empty()) args.push_back(more);
    return SpawnOnTerminal("kivtermsim", args);
  }

  fs::path terminalRoot_;
  std::vector<pid_t> spawned_;
};

// The wireless settings' file ends with the terminal's soft reset: the terminal answers, the
// session ends as the PC ends it, and then the machine restarts.
TEST_F(TerminalMachineLink, ASoftResetRestartsTheTerminalOnceItsSessionHasEnded) {
  MakeFile("C/Data/wlancfg.ini", "[WLAN]\r\n");
  MakeFile("C/Kiv/VUVUDUZ/KivLink_0000.txt",
           "PC2CE,C:\\Data\\wlancfg.ini,\\FlashDisk\\System Settings\\wlancfg.ini\r\nFUNC,SysSoftReset\r\n");
  const pid_t terminal = StartTerminalOnMachine();
  EXPECT_EQ(Send(u"KIVLINK_SENDAPP", 0), 0u);
  EXPECT_EQ(Reap(terminal), 0);  // every session ended by the PC
  EXPECT_EQ(Content("functions.log"), "SysSoftReset\n");
  EXPECT_EQ(Content("restarted.log"), "restarted\n");
  EXPECT_EQ(Content("terminal/FlashDisk/System Settings/wlancfg.ini"), "[WLAN]\r\n");
}

// KIVLINK_HCOPY: the terminal composes its whole screen (here a screen that kivscreen shows),
// the link receives it and the clipboard holds it as CF_DIB, pixel for pixel the screen's own
// shot as Pillow reads both.
TEST_F(TerminalMachineLink, TheTerminalScreenReachesTheClipboardPixelForPixel) {
  const fs::path source = std::getenv("KIV_SOURCE_DIR");
  fs::create_directories(terminalRoot_ / "device/KIV/BIN");
  fs::copy(source / "generator/KivGene/tests/golden/chain/WORK/HTSEND/9/INI", terminalRoot_ / "device/KIV/INI");
  fs::copy(source / "examples/system/GENEMAN/9/en/BMP", terminalRoot_ / "device/KIV/BMP");
  MakeFile("screen.txt", "shot screen.png\nawait title \"never\" 60\n");
  const pid_t screen = SpawnOnTerminal("kivscreen", {"--preview", "--out", root_.string(), "\\KIV\\INI\\Orders.ini",
                                                     (root_ / "screen.txt").string()});
  ASSERT_NE(screen, 0);
  // The shot is written once the screen shows.
  for (int waited = 0; !fs::exists(root_ / "screen.png") && waited < static_cast<int>(kBoundMs); waited += 10) win::Sleep(10);
  ASSERT_TRUE(fs::exists(root_ / "screen.png"));

  const pid_t terminal = StartTerminalOnMachine();
  EXPECT_EQ(Send(u"KIVLINK_HCOPY", 0), 0u);
  EXPECT_EQ(Reap(terminal), 0);
  EXPECT_EQ(Content("functions.log"), "HCOPY::\\~HCOPY.bmp\n");
  // Nothing is left of the copy on either side.
  EXPECT_FALSE(fs::exists(root_ / "terminal/~HCOPY.bmp"));
  EXPECT_FALSE(fs::exists(root_ / "C/Kiv/VUVUDUZ/~HCOPY"));

  const auto dib = kiv::clipboard::Read(win::CF_DIB);
  ASSERT_TRUE(dib.has_value());
  MakeFile("clipboard.dib", *dib);
  const std::string compare =
      "/usr/bin/python3 -c \"from PIL import Image, BmpImagePlugin; "
      "d = BmpImagePlugin.DibImageFile(open('" + (root_ / "clipboard.dib").string() + "', 'rb')).convert('RGB'); "
      "s = Image.open('" + (root_ / "screen.png").string() + "').convert('RGB'); "
      "print(d.size, s.size, sum(a != b for a, b in zip(d.getdata(), s.getdata())), len(set(s.getdata())) > 2)\"";
  std::FILE* pipe = ::popen(compare.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  std::fgets(line, sizeof line, pipe);
  ::pclose(pipe);
  // The same size, no pixel differs, and the screen is more than a plain fill.
  EXPECT_EQ(std::string(line), "(240, 320) (240, 320) 0 True\n");
}

}  // namespace
}  // namespace kiv::link
