#include "platform/process/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/clock/wait.h"
#include "temp_machine.h"

namespace {

using kiv::text::Utf16ToUtf8;
using kiv::text::Utf8ToUtf16;

constexpr win::DWORD kBoundMs = 30'000;  // no test waits longer for a child

// Each test has a folder (and machine) of its own: tests run in parallel.
class Process : public kiv::testing::TempMachine {
 protected:
  std::u16string File(const char* name) const { return Utf8ToUtf16((root_ / name).string()); }

  // Starts the test child with a command line (and the program's name, if given); fails the
  // test when it cannot.
  win::PROCESS_INFORMATION Start(std::u16string commandLine, const char16_t* folder = nullptr,
                                 const char16_t* program = nullptr) {
    win::STARTUPINFO startup;
    win::PROCESS_INFORMATION info;
    EXPECT_TRUE(win::CreateProcess(program, commandLine.data(), nullptr, nullptr, win::FALSE, 0, nullptr, folder,
                                   &startup, &info))
        << win::GetLastError();
    return info;
  }

  // Runs the child to its end and gives its exit code.
  win::DWORD Run(std::u16string commandLine, const char16_t* folder = nullptr, const char16_t* program = nullptr) {
    const win::PROCESS_INFORMATION info = Start(std::move(commandLine), folder, program);
    EXPECT_EQ(win::WaitForSingleObject(info.hProcess, kBoundMs), win::WAIT_OBJECT_0);
    win::DWORD code = 0xDEADBEEF;
    EXPECT_TRUE(win::GetExitCodeProcess(info.hProcess, &code));
    win::CloseHandle(info.hThread);
    win::CloseHandle(info.hProcess);
    return code;
  }
};

TEST_F(Process, WindowsPathsNameTheProgramAndItsFolder) {
  MakeDir("C/Kiv/Bin");
  MakeDir("C/Work");
  // A copy, as the machine refuses links that leave it; the library it needs lies beside it.
  std::filesystem::copy_file(kiv::process::ProgramFolder() / "platform_test_child", root_ / "C/Kiv/Bin/KivChild");
  std::filesystem::create_symlink(kiv::process::ProgramFolder() / "libkivplatform.so",
                                  root_ / "C/Kiv/Bin/libkivplatform.so");
  EXPECT_EQ(Run(u"C:\\KIV\\bin\\kivchild.EXE cwd " + File("cwd"), u"C:\\Work"), 0u);
  EXPECT_EQ(Content("cwd"), std::filesystem::canonical(root_ / "C/Work").string() + "\n");

  // Without a folder the child starts in our Windows current directory.
  ASSERT_TRUE(win::SetCurrentDirectory(u"C:\\Kiv"));
  EXPECT_EQ(Run(u"bin\\KivChild cwd " + File("cwd")), 0u);
  EXPECT_EQ(Content("cwd"), std::filesystem::canonical(root_ / "C/Kiv").string() + "\n");
}

struct ExitCase {
  const char16_t* args;
  win::DWORD code;
};

TEST_F(Process, ExitCodesReachTheParentWithAll32Bits) {
  static constexpr ExitCase kCases[] = {
      {u"exit 3001", 3001},
      {u"exit 9002", 9002},
      {u"exit 256", 256},
      {u"exit 512", 512},
      {u"exit 0xFFFFFFFF", 0xFFFFFFFFu},
      {u"exit 0", 0},
      {u"plainexit 7", 7},       // a program that does not report: its 8-bit status
      {u"signal 11", 0xC0000005u},  // crashes read as the system's exception codes
      {u"signal 6", 3},
      {u"signal 15", 1},
  };
  for (const ExitCase& c : kCases) {
    SCOPED_TRACE(kiv::text::Utf16ToUtf8(c.args));
    EXPECT_EQ(Run(u"platform_test_child " + std::u16string(c.args)), c.code);
  }
}

TEST_F(Process, ArgumentsAndTheExactCommandLineReachTheChild) {
  const std::u16string line = u"PLATFORM_Test_Child.exe  args " + File("argv") +
                              uR"( "two  words" back\\\"slash "" )" + u"\u65e5\u672c";
  EXPECT_EQ(Run(line), 0u);
  const std::string expected = "PLATFORM_Test_Child.exe\nargs\n" + (root_ / "argv").string() +
                               "\ntwo  words\nback\\\"slash\n\n\u65e5\u672c\n" + kiv::text::Utf16ToUtf8(line) + "\n";
  EXPECT_EQ(Content("argv"), expected);
}

// A terminal names the program apart and passes the arguments alone; the child still finds the
// program in argv[0] and its first argument in argv[1]. A desktop command line named apart
// still starts with the program.
TEST_F(Process, ATerminalsArgumentsArriveAfterTheProgram) {
  const std::u16string tail = File("argv") + u" \"two  words\"";
  const std::string expectedArguments = (root_ / "argv").string() + "\ntwo  words\n";
  {
    SCOPED_TRACE("desktop");
    EXPECT_EQ(Run(u"child args " + tail, nullptr, u"platform_test_child"), 0u);
    EXPECT_EQ(Content("argv"), "child\nargs\n" + expectedArguments + "child args " + Utf16ToUtf8(tail) + "\n");
  }
  UseWithIni("[machine]\nkind=terminal\n");
  ::setenv("KIV_ROOT", root_.c_str(), 1);  // the child's machine
  {
    SCOPED_TRACE("terminal");
    EXPECT_EQ(Run(u"args " + tail, nullptr, u"platform_test_child"), 0u);
    EXPECT_EQ(Content("argv"), "platform_test_child\nargs\n" + expectedArguments + "args " + Utf16ToUtf8(tail) + "\n");
  }
  ::unsetenv("KIV_ROOT");
}

TEST_F(Process, NoDescriptorLeaksIntoTheChild) {
  // Descriptors opened the careless way, without close-on-exec.
  const int file = ::open((root_ / "open").c_str(), O_CREAT | O_WRONLY, 0600);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_GE(file, 0);
  EXPECT_EQ(Run(u"platform_test_child fds " + File("fds")), 0u);
  ::close(file);
  ::close(ends[0]);
  ::close(ends[1]);
  std::istringstream listed(Content("fds"));
  std::vector<int> fds;
  for (int fd; listed >> fd;) fds.push_back(fd);
  ASSERT_FALSE(fds.empty()) << Content("fds");
  for (int fd : fds) EXPECT_LE(fd, 3) << Content("fds");  // standard streams and the result pipe
  EXPECT_EQ(fds.back(), 3);
}

TEST_F(Process, ChildStartsInTheGivenFolder) {
  std::filesystem::create_directory(root_ / "work dir");
  const std::u16string folder = File("work dir");
  EXPECT_EQ(Run(u"platform_test_child cwd " + File("cwd"), folder.c_str()), 0u);
  EXPECT_EQ(Content("cwd"), std::filesystem::canonical(root_ / "work dir").string() + "\n");
}

TEST_F(Process, FailuresNameTheirCause) {
  win::STARTUPINFO startup;
  win::PROCESS_INFORMATION info;
  std::u16string missing = u"no_such_program.exe 1";
  win::SetLastError(0);
  EXPECT_FALSE(win::CreateProcess(nullptr, missing.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr,
                                  &startup, &info));
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);

