// The terminal's installer chain on a simulated terminal: the launcher the PC starts, the
// installer, the setup program, the reset and the boot that installs the cabinets, all as real
// programs of the build, with the machine restarting through its restart program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/registry/registry_key.h"
#include "old_installation.h"
#include "setup_terminal.h"
#include "status_bar.h"
#include "termsys/device.h"

namespace {

namespace fs = std::filesystem;
using kiv::setup::testing::ExpectGolden;
using kiv::setup::testing::kBin;
using kiv::setup::testing::MaskTimes;
using kiv::setup::testing::ReadHostFile;
using kiv::setup::testing::RunOnMachine;

class SetupChainTest : public kiv::setup::testing::SetupTerminal {
 protected:
  void SetUp() override {
    SetupTerminal::SetUp();
    // The terminal's "C:" is its device root, so the installer's call trace is on: its folder
    // "C:\Temp" is the device's "\Temp".
    UseTerminal("platformtype=Gorvel\nosbuild=5138\n", "[drives]\nC=device\n");
    PrepareTerminal();
  }

  // The terminal before the PC stages anything: its image, the link program and the uninstaller.
  void PrepareTerminal() {
    MakeDir("device/FlashDisk");
    MakeFile("rom/Windows/welcome.0411.dll", "rom");
    const auto platform = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Platform");
    platform.SetText(u"Name", u"NELVO ZK104 CE6.00");
    kiv::registry::OwnedKey::Create(win::HKEY_CURRENT_USER, u"ControlPanel\\Comm").SetDword(u"AutoCnct", 1);
    Install("recorder", "device/Windows/Quaylink.exe");
    Install("Unload", "device/Windows/Unload.exe");
    InstallBootMarker();
  }

  std::string Environment() const {
    return "KIV_CLOCK=scaled:1000 KIV_MSGBOX_LOG='" + (root_ / "boxes.log").string() + "'";
  }

  // The listing after a chain, without the logs of the run (compared on their own).
  std::string ListingWithoutLogs() {
    fs::remove(root_ / "device/Temp/KivSetup.log");
    fs::remove(root_ / "device/Temp/Stacklog_KivHInst.log");
    return Listing();
  }

  // What the PC installer stages: the launcher, both installer builds, the setup program, the
  // application cabinet with its setup library and a patch cabinet whose library moves its file
  // into \Windows.
  // patch: the version of the patch cabinet; a corrupt application cabinet holds no cabinet.
  void Stage(int patch = 101, bool corruptApplication = false) {
    Install("KivHInstPick", "device/Temp/KivSetup/KivHInstPick.exe");
    Install("KivHInstArmv4", "device/Temp/KivSetup/KivHInstArmv4.exe");
    Install("KivHInstArmv5", "device/Temp/KivSetup/KivHInstArmv5.exe");
    Install("KivSetup", "device/Temp/KivSetup/APP/KivSetup.exe");
    if (corruptApplication) {
      MakeFile("device/Temp/KivSetup/APP/Vorq_App.CAB", "MSCF cut off in the transfer");
    } else {
      Cabinet("device/Temp/KivSetup/APP/Vorq_App.CAB",
              {u"NELVO Vorda", u"\\Program Files\\NELVO\\Vorda", u"KivSetupDLL.dll", {{u"Orders.ini", u"\\Program Files\\NELVO\\Vorda\\INI"}}},
              {{"KivSetupDLL.dll", ReadHostFile(kBin / "KivSetupDLL.dll")}, {"Orders.ini", "[Orders]\r\n"}});
    }
    const std::string version = std::to_string(patch);
    Cabinet("device/Temp/KivSetup/PATCH/Zurdev." + version + ".CAB",
            {u"NELVO Zurdev", u"\\Temp\\Zurdev", u"ZurdevSetup.dll", {{u"Zurdev.dll", u"\\Temp\\Zurdev"}}},
            {{"ZurdevSetup.dll", ReadHostFile(kBin / "ZurdevSetup.dll")}, {"Zurdev.dll", "zurdev " + version}});
  }

