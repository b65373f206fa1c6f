#include "platform/devices/device_manager.h"

#include <sys/socket.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/byte_codec.h"
#include "base/unix_socket.h"
#include "devices/device_process_paths.h"
#include "devices/device_wire.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/clock/wait.h"
#include "platform/devices/device.h"
#include "platform/files/files.h"
#include "platform/named/events.h"
#include "platform/process/process.h"
#include "platform/process/toolhelp.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "temp_machine.h"

namespace {

using kiv::devices::CallerRegion;
using kiv::devices::Direction;

constexpr win::DWORD kBoundMs = 30'000;

void SetText(win::HKEY key, const char16_t* name, std::u16string_view text) {
  std::u16string value(text);
  win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.c_str()),
                     static_cast<win::DWORD>((value.size() + 1) * 2));
}

void SetDword(win::HKEY key, const char16_t* name, win::DWORD value) {
  win::RegSetValueEx(key, name, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value), sizeof value);
}

// A DWORD value of a registered driver's key.
void SetDriverDword(const std::u16string& driver, const char16_t* name, win::DWORD value) {
  win::HKEY key = 0;
  const std::u16string path = u"Drivers\\BuiltIn\\" + driver;
  win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, path.c_str(), 0, win::KEY_ALL_ACCESS, &key);
  SetDword(key, name, value);
  win::RegCloseKey(key);
}

win::HANDLE Open(const char16_t* name) {
  return win::CreateFile(name, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, 0, 0);
}

win::DWORD Word(win::HANDLE h, win::DWORD code) {
  win::DWORD word = 0, returned = 0;
  EXPECT_TRUE(win::DeviceIoControl(h, code, nullptr, 0, &word, sizeof word, &returned, nullptr)) << win::GetLastError();
  EXPECT_EQ(returned, 4u);
  return word;
}

// The test driver of support/test_driver.cpp as "TST1:" (in each process) and "TST2:" (in the
// machine's device process).
class DeviceManager : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    kiv::clock::UseReal();  // the waits for other processes run on the host's time
    Register(u"Test", 1, false);
    Register(u"TestWide", 2, true);
  }
  void TearDown() override {
    kiv::devices::UnloadDrivers();
    EXPECT_TRUE(kiv::devices::StopDeviceProcess());
    TempMachine::TearDown();
  }

  void Register(const std::u16string& name, win::DWORD index, bool machineWide, const char16_t* dll = u"TestDriver.dll",
                const char16_t* prefix = u"TST") {
    win::HKEY key = 0;
    const std::u16string path = u"Drivers\\BuiltIn\\" + name;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
              win::ERROR_SUCCESS);
    SetText(key, u"Prefix", prefix);
    SetText(key, u"Dll", dll);
    SetDword(key, u"Index", index);
    if (machineWide) SetDword(key, u"MachineWide", 1);
    win::RegCloseKey(key);
  }

  // The driver's log: entry point names, without the process ids.
  std::vector<std::string> Log(int* pidOfLast = nullptr) {
    std::vector<std::string> lines;
    std::ifstream in(root_ / "testdriver.log");
    std::string line;
    while (std::getline(in, line)) {
      const auto blank = line.rfind(' ');
      if (pidOfLast != nullptr) *pidOfLast = std::stoi(line.substr(blank + 1));
      lines.push_back(line.substr(0, blank));
    }
    return lines;
  }

  // Waits (bounded) until the log holds `count` lines: another process writes it.
  std::vector<std::string> LogOf(std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    auto lines = Log();
    while (lines.size() < count && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      lines = Log();
    }
    return lines;
  }

  win::DWORD RunClient(const char* device, win::DWORD code, win::HANDLE* started = nullptr) {
    const std::string line = (kiv::process::ProgramFolder() / "platform_device_client").string() + " " +
                             root_.string() + " " + device + " " + std::to_string(code);
    std::u16string commandLine = kiv::text::Utf8ToUtf16(line);
    win::STARTUPINFO startup;
    win::PROCESS_INFORMATION info;
    EXPECT_TRUE(win::CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr,
                                   &startup, &info));
    win::CloseHandle(info.hThread);
    if (started != nullptr) {
      *started = info.hProcess;
      return 0;
    }
    EXPECT_EQ(win::WaitForSingleObject(info.hProcess, kBoundMs), win::WAIT_OBJECT_0);
    win::DWORD code32 = 0;
    win::GetExitCodeProcess(info.hProcess, &code32);
    win::CloseHandle(info.hProcess);
    return code32;
  }
};