  std::u16string child = u"platform_test_child exit 0";
  const std::u16string noFolder = File("absent");
  EXPECT_FALSE(win::CreateProcess(nullptr, child.data(), nullptr, nullptr, win::FALSE, 0, nullptr, noFolder.c_str(),
                                  &startup, &info));
  EXPECT_EQ(win::GetLastError(), win::ERROR_DIRECTORY);

  EXPECT_EQ(win::OpenProcess(win::PROCESS_QUERY_INFORMATION, win::FALSE, 0x7FFFFFF0u), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

// A 180 s time-out passes at once on the virtual clock; the child keeps running until killed.
TEST_F(Process, WaitTimesOutOnARunningChildAndTerminateSetsTheCode) {
  kiv::clock::UseVirtual(true);
  const win::PROCESS_INFORMATION info = Start(u"platform_test_child sleep 600000");
  const std::uint64_t start = kiv::clock::NowMs();
  EXPECT_EQ(win::WaitForSingleObject(info.hProcess, 180'000), win::WAIT_TIMEOUT);
  EXPECT_EQ(kiv::clock::NowMs() - start, 180'000u);
  win::DWORD code = 0;
  EXPECT_TRUE(win::GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, win::STILL_ACTIVE);

  kiv::clock::UseReal();
  EXPECT_TRUE(win::TerminateProcess(info.hProcess, 42));
  EXPECT_EQ(win::WaitForSingleObject(info.hThread, kBoundMs), win::WAIT_OBJECT_0);
  EXPECT_TRUE(win::GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_FALSE(win::TerminateProcess(info.hProcess, 1));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  win::CloseHandle(info.hThread);
  win::CloseHandle(info.hProcess);
}

TEST_F(Process, WaitsForAProcessItDidNotStartWithoutReapingIt) {
  const std::string program = (kiv::process::ProgramFolder() / "platform_test_child").string();
  std::vector<std::string> args{program, "exit", "0x300"};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);

  const win::HANDLE process = win::OpenProcess(win::PROCESS_QUERY_INFORMATION, win::FALSE, static_cast<win::DWORD>(pid));
  ASSERT_NE(process, 0u);
  EXPECT_EQ(win::WaitForSingleObject(process, kBoundMs), win::WAIT_OBJECT_0);
  win::DWORD code = 0;
  EXPECT_TRUE(win::GetExitCodeProcess(process, &code));
  EXPECT_EQ(code, 255u);  // 0x300 has a zero low byte: the status must still say failure
  win::CloseHandle(process);

  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);  // still ours to reap
  EXPECT_EQ(WEXITSTATUS(status), 255);
}

TEST_F(Process, OpeningOurOwnChildKeepsItsFullCode) {
  const win::PROCESS_INFORMATION info = Start(u"platform_test_child exit 70000");
  const win::HANDLE opened = win::OpenProcess(win::PROCESS_QUERY_INFORMATION, win::FALSE, info.dwProcessId);
  ASSERT_NE(opened, 0u);
  win::CloseHandle(info.hProcess);
  win::CloseHandle(info.hThread);
  EXPECT_EQ(win::WaitForSingleObject(opened, kBoundMs), win::WAIT_OBJECT_0);
  win::DWORD code = 0;
  EXPECT_TRUE(win::GetExitCodeProcess(opened, &code));
  EXPECT_EQ(code, 70000u);
  win::CloseHandle(opened);
}

TEST_F(Process, ChildrenInheritTheClock) {
  kiv::clock::UseReal();  // this process keeps the real clock it has read before
  setenv("KIV_CLOCK", "scaled:1000", 1);
  setenv("KIV_CLOCK_START", "2024-12-31T23:59:30", 1);
  EXPECT_EQ(Run(u"platform_test_child clock " + File("clock") + u" 60000"), 0u);
  // Children of the tests that follow in this process run on the real clock again.
  ::unsetenv("KIV_CLOCK");
  ::unsetenv("KIV_CLOCK_START");
  // Scaled, and a minute of clock time later (start-up adds a little, a thousand-fold).
  EXPECT_EQ(Content("clock").substr(0, 17), "1 2025-01-01T00:0") << Content("clock");
}

}  // namespace
