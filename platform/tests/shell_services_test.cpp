// What the terminal's shell programs ask of the platform: whether an API set is ready, setting
// the local time, and the shell's "open" of a document.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/systemtime.h"
#include "platform/clock/wait.h"
#include "platform/machine/api_ready.h"
#include "platform/process/process.h"
#include "platform/process/shell_execute.h"
#include "platform/text/text.h"
#include "temp_machine.h"

namespace kiv {
namespace {

using ShellServices = kiv::testing::TempMachine;

TEST_F(ShellServices, ApiSetsAreReadyUnlessTheMachineSaysSo) {
  EXPECT_TRUE(win::IsAPIReady(85));
  UseWithIni("[machine]\nkind=terminal\n[api]\nnotready=81, 85\n");
  EXPECT_FALSE(win::IsAPIReady(81));
  EXPECT_FALSE(win::IsAPIReady(85));
  EXPECT_TRUE(win::IsAPIReady(80));
  EXPECT_TRUE(win::IsAPIReady(8));
}

TEST_F(ShellServices, AChangedSettingIsSeenAtTheNextAsk) {
  // Each text rewrites the file in place, as quickly as a test can, at the same size: the file's
  // status may then stay as it was, yet the next ask must see the new text.
  for (const char* list : {"85", "81", "87", "81"}) {
    std::ofstream(root_ / "machine.ini", std::ios::binary) << "[machine]\nkind=terminal\n[api]\nnotready=" << list << "\n";
    const win::DWORD notReady = static_cast<win::DWORD>(std::stoul(list));
    for (const win::DWORD set : {81u, 85u, 87u}) EXPECT_EQ(win::IsAPIReady(set) == win::FALSE, set == notReady) << list << " " << set;
  }
}

TEST_F(ShellServices, SetLocalTimeTakesOnlyARealDate) {
  win::SYSTEMTIME before{};
  win::GetLocalTime(&before);
  win::SYSTEMTIME good{2031, 2, 0, 28, 13, 45, 10, 0};
  ASSERT_TRUE(win::SetLocalTime(&good));
  win::SYSTEMTIME now{};
  win::GetLocalTime(&now);
  EXPECT_EQ(std::make_tuple(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute),
            std::make_tuple(2031, 2, 28, 13, 45));
  for (const win::SYSTEMTIME& bad : {win::SYSTEMTIME{2031, 2, 0, 30, 0, 0, 0, 0}, win::SYSTEMTIME{2031, 13, 0, 1, 0, 0, 0, 0},
                                     win::SYSTEMTIME{10000, 1, 0, 1, 0, 0, 0, 0}, win::SYSTEMTIME{2031, 1, 0, 1, 24, 0, 0, 0},
                                     win::SYSTEMTIME{0, 0, 0, 0, 0, 0, 0, 0}}) {
    EXPECT_FALSE(win::SetLocalTime(&bad)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  }
  win::GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2031) << "a refused time leaves the clock";
  // The process's clock back where it was, for the tests after this one.
  EXPECT_TRUE(win::SetLocalTime(&before));
}

// The local time one program sets is the machine's: a program of the machine that runs while it
// is set and one started after it read the new time; a program of another machine does not.
TEST_F(ShellServices, TheLocalTimeSetIsTheMachinesTime) {
  // platform_test_child with its arguments, on this machine or on the machine at root.
  const auto start = [&](const std::string& arguments, const std::string& root = "") {
    if (!root.empty()) ::setenv("KIV_ROOT", root.c_str(), 1);
    std::u16string line =
        kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "platform_test_child").string() + " " + arguments);
    win::STARTUPINFO startup;
    win::PROCESS_INFORMATION info;
    EXPECT_TRUE(win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup, &info));
    ::unsetenv("KIV_ROOT");
    win::CloseHandle(info.hThread);
    return info.hProcess;
  };
  const auto wait = [](win::HANDLE process) {
    EXPECT_EQ(win::WaitForSingleObject(process, 20000), win::WAIT_OBJECT_0);
    win::CloseHandle(process);
  };
  const std::string out = root_.string() + "/";
  const win::HANDLE running = start("clock " + out + "running.txt 1500");
  wait(start("setclock " + out + "set.txt 2031-02-28T13:45:10"));
  const win::HANDLE later = start("clock " + out + "later.txt 0");
  const win::HANDLE other = start("clock " + out + "other.txt 0", (root_ / "other").string());
  for (const win::HANDLE process : {running, later, other}) wait(process);
  EXPECT_EQ(Content("set.txt"), "set\n");
  EXPECT_EQ(Content("running.txt").substr(2, 16), "2031-02-28T13:45") << Content("running.txt");
  EXPECT_EQ(Content("later.txt").substr(2, 16), "2031-02-28T13:45") << Content("later.txt");
  EXPECT_NE(Content("other.txt").substr(2, 4), "2031") << Content("other.txt");
}

TEST_F(ShellServices, OpenStartsTheProgramOfTheExtension) {
  UseWithIni("[machine]\nkind=terminal\n[open]\n.txt=\\bin\\viewer\n");
  const std::filesystem::path viewer =
      MakeFile("device/bin/viewer", "#!/bin/sh\necho \"$KIV_COMMAND_LINE\" > \"$(dirname \"$0\")/opened\"\n");
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  MakeFile("device/doc.txt", "x");
  MakeFile("device/doc.xyz", "x");
  struct Case {
    const char16_t* file;
    win::BOOL started;
    std::intptr_t instance;
  };
  const std::vector<Case> cases{
      {u"\\doc.txt", win::TRUE, 42}, {u"\\doc.xyz", win::FALSE, win::SE_ERR_NOASSOC}, {u"\\none.txt", win::FALSE, win::SE_ERR_FNF}};
  for (const Case& c : cases) {
    win::SHELLEXECUTEINFO info{};
    info.fMask = win::SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = c.file;
    EXPECT_EQ(win::ShellExecuteEx(&info), c.started);
    EXPECT_EQ(info.hInstApp, c.instance);
    if (info.hProcess != 0) {
      EXPECT_EQ(win::WaitForSingleObject(info.hProcess, 10000), win::WAIT_OBJECT_0);
      win::CloseHandle(info.hProcess);
    }
  }
  EXPECT_EQ(Content("device/bin/opened"), "\"\\doc.txt\"\n");
}

}  // namespace
}  // namespace kiv
