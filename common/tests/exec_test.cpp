#include "common/exec.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process/process.h"
#include "platform/text/text.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kiv::cmn;
using kiv::cmn::testing::ReadBytes;

// The test program is named by its host path: the platform takes text starting with '/' as one.
class ExecTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
#if KIV_TERMINAL_BUILD
    UseWithIni("[machine]\nkind=terminal\n");
#endif
    child_ = kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "kiv_exec_child").string());
    out_ = root_ / "child.out";
    ::setenv("KIV_EXEC_CHILD_OUT", out_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KIV_EXEC_CHILD_OUT");
    ::unsetenv("KIV_EXEC_CHILD_EXIT");
    TempMachine::TearDown();
  }
  std::string ChildPath() const { return kiv::text::Utf16ToUtf8(child_); }

  std::u16string child_;
  fs::path out_;
};

TEST_F(ExecTest, WaitGivesTheExitCode) {
  ::setenv("KIV_EXEC_CHILD_EXIT", "3", 1);
  std::uint32_t code = 0xDEAD;
  EXPECT_EQ(Kiv_ExecWait(child_.c_str(), u"one \"two words\"", &code), 1);
  EXPECT_EQ(code, 3u);
  // The terminal's command line holds the arguments alone; the program still comes first.
  EXPECT_EQ(ReadBytes(out_), ChildPath() + "\none\ntwo words\n");
  EXPECT_EQ(Kiv_ExecWait(child_.c_str(), nullptr), 1);  // the exit code is optional
}

TEST_F(ExecTest, NoArgumentsMeansTheProgramAlone) {
  EXPECT_EQ(Kiv_ExecWait(child_.c_str(), u""), 1);
  EXPECT_EQ(ReadBytes(out_), ChildPath() + "\n");
}

TEST_F(ExecTest, RefusedStartsLeaveTheExitCodeAlone) {
  std::uint32_t code = 0xDEAD;
  EXPECT_EQ(Kiv_ExecWait(u"C:\\NoSuch\\Program.exe", u"x", &code), 0);
  EXPECT_EQ(code, 0xDEADu);
  // 512 characters of command line or more are refused rather than cut.
  const std::u16string longArguments(600, u'a');
  EXPECT_EQ(Kiv_ExecWait(child_.c_str(), longArguments.c_str(), &code), 0);
  EXPECT_EQ(code, 0xDEADu);
  EXPECT_FALSE(fs::exists(out_));
}

TEST_F(ExecTest, NoWaitAndWaitInputReturnOnceStarted) {
  for (auto start : {&Kiv_ExecNoWait, &Kiv_ExecWaitInput}) {
    fs::remove(out_);
    EXPECT_EQ(start(child_.c_str(), u"x"), 1);
    // Bounded wait for the child's trace of its run.
    for (int i = 0; i < 1000 && ReadBytes(out_).find("x\n") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(ReadBytes(out_).find("x\n"), std::string::npos);
  }
}

}  // namespace
