// Both service packs on a simulated terminal: the boot installs the pack's cabinet, its setup
// library moves the files into place and resets the terminal, the next boot runs the pack's
// clean-up program from the Startup folder; uninstalling and resetting bring the image's own
// files back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "setup_terminal.h"
#include "termsys/device.h"

namespace {

namespace fs = std::filesystem;
using kiv::setup::testing::ExpectGolden;
using kiv::setup::testing::kBin;
using kiv::setup::testing::ReadHostFile;
using kiv::setup::testing::RunOnMachine;

struct Pack {
  const char* golden;      // golden listings "pack/<golden>_*.listing"
  const char* cabinet;     // in \FlashDisk\ce\arm
  const char16_t* appName;
  const char16_t* installDir;
  const char* setupLibrary;
  const char* sweep;  // the build of the clean-up program the pack carries
  const char16_t* versionValue;
  std::vector<const char*> files;     // into \Windows
  std::vector<const char*> romFiles;  // of those, the ones the terminal's image holds
  bool readOnlyCabinet;
};

const Pack kPacks[] = {
    {"laser", "VRQ3J.CAB", u"NELVO VRQ3J Laser 101", u"\\Temp\\ServicePack", "VRQ3JSetup.dll", "PackSweepLaser",
     u"Laser Version", {"LzrMw.dll", "LzrDecode.dll"}, {"LzrMw.dll", "LzrDecode.dll"}, false},
    {"bluetooth", "RSP300.CAB", u"NELVO Bluetooth Library Version 3.00", u"\\Temp\\RSP300", "RSP300Setup.dll",
     "PackSweepBluetooth", u"Bluetooth Library Version", {"RadioLib.dll", "RadioLib_orig.dll", "RadioWrapperDriver.dll"},
     {"RadioLib.dll", "RadioWrapperDriver.dll"}, false},
    {"laser_readonly", "VRQ3J.CAB", u"NELVO VRQ3J Laser 101", u"\\Temp\\ServicePack", "VRQ3JSetup.dll",
     "PackSweepLaser", u"Laser Version", {"LzrMw.dll", "LzrDecode.dll"}, {"LzrMw.dll", "LzrDecode.dll"}, true},
};

void PrintTo(const Pack& pack, std::ostream* out) { *out << pack.golden; }

class SetupPackTest : public kiv::setup::testing::SetupTerminal, public ::testing::WithParamInterface<Pack> {
 protected:
  void SetUp() override {
    SetupTerminal::SetUp();
    UseTerminal("platformtype=Gorvel\n");
    PrepareTerminal();
  }

  // The terminal before the pack comes: its platform, the image's files and the uninstaller.
  void PrepareTerminal() {
    const auto platform = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Platform");
    platform.SetText(u"Name", u"NELVO ZK107 CE5.00");
    platform.SetDword(u"Build", 5138);
    // The system library's stream driver, through which a pack resets the terminal.
    const auto driver = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\SysDrv");
    driver.SetText(u"Prefix", u"SLD");
    driver.SetText(u"Dll", u"TermSys.dll");
    for (const char* file : GetParam().romFiles) {
      MakeFile(fs::path("rom/Windows") / file, std::string("rom ") + file);
      MakeFile(fs::path("device/Windows") / file, std::string("rom ") + file);
    }
    Install("Unload", "device/Windows/Unload.exe");
    InstallBootMarker();
  }