  // A reset of the running terminal, and the boot after it.
  bool Reset() {
    RunOnMachine(root_, kBin / "kivrestart", Environment());
    return WaitForBoot();
  }
  std::string TakeBoxes() {
    const std::string boxes = ReadHostFile(root_ / "boxes.log");
    fs::remove(root_ / "boxes.log");
    return boxes;
  }
};

TEST_F(SetupChainTest, AFreshInstallRunsFromTheLauncherToTheBootedTerminal) {
  Stage();
  EXPECT_EQ(RunOnMachine(root_, kBin / "KivHInstPick", Environment()), 1);
  ASSERT_TRUE(WaitForBoot());

  EXPECT_EQ(ReadHostFile(root_ / "boxes.log"), "");
  EXPECT_NE(ReadHostFile(root_ / "device/Temp/KivSetup/DevInfo.ini").find(std::string("O\0S\0L\0A\0N\0G\0I\0D\0", 16)),
            std::string::npos);
  bool reset = false;
  for (const auto& entry : kiv::termsys::Journal()) reset = reset || entry.function == "SysSoftReset";
  EXPECT_TRUE(reset);
  const std::string log = ReadHostFile(root_ / "device/Temp/KivSetup.log");
  EXPECT_TRUE(log.starts_with("\xFF\xFE"));
  ExpectGolden(MaskTimes(log), "chain/fresh_install.log");

  // The installer's progress, as its call trace shows each step: from 0 to 100, the APP folder's
  // two copies 10 each.
  const std::string trace = MaskTimes(ReadHostFile(root_ / "device/Temp/Stacklog_KivHInst.log"));
  std::vector<int> progress;
  const std::regex step("KivHInst__Progress\\( (\\d+)\\)");
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), step); it != std::sregex_iterator(); ++it) {
    progress.push_back(std::stoi((*it)[1]));
  }
  EXPECT_EQ(progress, (std::vector<int>{0, 10, 20, 40, 60, 70, 80, 90, 100}));
  ExpectGolden(ListingWithoutLogs(), "chain/fresh_install.listing");
}

// The same chain over an installation of a few weeks, with a status bar that does not answer
// its close: the setup program clears the old installation and waits out the bar (three scaled
// minutes), the reset ends the bar, and the boot installs the new cabinets.
TEST_F(SetupChainTest, AnOldInstallationIsClearedAndReplacedThroughTheWholeChain) {
  kiv::setup::testing::MakeOldInstallation(root_, kBin / "Unload");
  kiv::setup::testing::StatusBar bar(root_, kBin, /*ignoreClose=*/true);
  ASSERT_TRUE(bar.Running());
  Stage();
  EXPECT_EQ(RunOnMachine(root_, kBin / "KivHInstPick", Environment()), 1);
  ASSERT_TRUE(WaitForBoot());

  EXPECT_FALSE(bar.Running());
  EXPECT_EQ(ReadHostFile(root_ / "boxes.log"), "");
  ExpectGolden(MaskTimes(ReadHostFile(root_ / "device/Temp/KivSetup.log")), "chain/old_installation.log");
  ExpectGolden(ListingWithoutLogs(), "chain/old_installation.listing");
  EXPECT_EQ(ReadHostFile(root_ / "outside/kept.txt"), "kept");
}

// A second chain brings a newer patch cabinet while the older stays in the cabinet folder: the
// terminal keeps the newer patch through every later reset.
TEST_F(SetupChainTest, AfterTwoChainsWithTwoPatchVersionsEveryBootKeepsTheNewer) {
  for (const int patch : {101, 102}) {
    Stage(patch);
    EXPECT_EQ(RunOnMachine(root_, kBin / "KivHInstPick", Environment()), 1);
    ASSERT_TRUE(WaitForBoot());
    EXPECT_EQ(Content("device/Windows/Zurdev.dll"), "zurdev " + std::to_string(patch));
  }
  ASSERT_TRUE(fs::exists(root_ / "device/FlashDisk/ce/arm/Zurdev.101.CAB"));
  for (int boot = 1; boot <= 5; ++boot) {
    SCOPED_TRACE("boot " + std::to_string(boot));
    ASSERT_TRUE(Reset());
    EXPECT_EQ(Content("device/Windows/Zurdev.dll"), "zurdev 102");
  }
  EXPECT_EQ(TakeBoxes(), "");
}

