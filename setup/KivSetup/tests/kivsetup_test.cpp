#include <gtest/gtest.h>

#include <string>

#include "platform/named/mutexes.h"
#include "platform/base/handles.h"
#include "platform/files/files.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "old_installation.h"
#include "status_bar.h"
#include "temp_machine.h"
#include "termsys/device.h"
#include "tree_listing.h"

namespace kiv::setup {
namespace {

namespace fs = std::filesystem;
using kiv::setup::testing::DeviceListing;
using kiv::setup::testing::ExpectGolden;
using kiv::setup::testing::MaskTimes;
using kiv::setup::testing::ReadHostFile;
using kiv::setup::testing::RunOnMachine;
using kiv::setup::testing::StatusBar;

const fs::path kBin = KIV_SETUP_BIN;
constexpr char kFixedClock[] = "KIV_CLOCK=virtual KIV_CLOCK_START=2026-03-02T10:00:00";

class KivSetupTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    MakeDir("device/Temp");
  }

  int Run(const std::string& environment = kFixedClock) { return RunOnMachine(root_, kBin / "KivSetup", environment); }

  void OldInstallation() { kiv::setup::testing::MakeOldInstallation(root_, kBin / "Unload"); }
};

TEST_F(KivSetupTest, ClearsTheOldInstallationLogsEveryStepAndResets) {
  OldInstallation();
  ASSERT_EQ(Run(), 0);

  const std::string log = ReadHostFile(root_ / "device/Temp/KivSetup.log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.substr(0, 2), "\xFF\xFE");
  ExpectGolden(MaskTimes(ReadHostFile(root_ / "device/Temp/KivSetup.log")), "kivsetup/old_installation.log");
  // The staged uninstaller is the build's and the log is compared above.
  fs::remove(root_ / "device/Temp/KivSetup.log");
  fs::remove(root_ / "device/Windows/Unload.exe");
  ExpectGolden(DeviceListing(root_), "kivsetup/old_installation.listing");
  EXPECT_EQ(ReadHostFile(root_ / "outside/kept.txt"), "kept");
  EXPECT_EQ(kiv::registry::OwnedKey::Open(win::HKEY_CURRENT_USER, u"ControlPanel\\Comm").Dword(u"AutoCnct"), 0u);
  EXPECT_EQ(kiv::termsys::State().softResets, 1u);
}

TEST_F(KivSetupTest, TheLogIsMadeAnewByEachRun) {
  MakeFile("device/Temp/KivSetup.log", std::string(5000, 'x'));
  ASSERT_EQ(Run(), 0);
  const std::string first = ReadHostFile(root_ / "device/Temp/KivSetup.log");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ReadHostFile(root_ / "device/Temp/KivSetup.log"), first);
  EXPECT_EQ(first.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(first.find("xxxx"), std::string::npos);
}

// The wait for the status bar shows in the log's times: the clock starts at 10:00:00 and the
// first line is written after the bar was dealt with.
TEST_F(KivSetupTest, AStatusBarThatIgnoresTheCloseCostsThreeMinutesAndStays) {
  StatusBar bar(root_, kBin, /*ignoreClose=*/true);
  ASSERT_TRUE(bar.Running());
  ASSERT_EQ(Run(), 0);
  const std::string log = ReadHostFile(root_ / "device/Temp/KivSetup.log");
  // 300 ms, 180 s, 300 ms of waits before the first line.
  EXPECT_EQ(log.substr(2, 16), std::string("1\0000\000:\0000\0003\000:\0000\0000\000", 16));
  EXPECT_TRUE(bar.Running());
}

TEST_F(KivSetupTest, AStatusBarThatClosesEndsBeforeTheFilesGo) {
  StatusBar bar(root_, kBin, /*ignoreClose=*/false);
  ASSERT_TRUE(bar.Running());
  ASSERT_EQ(Run("KIV_CLOCK=scaled:1000"), 0);
  EXPECT_FALSE(bar.Running());
  EXPECT_TRUE(fs::exists(root_ / "device/Temp/KivSetup.log"));
}

TEST_F(KivSetupTest, ASecondRunEndsAtOnceWithoutTouchingAnything) {
  OldInstallation();
  const std::string before = DeviceListing(root_);
  const win::HANDLE first = win::CreateMutex(nullptr, false, u"NELVO_KIVSETUP");
  ASSERT_NE(first, win::HANDLE{0});
  EXPECT_EQ(Run(), 0);
  win::CloseHandle(first);
  EXPECT_EQ(DeviceListing(root_), before);
  EXPECT_EQ(kiv::termsys::State().softResets, 0u);
}

// Killed at any of its file-changing calls, a run started again ends where an undisturbed run
// ends.
TEST_F(KivSetupTest, AKilledRunFinishesWhenStartedAgain) {
  OldInstallation();
  ASSERT_EQ(Run(), 0);
  // The log of a run started again tells of files already gone: only the tree is compared.
  fs::remove(root_ / "device/Temp/KivSetup.log");
  const std::string expected = DeviceListing(root_);
  bool finished = false;
  for (int n = 1; n < 100 && !finished; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    fs::remove_all(root_ / "device");
    fs::remove_all(root_ / "outside");
    fs::remove_all(root_ / "registry");
    MakeDir("device/Temp");
    OldInstallation();
    const int status = Run(std::string(kFixedClock) + " KIV_SETUP_KILL_AT=" + std::to_string(n));
    finished = status == 0;
    if (!finished) {
      ASSERT_EQ(status, 137);
      ASSERT_EQ(Run(), 0);
    }
    fs::remove(root_ / "device/Temp/KivSetup.log");
    EXPECT_EQ(DeviceListing(root_), expected);
    EXPECT_EQ(ReadHostFile(root_ / "outside/kept.txt"), "kept");
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace kiv::setup
