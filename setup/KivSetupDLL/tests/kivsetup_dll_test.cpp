#include <gtest/gtest.h>

#include "platform/base/types.h"
#include "setup/setup_points.h"
#include "temp_machine.h"

extern "C" {
int Install_Init(win::HWND, win::BOOL, win::BOOL, win::LPCWSTR);
int Uninstall_Init(win::HWND, win::LPCWSTR);
int Uninstall_Exit(win::HWND);
}

namespace kiv::setup {
namespace {

namespace fs = std::filesystem;

constexpr win::HWND kSomeWindow = 0x00100001;

class KivSetupDllTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
  }

  void ReadOnly(const char* relative) { fs::permissions(root_ / relative, fs::perms::owner_write, fs::perm_options::remove); }

  bool Exists(const char* relative) { return fs::exists(root_ / relative); }

  void Installation() {
    MakeFile("device/Program Files/NELVO/Vorda/KivApp.exe", "a");
    MakeFile("device/Program Files/NELVO/Vorda/INI/Orders.ini", "o");
    ReadOnly("device/Program Files/NELVO/Vorda/INI/Orders.ini");
    MakeFile("device/Program Files/NELVO/Vorda/MT/sub/Items.mt", "i");
    MakeFile("device/Program Files/NELVO/Vorda/PRT/p.prt", "p");
    MakeFile("device/Program Files/NELVO/Vorda/HTOUT/h.dat", "h");
    MakeFile("device/Program Files/NELVO/Vorda/WORK/w.dat", "w");
    MakeFile("device/FlashDisk/KIVML/INI/_Msg.ini", "m");
    MakeFile("device/Temp/KivSetup/APP/Vorq_App.CAB", "c");
    MakeFile("device/Temp/KivSetup.log", "l");
    MakeFile("device/Temp/Stacklog_KivHInst.log", "s");
    MakeFile("device/Temp/other.log", "kept");
    MakeFile("device/FlashDisk/ce/Vorq_App.CAB", "c");
    MakeFile("device/FlashDisk/ce/arm/Vorq_App.CAB", "c");
    ReadOnly("device/FlashDisk/ce/arm/Vorq_App.CAB");
    MakeFile("device/FlashDisk/ce/arm/KivSetup.exe", "k");
    MakeFile("device/FlashDisk/ce/arm/Bezel_1.CAB", "kept");
  }
};

TEST_F(KivSetupDllTest, InstallClearsTheApplicationFolderAndTheLinkShortcut) {
  struct Case {
    const char* ini;
    const char* desktop;
  };
  const Case cases[] = {
      {"[machine]\nkind=terminal\nlangid=0x0411\n", "device/Windows/\u30c7\u30b9\u30af\u30c8\u30c3\u30d7"},
      {"[machine]\nkind=terminal\nlangid=0x0409\n", "device/Windows/Desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktop);
    UseWithIni(c.ini);
    Installation();
    const fs::path desktop = MakeDir(c.desktop);
    MakeFile(desktop / "Quaylink.lnk", "l");
    ReadOnly((fs::path(c.desktop) / "Quaylink.lnk").c_str());
    MakeFile(desktop / "Other.lnk", "kept");
    EXPECT_EQ(Install_Init(0, true, false, u"\\Program Files\\NELVO\\Vorda"), kSetupContinue);
    EXPECT_FALSE(fs::exists(desktop / "Quaylink.lnk"));
    EXPECT_TRUE(fs::exists(desktop / "Other.lnk"));
    EXPECT_FALSE(Exists("device/Program Files/NELVO/Vorda"));
    EXPECT_TRUE(Exists("device/FlashDisk/KIVML/INI/_Msg.ini"));
    fs::remove_all(root_ / "device");
  }
}

TEST_F(KivSetupDllTest, UninstallWithoutAWindowClearsOnlyTheApplicationsWorkingFolders) {
  Installation();
  EXPECT_EQ(Uninstall_Init(0, u"\\Program Files\\NELVO\\Vorda"), kSetupContinue);
  EXPECT_EQ(Uninstall_Exit(0), kSetupContinue);
  EXPECT_FALSE(Exists("device/Program Files/NELVO/Vorda/KivApp.exe"));
  EXPECT_TRUE(fs::is_empty(root_ / "device/Program Files/NELVO/Vorda/INI"));
  EXPECT_TRUE(fs::is_empty(root_ / "device/Program Files/NELVO/Vorda/MT"));
  for (const char* gone : {"PRT", "HTOUT", "WORK"}) {
    EXPECT_FALSE(fs::exists(root_ / "device/Program Files/NELVO/Vorda" / gone)) << gone;
  }
  for (const char* kept : {"device/FlashDisk/KIVML/INI/_Msg.ini", "device/Temp/KivSetup/APP/Vorq_App.CAB",
                           "device/Temp/KivSetup.log", "device/FlashDisk/ce/Vorq_App.CAB",
                           "device/FlashDisk/ce/arm/KivSetup.exe"}) {
    EXPECT_TRUE(Exists(kept)) << kept;
  }
}

TEST_F(KivSetupDllTest, UninstallByAPersonAlsoClearsTheBackupTheStagedFilesAndTheSetupCabinets) {
  Installation();
  EXPECT_EQ(Uninstall_Init(kSomeWindow, u"\\Program Files\\NELVO\\Vorda"), kSetupContinue);
  EXPECT_TRUE(Exists("device/Program Files/NELVO/Vorda/INI"));
  EXPECT_EQ(Uninstall_Exit(kSomeWindow), kSetupContinue);
  for (const char* gone : {"device/Program Files/NELVO/Vorda", "device/FlashDisk/KIVML", "device/Temp/KivSetup",
                           "device/Temp/KivSetup.log", "device/Temp/Stacklog_KivHInst.log",
                           "device/FlashDisk/ce/Vorq_App.CAB", "device/FlashDisk/ce/arm/Vorq_App.CAB",
                           "device/FlashDisk/ce/arm/KivSetup.exe"}) {
    EXPECT_FALSE(Exists(gone)) << gone;
  }
  EXPECT_EQ(Content("device/Temp/other.log"), "kept");
  EXPECT_EQ(Content("device/FlashDisk/ce/arm/Bezel_1.CAB"), "kept");
}

}  // namespace
}  // namespace kiv::setup