// An application cabinet damaged on its way: the chain clears the old installation as always,
// and the boot reports the cabinet (a box and a line of its log) once, not at every reset.
TEST_F(SetupChainTest, ACorruptApplicationCabinetIsReportedOnce) {
  Stage(101, /*corruptApplication=*/true);
  EXPECT_EQ(RunOnMachine(root_, kBin / "KivHInstPick", Environment()), 1);
  ASSERT_TRUE(WaitForBoot());
  const std::string boxes = TakeBoxes();
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
  EXPECT_NE(boxes.find("Vorq_App.CAB: not installed (not a cabinet"), std::string::npos) << boxes;
  EXPECT_NE(MaskTimes(ReadHostFile(root_ / "device/Temp/CabInstall.log")).find("Vorq_App.CAB: not installed"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(root_ / "device/FlashDisk/ce/arm/NotInstalled/Vorq_App.CAB"));
  EXPECT_EQ(Content("device/Windows/Zurdev.dll"), "zurdev 101") << "the other cabinet is installed";
  ASSERT_TRUE(Reset());
  EXPECT_EQ(TakeBoxes(), "");
}

// A program of the chain killed at any of its file-changing calls: the next run (the staging
// and the launcher again, or the boot again) ends where an undisturbed chain ends. The setup
// program is killed at every call by its own test, over an old installation.
class SetupChainKillTest : public SetupChainTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // program: the file name of the program killed; the restart program is killed while the
  // terminal boots, and the next boot is the next run.
  void KillAtEveryCall(const std::string& program) {
    const std::string expected =
        ReadHostFile(fs::path(std::getenv("KIV_SOURCE_DIR")) / "setup/tests/golden/chain/fresh_install.listing");
    const bool atBoot = program == "kivrestart";
    bool finished = false;
    for (int n = 1; n < 200 && !finished; ++n) {
      SCOPED_TRACE(program + " killed at call " + std::to_string(n));
      fs::remove_all(root_ / "device");
      fs::remove_all(root_ / "registry");
      kiv::termsys::Reset();
      PrepareTerminal();
      Stage();
      RunOnMachine(root_, kBin / "KivHInstPick", Environment() + " KIV_SETUP_KILL_AT=" + program + ":" + std::to_string(n));
      WaitUntilQuiet();
      finished = fs::remove(root_ / "device/Temp/zz_Booted.exe.log");
      if (!finished) {
        if (atBoot) {
          RunOnMachine(root_, kBin / "kivrestart", Environment(), "--boot-only");
        } else {
          // The link program's record is the test's: one line for the run that installs.
          fs::remove(root_ / "device/Temp/Quaylink.exe.log");
          Stage();
          RunOnMachine(root_, kBin / "KivHInstPick", Environment());
        }
        ASSERT_TRUE(WaitForBoot());
      }
      ASSERT_EQ(ListingWithoutLogs(), expected);
    }
    EXPECT_TRUE(finished);
  }
};

TEST_P(SetupChainKillTest, AChainKilledAnywhereEndsAsAFreshInstallWhenRunAgain) { KillAtEveryCall(GetParam()); }

// The boot killed at any of its file-changing calls while the patch replaces a file the terminal
// already holds in \\Windows: the next boot ends as an undisturbed boot ends, the new file in
// place and no parked copy left.
TEST_F(SetupChainTest, ABootKilledAnywhereOverAnExistingTargetEndsClean) {
  // The cabinets as the installer leaves them, over an older Zurdev.dll.
  const auto prepare = [&] {
    fs::remove_all(root_ / "device");
    fs::remove_all(root_ / "registry");
    PrepareTerminal();
    MakeFile("device/Windows/Zurdev.dll", "zurdev 100");
    Stage();
    fs::create_directories(root_ / "device/FlashDisk/ce/arm");
    for (const char* cabinet : {"APP/Vorq_App.CAB", "PATCH/Zurdev.101.CAB"})
      fs::rename(root_ / "device/Temp/KivSetup" / cabinet, root_ / "device/FlashDisk/ce/arm" / fs::path(cabinet).filename());
  };
  prepare();
  RunOnMachine(root_, kBin / "kivrestart", Environment(), "--boot-only");
  ASSERT_TRUE(WaitForBoot());
  const std::string expected = Listing();
  ASSERT_EQ(Content("device/Windows/Zurdev.dll"), "zurdev 101");
  ASSERT_EQ(expected.find("ZurApp"), std::string::npos);

  bool finished = false;
  for (int n = 1; n < 200 && !finished; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    prepare();
    finished = KilledBootThenBootAgain(n, Environment());
    ASSERT_EQ(Listing(), expected);
  }
  EXPECT_TRUE(finished);
  EXPECT_EQ(TakeBoxes(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, SetupChainKillTest, ::testing::Values("KivHInstArmv5.exe", "kivrestart"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('.')); });

}  // namespace
