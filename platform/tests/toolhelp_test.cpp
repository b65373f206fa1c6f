#include "platform/process/toolhelp.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "temp_machine.h"

namespace {

std::vector<std::pair<win::DWORD, std::u16string>> Processes() {
  std::vector<std::pair<win::DWORD, std::u16string>> list;
  const win::HANDLE snapshot = win::CreateToolhelp32Snapshot(win::TH32CS_SNAPPROCESS, 0);
  EXPECT_NE(snapshot, win::INVALID_HANDLE_VALUE);
  win::PROCESSENTRY32 entry;
  for (win::BOOL more = win::Process32First(snapshot, &entry); more; more = win::Process32Next(snapshot, &entry))
    list.emplace_back(entry.th32ProcessID, entry.szExeFile);
  win::CloseToolhelp32Snapshot(snapshot);
  return list;
}

bool Lists(win::DWORD pid) {
  for (const auto& [id, name] : Processes())
    if (id == pid) return true;
  return false;
}

// platform_test_child with `arguments`, as a process of the machine at `root`.
win::PROCESS_INFORMATION StartChild(const std::string& root, const std::string& arguments) {
  ::setenv("KIV_ROOT", root.c_str(), 1);
  std::u16string line = kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "platform_test_child").string() + " " + arguments);
  win::STARTUPINFO startup;
  win::PROCESS_INFORMATION info;
  EXPECT_TRUE(win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup, &info));
  ::unsetenv("KIV_ROOT");
  win::CloseHandle(info.hThread);
  return info;
}

void EndChild(const win::PROCESS_INFORMATION& child) {
  win::TerminateProcess(child.hProcess, 1);
  win::WaitForSingleObject(child.hProcess, 10000);
  win::CloseHandle(child.hProcess);
}

class Toolhelp : public kiv::testing::TempMachine {};

// A process of this machine is listed under its name as the system shows it; one of another
// machine is not.
TEST_F(Toolhelp, ListsTheProcessesOfThisMachine) {
  const auto self = Processes();
  ASSERT_FALSE(self.empty());
  bool found = false;
  for (const auto& [id, name] : self)
    found |= id == win::GetCurrentProcessId() && name == u"platform_tests.exe";
  EXPECT_TRUE(found);

  const auto ours = StartChild(root_.string(), "sleep 60000");
  const auto theirs = StartChild((root_ / "elsewhere").string(), "sleep 60000");
  EXPECT_TRUE(Lists(ours.dwProcessId));
  EXPECT_FALSE(Lists(theirs.dwProcessId));
  for (const auto& p : {ours, theirs}) EndChild(p);
}

// A process started outside the platform by a shell command (which becomes the process); its pid
// once it runs the program named.
int StartStranger(const std::string& command, const std::string& program) {
  FILE* pipe = ::popen(("(" + command + ") > /dev/null 2>&1 & echo $!").c_str(), "r");
  if (pipe == nullptr) return 0;
  int pid = 0;
  if (std::fscanf(pipe, "%d", &pid) != 1) pid = 0;
  ::pclose(pipe);
  const std::string comm = "/proc/" + std::to_string(pid) + "/comm";
  const auto name = [&] {
    std::ifstream in(comm);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (int i = 0; i < 2000 && name() != program + "\n"; ++i) ::usleep(1000);
  return name() == program + "\n" ? pid : 0;
}

// The machine's programs are those the platform started for it: a program this process starts
// (even though this process found its machine without KIV_ROOT) and one that program starts in
// turn. A process merely carrying the machine's KIV_ROOT, as a shell that exported it or a
// wrapper started with it, is not one; nor is one that only stands in the machine's folder.
TEST_F(Toolhelp, TheMachinesProgramsAreThoseThePlatformStartedForIt) {
  ASSERT_EQ(::getenv("KIV_ROOT"), nullptr);
  const std::string child = (kiv::process::ProgramFolder() / "platform_test_child").string();
  const std::string root = "'" + root_.string() + "'";
  const struct {
    const char* what;
    std::string command;
    std::string program;
  } strangers[] = {
      {"a shell that exported KIV_ROOT", "export KIV_ROOT=" + root + "; exec sleep 60", "sleep"},
      {"a wrapper started with KIV_ROOT", "KIV_ROOT=" + root + " exec timeout 60 sleep 60", "timeout"},
      {"a process standing in the machine's folder", "cd " + root + " && exec env -u KIV_ROOT sleep 60", "sleep"},
  };
  for (const auto& stranger : strangers) {
    SCOPED_TRACE(stranger.what);
    const int pid = StartStranger(stranger.command, stranger.program);
    ASSERT_NE(pid, 0);
    EXPECT_FALSE(Lists(static_cast<win::DWORD>(pid)));
    ::kill(pid, SIGTERM);  // a wrapper ends its program with it
  }

  std::u16string line = kiv::text::Utf8ToUtf16(child + " starter 60000 \"" + (root_ / "grandchild").string() + "\"");
  win::STARTUPINFO startup;
  win::PROCESS_INFORMATION started;
  ASSERT_TRUE(win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup, &started));
  win::CloseHandle(started.hThread);
  win::DWORD grandchild = 0;
  for (int i = 0; i < 5000 && grandchild == 0; ++i) {
    std::ifstream(root_ / "grandchild") >> grandchild;
    if (grandchild == 0) ::usleep(1000);
  }
  EXPECT_TRUE(Lists(started.dwProcessId));
  EXPECT_NE(grandchild, 0u);
  EXPECT_TRUE(Lists(grandchild)) << "started by a program of the machine";
  if (grandchild != 0) ::kill(static_cast<pid_t>(grandchild), SIGKILL);
  EndChild(started);
}

// A snapshot taken as soon as CreateProcess returns lists the new program of this machine: the
// system may still be setting up the new image when its starter goes on.
TEST_F(Toolhelp, ListsAProgramRightAfterItsStart) {
  for (int i = 0; i < 20; ++i) {
    const auto child = StartChild(root_.string(), "sleep 60000");
    EXPECT_TRUE(Lists(child.dwProcessId)) << "start " << i;
    EndChild(child);
  }
}

// A process lives until its last thread ends. Its main thread may end first (a kill ends the
// threads one after the other): a wait for the machine's programs to end must still see it.
TEST_F(Toolhelp, ListsAProcessWhoseMainThreadEndedBeforeTheOthers) {
  const auto child = StartChild(root_.string(), "lone-thread 60000");
  const std::string stat = "/proc/" + std::to_string(child.dwProcessId) + "/stat";
  const auto mainThreadEnded = [&] {
    std::ifstream in(stat);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    return close != std::string::npos && text.compare(close + 2, 1, "Z") == 0;
  };
  for (int i = 0; i < 10000 && !mainThreadEnded(); ++i) ::usleep(1000);
  ASSERT_TRUE(mainThreadEnded());
  bool listed = false;
  for (const auto& [id, name] : Processes()) listed |= id == child.dwProcessId && name == u"platform_test_child.exe";
  EXPECT_TRUE(listed) << "listed under its name";
  EndChild(child);
  EXPECT_FALSE(Lists(child.dwProcessId));
}

}  // namespace