TEST_F(DeviceManager, InProcessDriverLoadsAtFirstOpenAndEveryCallReachesIt) {
  EXPECT_TRUE(Log().empty());
  const win::HANDLE a = Open(u"TST1:");
  ASSERT_NE(a, win::INVALID_HANDLE_VALUE) << win::GetLastError();
  const win::HANDLE b = Open(u"tst1:");
  ASSERT_NE(b, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Init Drivers\\BuiltIn\\Test", "Open", "Open"}));

  win::DWORD done = 0;
  EXPECT_TRUE(win::WriteFile(a, "abcde", 5, &done, nullptr));
  EXPECT_EQ(done, 5u);
  char read[8] = {};
  EXPECT_TRUE(win::ReadFile(b, read, sizeof read, &done, nullptr));
  EXPECT_EQ(std::string(read, done), "abcde");

  EXPECT_EQ(Word(a, 2), static_cast<win::DWORD>(win::GetCurrentProcessId()));
  char echo[3] = {};
  win::DWORD returned = 0;
  EXPECT_TRUE(win::DeviceIoControl(a, 1, const_cast<char*>("xyz!"), 4, echo, 3, &returned, nullptr));
  EXPECT_EQ(returned, 3u);
  EXPECT_EQ(std::string(echo, 3), "xyz");
  EXPECT_FALSE(win::DeviceIoControl(a, 99, nullptr, 0, echo, 3, &returned, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);

  win::CloseHandle(a);
  win::CloseHandle(b);
  kiv::devices::UnloadDrivers();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Init Drivers\\BuiltIn\\Test", "Open", "Open", "Close", "Close",
                                             "Deinit"}));
}

TEST_F(DeviceManager, OpenFailuresAsTheSystemReportsThem) {
  Register(u"Missing", 1, false, u"NoSuchDriver.dll", u"MIS");
  Register(u"NotADriver", 1, false, u"TestPlug.dll", u"PLG");
  Register(u"Lonely", 3, false);
  SetDriverDword(u"Lonely", u"OneOpen", 1);
  const win::HANDLE lonely = Open(u"TST3:");
  ASSERT_NE(lonely, win::INVALID_HANDLE_VALUE);

  struct Case {
    const char16_t* name;
    win::DWORD disposition;
    win::DWORD error;
  };
  for (const Case& c : std::array<Case, 5>{{{u"TST4:", win::OPEN_EXISTING, win::ERROR_FILE_NOT_FOUND},
                                            {u"TST1:", win::CREATE_ALWAYS, win::ERROR_FILE_NOT_FOUND},
                                            {u"MIS1:", win::OPEN_EXISTING, win::ERROR_MOD_NOT_FOUND},
                                            {u"PLG1:", win::OPEN_EXISTING, win::ERROR_PROC_NOT_FOUND},
                                            {u"TST3:", win::OPEN_EXISTING, win::ERROR_SHARING_VIOLATION}}}) {
    SCOPED_TRACE(kiv::text::Utf16ToUtf8(c.name));
    EXPECT_EQ(win::CreateFile(c.name, win::GENERIC_READ, 0, nullptr, c.disposition, 0, 0), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), c.error);
  }
  win::CloseHandle(lonely);
}

// Caller memory reaches the driver by the words that name it, in this process and through the
// device process alike; a region shorter than the driver asks for is no memory at all.
class DeviceRegions : public DeviceManager, public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(DeviceRegions, WordsNameCallerMemory) {
  const win::HANDLE h = Open(GetParam());
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE) << win::GetLastError();
  std::array<std::uint8_t, 4> source{1, 2, 3, 250};
  std::array<std::uint8_t, 4> target{9, 9, 9, 9};
  const std::array<CallerRegion, 2> regions{{{source.data(), 4, Direction::In}, {target.data(), 4, Direction::Out}}};
  struct Case {
    std::array<win::DWORD, 3> words;
    win::DWORD answer;
    std::array<std::uint8_t, 4> target;
  };
  for (const Case& c : std::array<Case, 4>{{{{1, 2, 4}, 256, {0, 1, 2, 3}},
                                            {{1, 2, 5}, 0xFFFFFFFFu, {9, 9, 9, 9}},
                                            {{0, 2, 4}, 0xFFFFFFFFu, {9, 9, 9, 9}},
                                            {{1, 3, 4}, 0xFFFFFFFFu, {9, 9, 9, 9}}}}) {
    target.fill(9);
    win::DWORD answer = 0, returned = 0;
    EXPECT_TRUE(kiv::devices::IoControl(h, 3, c.words.data(), 12, &answer, 4, &returned, regions));
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(target, c.target);
  }
  win::CloseHandle(h);
}

