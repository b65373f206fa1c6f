// KivGene started as the add-in's service library starts it: a process with the design INI as
// its only argument, whose full exit code is the result.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gene_test_support.h"
#include "kivgene/exit_codes.h"
#include "kivgene/run_lock.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/process/process.h"
#include "platform/clock/wait.h"

namespace kiv::gene {
namespace {

constexpr win::DWORD kBoundMs = 30'000;  // no test waits longer for the program

class Program : public testing::GeneTest {
 protected:
  // The spawned program belongs to this test's machine, whose data root and system folder
  // exist as an installation has them.
  void SetUp() override {
    GeneTest::SetUp();
    MakeDir("C/Data");
    MakeDir("C/Kiv/VUVUDUZ");
    ::setenv("KIV_ROOT", root_.c_str(), 1);
  }

  win::PROCESS_INFORMATION Start(std::u16string commandLine) {
    win::STARTUPINFO startup;
    win::PROCESS_INFORMATION info;
    EXPECT_TRUE(win::CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr,
                                   &startup, &info))
        << win::GetLastError();
    return info;
  }

  static win::DWORD Finish(const win::PROCESS_INFORMATION& info) {
    EXPECT_EQ(win::WaitForSingleObject(info.hProcess, kBoundMs), win::WAIT_OBJECT_0);
    win::DWORD code = 0xDEADBEEF;
    EXPECT_TRUE(win::GetExitCodeProcess(info.hProcess, &code));
    win::CloseHandle(info.hThread);
    win::CloseHandle(info.hProcess);
    return code;
  }

  win::DWORD Run(std::u16string commandLine) { return Finish(Start(std::move(commandLine))); }

  // Every file of the machine but its run folder (locks and sockets).
  std::vector<std::filesystem::path> MachineFiles() const {
    std::vector<std::filesystem::path> files = testing::FilesBelow(root_);
    std::erase_if(files, [](const std::filesystem::path& file) { return *file.begin() == "run"; });
    std::sort(files.begin(), files.end());
    return files;
  }

  std::u16string Design(std::u16string_view sheet) {
    return WriteDesignIni(u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\Data\nSYSTEM=C:\\Kiv\n[SHEET1]\n" +
                          std::u16string(sheet) + u"[DATASHEET]\n01=Old,Old,1,5:\n");
  }
};

TEST_F(Program, ExitCodesOfTheCommandLine) {
  EXPECT_EQ(Run(u"KivGene"), static_cast<win::DWORD>(kNoArgument));
  EXPECT_EQ(Run(u"KivGene C:\\design\\Missing.ini"), static_cast<win::DWORD>(kDesignIniMissing));
  EXPECT_EQ(Run(u"KivGene \"C:\\no such folder\\Design.ini\" ignored"), static_cast<win::DWORD>(kDesignIniMissing));
}

TEST_F(Program, RefusedNamesEndTheRunBeforeAnyFileIsWritten) {
  struct Case {
    std::u16string sheet;
    win::DWORD expected;
  };
  const Case cases[] = {
      {u"SHEETNAME=Orders-1\nFLDCNT=1\nA=Code,1\n", kBadSheetName},
      {u"SHEETNAME=Orders\nFLDCNT=2\nA=Code,1\nB=Qty 1,2\n", kBadFieldName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::U8(c.sheet));
    Design(c.sheet);
    const std::string before = ReadOnC("design/Design.ini");
    const auto files = MachineFiles();
    EXPECT_EQ(Run(u"KivGene C:\\design\\Design.ini"), c.expected);
    EXPECT_EQ(MachineFiles(), files);
    EXPECT_EQ(ReadOnC("design/Design.ini"), before);
  }
}

TEST_F(Program, AcceptedNamesRunToTheEnd) {
  Design(u"SHEETNAME=Orders_1\nFLDCNT=2\nA=Code,1\nB=Qty_1,2\n");
  EXPECT_EQ(Run(u"KivGene C:\\design\\Design.ini"), static_cast<win::DWORD>(kOk));
  const std::string after = ReadOnC("design/Design.ini");
  EXPECT_EQ(after.find(std::string("O\0l\0d\0", 6)), std::string::npos);  // [DATASHEET] cleared
}

// The set's paths must fit the MAX_PATH buffers of the staging copy and the clean-up: a data
// root that makes them longer fails the type with its create code and leaves nothing below it.
TEST_F(Program, ASetTooDeepForTheChainLeavesNothingBelowTheDataRoot) {
  const std::string deep(242, 'D');
  MakeDir("C/" + deep);
  WriteDesignIni(u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\" + std::u16string(deep.begin(), deep.end()) +
                 u"\nSYSTEM=C:\\Kiv\n[SHEET1]\nSHEETNAME=Orders\nFLDCNT=1\nA=Code,1\n");
  EXPECT_EQ(Run(u"KivGene C:\\design\\Design.ini"), static_cast<win::DWORD>(kAppIniCreate));
  EXPECT_TRUE(testing::FilesBelow(OnC(deep)).empty());
  EXPECT_TRUE(testing::FilesBelow(OnC("Kiv/VUVUDUZ")).empty());
}

// A run that starts while another holds the machine's generator lock waits for it.
TEST_F(Program, SecondRunWaitsForTheFirst) {
  Design(u"SHEETNAME=Orders_1\nFLDCNT=1\nA=Code,1\n");
  win::PROCESS_INFORMATION info;
  {
    const RunLock held;
    info = Start(u"KivGene C:\\design\\Design.ini");
    EXPECT_EQ(win::WaitForSingleObject(info.hProcess, 300), win::WAIT_TIMEOUT);
  }
  EXPECT_EQ(Finish(info), static_cast<win::DWORD>(kOk));
}

}  // namespace
}  // namespace kiv::gene
