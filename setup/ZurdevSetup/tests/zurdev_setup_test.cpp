#include <gtest/gtest.h>

#include "platform/base/handles.h"
#include "platform/files/files.h"
#include "setup/setup_points.h"
#include "temp_machine.h"

extern "C" int Install_Exit(win::HWND, win::LPCWSTR, win::WORD, win::WORD, win::WORD, win::WORD, win::WORD);

namespace {

namespace fs = std::filesystem;

class ZurdevSetupTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    MakeFile("device/Windows/a.dll", "old a");
    MakeFile("device/Program Files/Zurdev/a.dll", "new a");
    MakeFile("device/Program Files/Zurdev/b.dll", "new b");
  }
  int Exit() { return Install_Exit(0, u"\\Program Files\\Zurdev", 0, 0, 0, 0, 0); }
};

TEST_F(ZurdevSetupTest, MovesEveryFileIntoWindowsLeavingNoParkedCopy) {
  EXPECT_EQ(Exit(), kiv::setup::kSetupContinue);
  EXPECT_EQ(Content("device/Windows/a.dll"), "new a");
  EXPECT_EQ(Content("device/Windows/b.dll"), "new b");
  EXPECT_FALSE(fs::exists(root_ / "device/Windows/a.dll.ZurApp"));
  EXPECT_FALSE(fs::exists(root_ / "device/Program Files/Zurdev"));
}

TEST_F(ZurdevSetupTest, AFileThatCannotMoveInLeavesTheOldOneInPlace) {
  const win::HANDLE open = win::CreateFile(u"\\Windows\\a.dll", win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                           win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
  ASSERT_NE(open, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(Exit(), kiv::setup::kSetupContinue);
  win::CloseHandle(open);
  EXPECT_EQ(Content("device/Windows/a.dll"), "old a");
  EXPECT_EQ(Content("device/Program Files/Zurdev/a.dll"), "new a");  // kept for the next run
  EXPECT_EQ(Content("device/Windows/b.dll"), "new b");
  EXPECT_FALSE(fs::exists(root_ / "device/Windows/a.dll.ZurApp"));
}

// A run killed between parking a.dll and moving the new one in; the installer runs again with
// the cabinet's files in the install folder.
TEST_F(ZurdevSetupTest, ARunAfterAnInterruptedOneEndsAsAnUndisturbedRun) {
  fs::rename(root_ / "device/Windows/a.dll", root_ / "device/Windows/a.dll.ZurApp");
  EXPECT_EQ(Exit(), kiv::setup::kSetupContinue);
  EXPECT_EQ(Content("device/Windows/a.dll"), "new a");
  EXPECT_FALSE(fs::exists(root_ / "device/Windows/a.dll.ZurApp"));
}

// A run killed after the new a.dll moved in but before its parked copy went: the installer runs
// Install_Exit again, with a.dll no longer in the install folder.
TEST_F(ZurdevSetupTest, AParkedCopyLeftAfterTheMoveGoesAtTheNextRun) {
  fs::rename(root_ / "device/Windows/a.dll", root_ / "device/Windows/a.dll.ZurApp");
  fs::rename(root_ / "device/Program Files/Zurdev/a.dll", root_ / "device/Windows/a.dll");
  EXPECT_EQ(Exit(), kiv::setup::kSetupContinue);
  EXPECT_EQ(Content("device/Windows/a.dll"), "new a");
  EXPECT_EQ(Content("device/Windows/b.dll"), "new b");
  EXPECT_FALSE(fs::exists(root_ / "device/Windows/a.dll.ZurApp"));
}

}  // namespace