INSTANTIATE_TEST_SUITE_P(InProcessAndDeviceProcess, DeviceRegions, ::testing::Values(u"TST1:", u"TST2:"));

TEST_F(DeviceManager, MachineWideDriverServesEveryProgramFromOneDeviceProcess) {
  const win::HANDLE h = Open(u"TST2:");
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE) << win::GetLastError();
  const win::DWORD devicePid = Word(h, 2);
  EXPECT_NE(devicePid, static_cast<win::DWORD>(win::GetCurrentProcessId()));
  EXPECT_EQ(RunClient("TST2:", 2), devicePid);
  EXPECT_EQ(RunClient("TST2:", 2), devicePid);

  win::DWORD done = 0;
  EXPECT_TRUE(win::WriteFile(h, "remote", 6, &done, nullptr));
  char read[16] = {};
  EXPECT_TRUE(win::ReadFile(h, read, sizeof read, &done, nullptr));
  EXPECT_EQ(std::string(read, done), "remote");
  win::CloseHandle(h);
  EXPECT_EQ(LogOf(7), (std::vector<std::string>{"Init Drivers\\BuiltIn\\TestWide", "Open", "Open", "Close", "Open",
                                                "Close", "Close"}));
}

TEST_F(DeviceManager, DeviceProcessFinishesTheCallOfADeadProgramAndServesOn) {
  win::HANDLE client = 0;
  RunClient("TST2:", 4, &client);
  const win::HANDLE entered = win::CreateEvent(nullptr, win::TRUE, win::FALSE, u"TestDriverEntered");
  const win::HANDLE release = win::CreateEvent(nullptr, win::TRUE, win::FALSE, u"TestDriverRelease");
  ASSERT_EQ(win::WaitForSingleObject(entered, kBoundMs), win::WAIT_OBJECT_0);
  EXPECT_TRUE(win::TerminateProcess(client, 9));
  win::WaitForSingleObject(client, kBoundMs);
  win::CloseHandle(client);
  win::SetEvent(release);
  EXPECT_EQ(LogOf(3), (std::vector<std::string>{"Init Drivers\\BuiltIn\\TestWide", "Open", "Close"}));

  const win::HANDLE h = Open(u"TST2:");
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  EXPECT_NE(Word(h, 2), 0u);
  win::CloseHandle(h);
  win::CloseHandle(entered);
  win::CloseHandle(release);
}

// A close of a handle to the device process returns once the driver's Close has run, as for a
// driver in the program: a stop right after it finds nothing open and deinitialises.
TEST_F(DeviceManager, ACloseOfTheDeviceProcessesDriverReturnsAfterItsClose) {
  SetDriverDword(u"TestWide", u"CloseMs", 300);
  const win::HANDLE h = Open(u"TST2:");
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  win::CloseHandle(h);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Init Drivers\\BuiltIn\\TestWide", "Open", "Close"}));
  ASSERT_TRUE(kiv::devices::StopDeviceProcess());
  EXPECT_EQ(Log(), (std::vector<std::string>{"Init Drivers\\BuiltIn\\TestWide", "Open", "Close", "Deinit"}));
}

TEST_F(DeviceManager, StoppedDeviceProcessDeinitialisesAndTheNextOpenStartsAnother) {
  const win::HANDLE h = Open(u"TST2:");
  const win::DWORD first = Word(h, 2);
  win::CloseHandle(h);
  ASSERT_TRUE(kiv::devices::StopDeviceProcess());
  EXPECT_EQ(LogOf(4), (std::vector<std::string>{"Init Drivers\\BuiltIn\\TestWide", "Open", "Close", "Deinit"}));
  const win::HANDLE again = Open(u"TST2:");
  ASSERT_NE(again, win::INVALID_HANDLE_VALUE);
  EXPECT_NE(Word(again, 2), first);
  win::CloseHandle(again);
  EXPECT_TRUE(kiv::devices::StopDeviceProcess());
  EXPECT_TRUE(kiv::devices::StopDeviceProcess());  // none runs: nothing to stop
}

