#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "temp_machine.h"

namespace kiv::setup {
namespace {

namespace fs = std::filesystem;

constexpr char kStartup[] = "device/Windows/\xe3\x82\xb9\xe3\x82\xbf\xe3\x83\xbc\xe3\x83\x88\xe3\x82\xa2\xe3\x83\x83\xe3\x83\x97";

// The real program, run from the Startup folder of a terminal machine.
class PackSweepTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
  }

  void Stage(const char* build) {
    MakeDir(kStartup);
    fs::copy_file(fs::path(KIV_PACKSWEEP_BIN) / (std::string("PackSweep") + build), root_ / kStartup / "PackSweep.exe");
  }

  void SetCabFile(const std::u16string& key, const std::u16string& path) {
    win::HKEY handle = 0;
    win::DWORD disposition = 0;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                                  &handle, &disposition),
              0);
    win::RegSetValueEx(handle, u"CabFile", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(path.c_str()),
                       static_cast<win::DWORD>((path.size() + 1) * 2));
    win::RegCloseKey(handle);
  }

  int Run(int killAt = 0) {
    std::string command = "LD_LIBRARY_PATH='" KIV_PACKSWEEP_BIN "' KIV_ROOT='" + root_.string() + "' ";
    if (killAt > 0) command += "KIV_SETUP_KILL_AT=" + std::to_string(killAt) + " ";
    command += "'" + (root_ / kStartup / "PackSweep.exe").string() + "'";
    return WEXITSTATUS(std::system(command.c_str()));
  }

  // Every file and folder below the root but the machine's own run and registry folders.
  std::map<std::string, std::string> Listing() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      const auto relative = fs::relative(e.path(), root_).string();
      if (relative.starts_with("run") || relative.starts_with("registry")) continue;
      files[relative] = e.is_directory() ? "<dir>" : Content(relative);
    }
    return files;
  }

  void LaserScene() {
    Stage("Laser");
    MakeFile("device/Temp/ServicePackOld/LzrMw.dll", "old lzr");
    MakeFile("device/Temp/ServicePackOld/PackSweep.exe", "old sweep");
    MakeDir("device/Temp/ServicePack");
    MakeFile("device/Temp/keep.txt", "k");
    MakeFile("device/FlashDisk/ce/arm/Laser.CAB", "cab");
  }
};

TEST_F(PackSweepTest, EmptiesTheBackupDeletesTheCabinetAndMovesItselfOut) {
  struct Case {
    const char* what;
    std::u16string key;
    std::u16string cabFile;
    bool readOnly;
    bool cabinetGone;
  };
  const Case cases[] = {
      {"first key", u"SOFTWARE\\Apps\\NELVO VRQ3J Laser 101", u"\\FlashDisk\\ce\\arm\\Laser.CAB", false, true},
      {"second key only", u"SOFTWARE\\Apps\\NELVO VRQ3E Laser 101", u"\\FlashDisk\\ce\\arm\\Laser.CAB", false, true},
      {"read-only cabinet", u"SOFTWARE\\Apps\\NELVO VRQ3J Laser 101", u"\\FlashDisk\\ce\\arm\\Laser.CAB", true, false},
      {"no key", u"", u"", false, false},
      {"cabinet path climbing out", u"SOFTWARE\\Apps\\NELVO VRQ3J Laser 101", u"\\..\\outside.CAB", false, false},
      {"host path", u"SOFTWARE\\Apps\\NELVO VRQ3J Laser 101", u"/tmp/outside.CAB", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "device");
    fs::remove_all(root_ / "registry");
    LaserScene();
    MakeFile("outside.CAB", "o");
    if (!c.key.empty()) SetCabFile(c.key, c.cabFile);
    if (c.readOnly) {
      ASSERT_TRUE(win::SetFileAttributes(c.cabFile.c_str(), win::FILE_ATTRIBUTE_READONLY));
    }

    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(fs::exists(root_ / kStartup / "PackSweep.exe"));
    EXPECT_FALSE(fs::exists(root_ / "device/Temp/ServicePackOld/LzrMw.dll"));
    EXPECT_EQ(fs::file_size(root_ / "device/Temp/ServicePackOld/PackSweep.exe"),
              fs::file_size(fs::path(KIV_PACKSWEEP_BIN) / "PackSweepLaser"));
    EXPECT_FALSE(fs::exists(root_ / "device/Temp/ServicePack"));
    EXPECT_EQ(Content("device/Temp/keep.txt"), "k");
    EXPECT_EQ(fs::exists(root_ / "device/FlashDisk/ce/arm/Laser.CAB"), !c.cabinetGone);
    EXPECT_TRUE(fs::exists(root_ / "outside.CAB"));
  }
}

TEST_F(PackSweepTest, TheBluetoothBuildCleansItsOwnFolders) {
  Stage("Bluetooth");
  MakeFile("device/Temp/RSP300Old/RadioLib.dll", "old");
  MakeDir("device/Temp/RSP300");
  MakeFile("device/Temp/ServicePackOld/LzrMw.dll", "other pack");
  MakeFile("device/FlashDisk/ce/arm/Radio.CAB", "cab");
  SetCabFile(u"SOFTWARE\\Apps\\NELVO Bluetooth Library Version 3.00", u"\\FlashDisk\\ce\\arm\\Radio.CAB");
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(fs::exists(root_ / "device/Temp/RSP300Old/RadioLib.dll"));
  EXPECT_TRUE(fs::exists(root_ / "device/Temp/RSP300Old/PackSweep.exe"));
  EXPECT_FALSE(fs::exists(root_ / "device/Temp/RSP300"));
  EXPECT_FALSE(fs::exists(root_ / "device/FlashDisk/ce/arm/Radio.CAB"));
  EXPECT_EQ(Content("device/Temp/ServicePackOld/LzrMw.dll"), "other pack");
}

// Killed before any of its file-changing calls, the program runs again at the next start and
// ends where an undisturbed run ends.
TEST_F(PackSweepTest, AKilledRunFinishesAtTheNextStart) {
  LaserScene();
  SetCabFile(u"SOFTWARE\\Apps\\NELVO VRQ3J Laser 101", u"\\FlashDisk\\ce\\arm\\Laser.CAB");
  ASSERT_EQ(Run(), 0);
  const auto expected = Listing();

  int killed = 0;
  for (int n = 1; n < 50; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    fs::remove_all(root_ / "device");
    LaserScene();
    if (Run(n) != 137) break;  // the run got through all its calls
    ++killed;
    if (fs::exists(root_ / kStartup / "PackSweep.exe")) {
      EXPECT_EQ(Run(), 0);
    }
    EXPECT_EQ(Listing(), expected);
  }
  EXPECT_GE(killed, 4);  // the kill points the scene offers: two deletes, the folders, the cabinet, the move
}

}  // namespace
}  // namespace kiv::setup