  void StageCabinet() {
    const Pack& pack = GetParam();
    kiv::setup::SetupManifest manifest{pack.appName, pack.installDir, kiv::text::Utf8ToUtf16(pack.setupLibrary), {}};
    std::map<std::string, std::string> files{{pack.setupLibrary, ReadHostFile(kBin / pack.setupLibrary)},
                                             {"PackSweep.exe", ReadHostFile(kBin / pack.sweep)}};
    for (const char* file : pack.files) files[file] = std::string("pack ") + file;
    for (const auto& [name, bytes] : files) {
      if (name != pack.setupLibrary) manifest.files.push_back({kiv::text::Utf8ToUtf16(name), pack.installDir});
    }
    const fs::path cabinet = fs::path("device/FlashDisk/ce/arm") / pack.cabinet;
    Cabinet(cabinet, manifest, files);
    if (pack.readOnlyCabinet) fs::permissions(root_ / cabinet, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  }

  std::string Environment() {
    return "KIV_CLOCK=scaled:1000 KIV_MSGBOX_LOG='" + (root_ / "boxes.log").string() + "'";
  }
  std::string TakeBoxes() {
    const std::string boxes = ReadHostFile(root_ / "boxes.log");
    fs::remove(root_ / "boxes.log");
    return boxes;
  }
  std::optional<std::u16string> Version() {
    const auto key = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Service Pack");
    return key ? key.Text(GetParam().versionValue) : std::nullopt;
  }
  int SoftResets() {
    int resets = 0;
    for (const auto& entry : kiv::termsys::Journal()) resets += entry.function == "SLD_IOControl" ? 1 : 0;
    return resets;
  }
};

TEST_P(SetupPackTest, InstallsResetsSweepsAndUninstallsToTheImagesFiles) {
  const Pack& pack = GetParam();
  StageCabinet();

  // The boot installs the pack, whose setup library resets the terminal: the boot that follows
  // runs the clean-up program the pack put into the Startup folder.
  RunOnMachine(root_, kBin / "kivrestart", Environment(), "--boot-only");
  ASSERT_TRUE(WaitForBoot());
  EXPECT_EQ(SoftResets(), 1);
  EXPECT_NE(TakeBoxes().find("\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb\u304c\u6210\u529f"), std::string::npos);
  EXPECT_EQ(Version(), pack.golden[0] == 'l' ? u"1.01" : u"3.00");
  const auto app = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\" + std::u16string(pack.appName));
  ASSERT_TRUE(app);
  EXPECT_EQ(app.Dword(u"InstlDirCnt"), std::optional<win::DWORD>(0));
  ExpectGolden(Listing(), std::string("pack/") + pack.golden + "_installed.listing");
  if (pack.readOnlyCabinet) return;  // the cabinet stays: a reset would install the pack again

  // Uninstalling takes the pack's files away and puts the clean-up program back into the Startup
  // folder; the reset brings the image's files back and the clean-up runs once more.
  const std::string name = kiv::text::Utf16ToUtf8(pack.appName);
  EXPECT_EQ(RunOnMachine(root_, kBin / "Unload", Environment() + " KIV_COMMAND_LINE='" + name + "'", name), 0);
  EXPECT_EQ(Version(), std::nullopt);
  EXPECT_NE(TakeBoxes().find("\u30a2\u30f3\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb\u304c\u6210\u529f"), std::string::npos);
  RunOnMachine(root_, kBin / "kivrestart", Environment());
  ASSERT_TRUE(WaitForBoot());
  EXPECT_EQ(SoftResets(), 1);
  EXPECT_EQ(TakeBoxes(), "");
  for (const char* file : pack.romFiles) EXPECT_EQ(Content(fs::path("device/Windows") / file), std::string("rom ") + file);
  ExpectGolden(Listing(), std::string("pack/") + pack.golden + "_uninstalled.listing");
}

// The boot that installs the pack killed at any of its file-changing calls (the pack's setup
// library counts with it): the next boot ends where an undisturbed installation ends. Where the
// cabinet lies makes no difference to the installation: the writable one stands for both.
using SetupPackKillTest = SetupPackTest;

TEST_P(SetupPackKillTest, ABootKilledAnywhereEndsInstalledAtTheNextBoot) {
  const Pack& pack = GetParam();
  const std::string expected = ReadHostFile(fs::path(std::getenv("KIV_SOURCE_DIR")) / "setup/tests/golden/pack" /
                                            (std::string(pack.golden) + "_installed.listing"));
  bool finished = false;
  for (int n = 1; n < 100 && !finished; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    fs::remove_all(root_ / "device");
    fs::remove_all(root_ / "registry");
    PrepareTerminal();
    StageCabinet();
    finished = KilledBootThenBootAgain(n, Environment());
    ASSERT_EQ(Listing(), expected);
    EXPECT_EQ(Version(), pack.golden[0] == 'l' ? u"1.01" : u"3.00");
  }
  EXPECT_TRUE(finished);
}

// A pack that fails ("Install error. Try again after reset.") leaves the terminal's files as they
// were and is tried again at the next boot, reported once each time, until it installs.
using SetupPackRetryTest = SetupPackTest;

TEST_P(SetupPackRetryTest, AFailedPackIsTriedAgainAtEveryBootUntilItInstalls) {
  const Pack& pack = GetParam();
  StageCabinet();
  // The pack cannot take the terminal's files away: its backup folder's name is taken.
  const std::string backup = pack.golden[0] == 'l' ? "device/Temp/ServicePackOld" : "device/Temp/RSP300Old";
  MakeFile(backup, "in the way");
  for (int boot = 1; boot <= 2; ++boot) {
    SCOPED_TRACE("boot " + std::to_string(boot));
    RunOnMachine(root_, kBin / "kivrestart", Environment(), "--boot-only");
    ASSERT_TRUE(WaitForBoot());
    const std::string boxes = TakeBoxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
    EXPECT_NE(boxes.find("\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb\u3067\u30a8\u30e9\u30fc"), std::string::npos) << boxes;
    EXPECT_EQ(Version(), std::nullopt);
    EXPECT_EQ(SoftResets(), 0);
    for (const char* file : pack.romFiles) EXPECT_EQ(Content(fs::path("device/Windows") / file), std::string("rom ") + file);
    EXPECT_TRUE(fs::exists(root_ / "device/FlashDisk/ce/arm" / pack.cabinet)) << "not set aside";
  }
  fs::remove(root_ / backup);
  RunOnMachine(root_, kBin / "kivrestart", Environment(), "--boot-only");
  ASSERT_TRUE(WaitForBoot());
  EXPECT_EQ(SoftResets(), 1);
  EXPECT_EQ(Version(), pack.golden[0] == 'l' ? u"1.01" : u"3.00");
  ExpectGolden(Listing(), std::string("pack/") + pack.golden + "_installed.listing");
}

INSTANTIATE_TEST_SUITE_P(BothPacks, SetupPackRetryTest, ::testing::Values(kPacks[0], kPacks[1]),
                         [](const auto& info) { return std::string(info.param.golden); });

INSTANTIATE_TEST_SUITE_P(BothPacks, SetupPackTest, ::testing::ValuesIn(kPacks),
                         [](const auto& info) { return std::string(info.param.golden); });

INSTANTIATE_TEST_SUITE_P(BothPacks, SetupPackKillTest, ::testing::Values(kPacks[0], kPacks[1]),
                         [](const auto& info) { return std::string(info.param.golden); });

}  // namespace