// The device process leaves the program that started it, yet it is one of the machine's programs:
// the process list shows it and a reset ends it with the others.
TEST_F(DeviceManager, TheDeviceProcessIsAProgramOfTheMachineThatAResetEnds) {
  const win::HANDLE h = Open(u"TST2:");
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  const win::DWORD devicePid = Word(h, 2);
  win::CloseHandle(h);
  const auto listed = [devicePid] {
    const win::HANDLE snapshot = win::CreateToolhelp32Snapshot(win::TH32CS_SNAPPROCESS, 0);
    bool found = false;
    win::PROCESSENTRY32W entry;
    for (win::BOOL more = win::Process32First(snapshot, &entry); more; more = win::Process32Next(snapshot, &entry))
      found = found || entry.th32ProcessID == devicePid;
    win::CloseToolhelp32Snapshot(snapshot);
    return found;
  };
  EXPECT_TRUE(listed());
  kiv::process::EndMachinePrograms();
  EXPECT_FALSE(listed());
  const win::HANDLE again = Open(u"TST2:");
  ASSERT_NE(again, win::INVALID_HANDLE_VALUE) << "the next open starts another";
  EXPECT_NE(Word(again, 2), devicePid);
  win::CloseHandle(again);
  EXPECT_TRUE(kiv::devices::StopDeviceProcess());
}

// Frames a program of the machine could send by hand: the device process refuses what it cannot
// read, drops a connection that lies about a frame's length, and serves everyone else on.
TEST_F(DeviceManager, DeviceProcessRefusesMalformedRequests) {
  const win::HANDLE h = Open(u"TST2:");  // starts the device process
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  const auto socketPath = kiv::devices::DeviceProcessPathsOfMachine().socket;
  namespace wire = kiv::devices::wire;

  kiv::UniqueFd fd = kiv::unixsocket::Connect(socketPath);
  ASSERT_TRUE(fd);
  std::uint32_t type = 0;
  std::vector<std::uint8_t> body;
  ASSERT_TRUE(wire::SendFrame(fd.get(), wire::EncodeOpen(u"Drivers\\BuiltIn\\TestWide", 0, 0)));
  ASSERT_EQ(wire::ReceiveFrame(fd.get(), 5000, 5000, type, body), wire::Received::Frame);
  ASSERT_TRUE(wire::DecodeReply(body)->ok);
  // A request with a region count past the limit, then one whose region is longer than its frame.
  auto request = [](std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> body, frame;
    kiv::bytes::Writer b(body), f(frame);
    for (std::uint32_t w : words) b.U32(w);
    f.U32(wire::kIoControl);
    f.U32(static_cast<std::uint32_t>(body.size()));
    f.Raw(body.data(), body.size());
    return frame;
  };
  const auto tooMany = request({3, 0, 0, wire::kMaxRegions + 1});
  const auto shortRegion = request({3, 0, 0, 1, 4096, static_cast<std::uint32_t>(Direction::In)});
  for (const auto& frame : {tooMany, shortRegion}) {
    ASSERT_TRUE(wire::SendFrame(fd.get(), frame));
    ASSERT_EQ(wire::ReceiveFrame(fd.get(), 5000, 5000, type, body), wire::Received::Frame);
    const auto reply = wire::DecodeReply(body);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->error, win::ERROR_INVALID_PARAMETER);
  }
  // A length past any frame: the connection goes.
  std::vector<std::uint8_t> huge;
  kiv::bytes::Writer(huge).U32(wire::kRead);
  kiv::bytes::Writer(huge).U32(wire::kMaxBody + 1);
  ASSERT_TRUE(wire::SendFrame(fd.get(), huge));
  EXPECT_EQ(wire::ReceiveFrame(fd.get(), 5000, 5000, type, body), wire::Received::Closed);
  // A key that is no machine-wide driver opens nothing.
  kiv::UniqueFd other = kiv::unixsocket::Connect(socketPath);
  ASSERT_TRUE(wire::SendFrame(other.get(), wire::EncodeOpen(u"Drivers\\BuiltIn\\Test", 0, 0)));
  ASSERT_EQ(wire::ReceiveFrame(other.get(), 5000, 5000, type, body), wire::Received::Frame);
  EXPECT_FALSE(wire::DecodeReply(body)->ok);

  EXPECT_NE(Word(h, 2), 0u);
  win::CloseHandle(h);
}

}  // namespace
