#include "platform/process/toolhelp.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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

  auto start = [&](const std::string& root) {
    ::setenv("KIV_ROOT", root.c_str(), 1);
    std::u16string line = kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "platform_test_child").string() + " sleep 60000");
    win::STARTUPINFO startup;
    win::PROCESS_INFORMATION info;
    EXPECT_TRUE(win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup, &info));
    ::unsetenv("KIV_ROOT");
    win::CloseHandle(info.hThread);
    return info;
  };
  const auto ours = start(root_.string());
  const auto theirs = start((root_ / "elsewhere").string());
  EXPECT_TRUE(Lists(ours.dwProcessId));
  EXPECT_FALSE(Lists(theirs.dwProcessId));
  for (const auto& p : {ours, theirs}) {
    win::TerminateProcess(p.hProcess, 1);
    win::WaitForSingleObject(p.hProcess, 10000);
    win::CloseHandle(p.hProcess);
  }
}

}  // namespace
