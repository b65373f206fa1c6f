// The terminal's installer chain on a simulated terminal: the launcher the PC starts, the
// installer, the setup program, the reset and the boot that installs the cabinets, all as real
// programs of the build, with the machine restarting through its restart program.
#include <gtest/gtest.h>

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
    MakeDir("device/FlashDisk");
    MakeFile("rom/Windows/welcome.0411.dll", "rom");
    const auto platform = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Platform");
    platform.SetText(u"Name", u"NELVO ZK104 CE6.00");
    kiv::registry::OwnedKey::Create(win::HKEY_CURRENT_USER, u"ControlPanel\\Comm").SetDword(u"AutoCnct", 1);
    Install("recorder", "device/Windows/Quaylink.exe");
    Install("Unload", "device/Windows/Unload.exe");
    InstallBootMarker();
  }

  // What the PC installer stages: the launcher, both installer builds, the setup program, the
  // application cabinet with its setup library and a patch cabinet whose library moves its file
  // into \Windows.
  void Stage() {
    Install("KivHInstPick", "device/Temp/KivSetup/KivHInstPick.exe");
    Install("KivHInstArmv4", "device/Temp/KivSetup/KivHInstArmv4.exe");
    Install("KivHInstArmv5", "device/Temp/KivSetup/KivHInstArmv5.exe");
    Install("KivSetup", "device/Temp/KivSetup/APP/KivSetup.exe");
    Cabinet("device/Temp/KivSetup/APP/Vorq_App.CAB",
            {u"NELVO Vorda", u"\\Program Files\\NELVO\\Vorda", u"KivSetupDLL.dll", {{u"Orders.ini", u"\\Program Files\\NELVO\\Vorda\\INI"}}},
            {{"KivSetupDLL.dll", ReadHostFile(kBin / "KivSetupDLL.dll")}, {"Orders.ini", "[Orders]\r\n"}});
    Cabinet("device/Temp/KivSetup/PATCH/Zurdev.101.CAB",
            {u"NELVO Zurdev", u"\\Temp\\Zurdev", u"ZurdevSetup.dll", {{u"Zurdev.dll", u"\\Temp\\Zurdev"}}},
            {{"ZurdevSetup.dll", ReadHostFile(kBin / "ZurdevSetup.dll")}, {"Zurdev.dll", "zurdev 101"}});
  }
};

TEST_F(SetupChainTest, AFreshInstallRunsFromTheLauncherToTheBootedTerminal) {
  Stage();
  const std::string environment = "KIV_CLOCK=scaled:1000 KIV_MSGBOX_LOG='" + (root_ / "boxes.log").string() + "'";
  EXPECT_EQ(RunOnMachine(root_, kBin / "KivHInstPick", environment), 1);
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
  fs::remove(root_ / "device/Temp/KivSetup.log");

  // The installer's progress, as its call trace shows each step: from 0 to 100, the APP folder's
  // two copies 10 each.
  const std::string trace = MaskTimes(ReadHostFile(root_ / "device/Temp/Stacklog_KivHInst.log"));
  std::vector<int> progress;
  const std::regex step("KivHInst__Progress\\( (\\d+)\\)");
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), step); it != std::sregex_iterator(); ++it) {
    progress.push_back(std::stoi((*it)[1]));
  }
  EXPECT_EQ(progress, (std::vector<int>{0, 10, 20, 40, 60, 70, 80, 90, 100}));
  fs::remove(root_ / "device/Temp/Stacklog_KivHInst.log");
  ExpectGolden(Listing(), "chain/fresh_install.listing");
}

// The same chain over an installation of a few weeks, with a status bar that does not answer
// its close: the setup program clears the old installation and waits out the bar (three scaled
// minutes), the reset ends the bar, and the boot installs the new cabinets.
TEST_F(SetupChainTest, AnOldInstallationIsClearedAndReplacedThroughTheWholeChain) {
  kiv::setup::testing::MakeOldInstallation(root_, kBin / "Unload");
  kiv::setup::testing::StatusBar bar(root_, kBin, /*ignoreClose=*/true);
  ASSERT_TRUE(bar.Running());
  Stage();
  const std::string environment = "KIV_CLOCK=scaled:1000 KIV_MSGBOX_LOG='" + (root_ / "boxes.log").string() + "'";
  EXPECT_EQ(RunOnMachine(root_, kBin / "KivHInstPick", environment), 1);
  ASSERT_TRUE(WaitForBoot());

  EXPECT_FALSE(bar.Running());
  EXPECT_EQ(ReadHostFile(root_ / "boxes.log"), "");
  ExpectGolden(MaskTimes(ReadHostFile(root_ / "device/Temp/KivSetup.log")), "chain/old_installation.log");
  fs::remove(root_ / "device/Temp/KivSetup.log");
  fs::remove(root_ / "device/Temp/Stacklog_KivHInst.log");
  ExpectGolden(Listing(), "chain/old_installation.listing");
  EXPECT_EQ(ReadHostFile(root_ / "outside/kept.txt"), "kept");
}

}  // namespace
