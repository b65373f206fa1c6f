#include "service_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>
#include <optional>
#include <string>

#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "temp_machine.h"
#include "termsys/device.h"
#include "tree_listing.h"

namespace kiv::setup {
namespace {

namespace fs = std::filesystem;
using kiv::setup::testing::ReadHostFile;

constexpr char kStartup[] = "device/Windows/\u30b9\u30bf\u30fc\u30c8\u30a2\u30c3\u30d7";

struct Terminal {
  const char* type;
  std::u16string name;
  std::optional<win::DWORD> build;
  const char* langid;
};

class ServicePackTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    Use({"Gorvel", u"NELVO ZK107 CE5.00", 5138, "0x0411"});
    // The notice's five seconds pass at once.
    kiv::clock::UseVirtual(true);
  }
  void TearDown() override {
    ::unsetenv("KIV_MSGBOX_LOG");
    TempMachine::TearDown();
  }

  void Use(const Terminal& t) {
    UseWithIni(std::string("[machine]\nkind=terminal\nlangid=") + t.langid + "\n[terminal]\nplatformtype=" + t.type + "\n");
    ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
    fs::remove(root_ / "boxes.log");
    fs::remove_all(root_ / "registry");
    const auto platform = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Platform");
    platform.SetText(u"Name", t.name);
    if (t.build) platform.SetDword(u"Build", *t.build);
    // The system library's stream driver, through which the pack resets the terminal.
    const auto driver = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\SysDrv");
    driver.SetText(u"Prefix", u"SLD");
    driver.SetText(u"Dll", u"TermSys.dll");
    kiv::termsys::Reset();
  }

  std::string Boxes() { return ReadHostFile(root_ / "boxes.log"); }
  void SetVersion(const std::u16string& text) {
    kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Service Pack").SetText(u"Laser Version", text);
  }
  std::optional<std::u16string> Version() {
    const auto key = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Service Pack");
    return key ? key.Text(u"Laser Version") : std::nullopt;
  }

  // The terminal's own laser files and the staged pack, as the installer leaves it between the
  // two setup points.
  void LaserFiles() {
    MakeFile("device/Windows/LzrMw.dll", "rom lzrmw");
    MakeFile("device/Windows/LzrDecode.dll", "rom decode");
  }
  void StagePack() {
    MakeFile("device/Temp/ServicePack/LzrMw.dll", "pack lzrmw");
    MakeFile("device/Temp/ServicePack/LzrDecode.dll", "pack decode");
    MakeFile("device/Temp/ServicePack/PackSweep.exe", "sweep");
  }
};

TEST_F(ServicePackTest, ThePlatformRowsDecideWhetherThePackFits) {
  struct Case {
    const PackBuild* pack;
    Terminal terminal;
    int answer;
    const char* message;  // the platform message when refused
  };
  const Case cases[] = {
      {&kLaserPack, {"Gorvel", u"NELVO ZK107 CE5.00", 5138, "0x0411"}, 0, nullptr},
      {&kLaserPack, {"Gorvel", u"NELVO ZK107 CE5.00", 5137, "0x0411"}, 1, "このデバイスにはインストールできません。"},
      {&kLaserPack, {"Gorvel", u"NELVO ZK107 CE5.00", std::nullopt, "0x0411"}, 1, "このデバイスにはインストールできません。"},
      {&kLaserPack, {"Gorvel", u"NELVO ZK107 CE5.00", 5138, "0x0409"}, 1, "Platform type error"},
      {&kLaserPack, {"Tessan", u"NELVO ZK107 CE5.00", 5138, "0x0411"}, 1, "このデバイスにはインストールできません。"},
      {&kBluetoothPack, {"Tessan", u"NELVO ZK102 CE5.00", std::nullopt, "0x0411"}, 0, nullptr},
      {&kBluetoothPack, {"Gorvel", u"NELVO ZK107 CE5.00", 1, "0x0804"}, 0, nullptr},
      {&kBluetoothPack, {"Gorvel", u"NELVO ZK107 CE5.00", 5138, "0x0409"}, 1, "Platform type error"},
      {&kBluetoothPack, {"Gorvel", u"NELVO ZK106 CE5.00", 5138, "0x0804"}, 1, "このデバイスにはインストールできません。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.terminal.type) + " " + kiv::text::Utf16ToUtf8(c.terminal.name) + " " + c.terminal.langid);
    Use(c.terminal);
    ServicePack pack(*c.pack);
    EXPECT_EQ(pack.InstallInit(0), c.answer);
    if (c.message != nullptr) {
      EXPECT_EQ(Boxes(), std::string("MessageBox caption=\"Setup\" text=\"") + c.message +
                             "\" buttons=OK icon=ERROR default=OK answer=OK\n");
    } else {
      EXPECT_EQ(Boxes(), "");
    }
  }
}

TEST_F(ServicePackTest, OnlyANewerPackInstalls) {
  struct Case {
    std::optional<std::u16string> installed;
    int answer;
  };
  const Case cases[] = {{u"1.01", 1}, {u"1.00", 0}, {std::nullopt, 0}, {u"9.99", 1}, {u"damaged", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed ? kiv::text::Utf16ToUtf8(*c.installed) : "none");
    Use({"Gorvel", u"NELVO ZK107 CE5.00", 5138, "0x0411"});
    if (c.installed) SetVersion(*c.installed);
    ServicePack pack(kLaserPack);
    EXPECT_EQ(pack.InstallInit(0), c.answer);
    EXPECT_EQ(Boxes().find("このバージョンのファイルはすでにインストールされています。") != std::string::npos, c.answer == 1);
  }
}

TEST_F(ServicePackTest, InstallsWithABackupRecordsTheVersionAndResets) {
  LaserFiles();
  ServicePack pack(kLaserPack);
  ASSERT_EQ(pack.InstallInit(0), 0);
  EXPECT_FALSE(fs::exists(root_ / "device/Windows/LzrMw.dll"));
  EXPECT_EQ(Content("device/Temp/ServicePackOld/LzrMw.dll"), "rom lzrmw");
  StagePack();
  ASSERT_EQ(pack.InstallExit(0), 0);

  EXPECT_EQ(Content("device/Windows/LzrMw.dll"), "pack lzrmw");
  EXPECT_EQ(Content("device/Windows/LzrDecode.dll"), "pack decode");
  EXPECT_EQ(Content(fs::path(kStartup) / "PackSweep.exe"), "sweep");
  EXPECT_FALSE(fs::exists(root_ / "device/Temp/ServicePack"));
  EXPECT_EQ(Content("device/Temp/ServicePackOld/LzrDecode.dll"), "rom decode");
  EXPECT_EQ(Version(), u"1.01");
  EXPECT_NE(Boxes().find("インストールが成功しました。\\n5秒後"), std::string::npos);
  EXPECT_EQ(kiv::termsys::State().softResets, 1u);
}

TEST_F(ServicePackTest, WithResetZeroThePackInstallsQuietly) {
  LaserFiles();
  kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Service Pack").SetDword(u"Reset", 0);
  ServicePack pack(kLaserPack);
  ASSERT_EQ(pack.InstallInit(0), 0);
  StagePack();
  ASSERT_EQ(pack.InstallExit(0), 0);
  EXPECT_EQ(Content("device/Windows/LzrMw.dll"), "pack lzrmw");
  EXPECT_EQ(Version(), u"1.01");
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(kiv::termsys::State().softResets, 0u);
}

// A pack that cannot put its files in place or take the terminal's away leaves the terminal as
// it was, records no version, asks for no reset and takes the installer's mark of the cabinet
// away, so that the next boot installs it again; its install-error box shows once.
TEST_F(ServicePackTest, AFailedPackPutsTheTerminalsFilesBackAndIsLeftToTheNextBoot) {
  struct Case {
    const char* what;
    bool failsAtBackup;
  };
  for (const Case c : {Case{"a staged file is missing", false}, Case{"a target cannot move", true}}) {
    SCOPED_TRACE(c.what);
    Use({"Gorvel", u"NELVO ZK107 CE5.00", 5138, "0x0411"});
    fs::remove_all(root_ / "device");
    LaserFiles();
    const auto record = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, kLaserPack.appKey);
    record.SetText(u"CabFile", u"\\FlashDisk\\ce\\arm\\VRQ3J.CAB");
    // Open elsewhere without delete sharing, the terminal's file cannot move to the backup.
    const win::HANDLE held = c.failsAtBackup ? win::CreateFile(u"\\Windows\\LzrDecode.dll", win::GENERIC_READ, 0,
                                                               nullptr, win::OPEN_EXISTING, 0, 0)
                                             : win::INVALID_HANDLE_VALUE;
    ServicePack pack(kLaserPack);
    ASSERT_EQ(pack.InstallInit(0), 0);
    StagePack();
    if (!c.failsAtBackup) fs::remove(root_ / "device/Temp/ServicePack/LzrDecode.dll");  // cannot move in
    ASSERT_EQ(pack.InstallExit(0), 0);
    if (held != win::INVALID_HANDLE_VALUE) win::CloseHandle(held);

    EXPECT_EQ(Content("device/Windows/LzrMw.dll"), "rom lzrmw");
    EXPECT_EQ(Content("device/Windows/LzrDecode.dll"), "rom decode");
    EXPECT_FALSE(fs::exists(root_ / kStartup / "PackSweep.exe"));
    EXPECT_FALSE(fs::exists(root_ / "device/Temp/ServicePack")) << "the staged files went with the pack";
    EXPECT_FALSE(fs::exists(root_ / "device/Temp/ServicePackOld"));
    EXPECT_EQ(Version(), std::nullopt);
    EXPECT_EQ(record.Text(u"CabFile"), std::nullopt);
    const std::string boxes = Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
    EXPECT_NE(boxes.find("インストールでエラーが発生しました。"), std::string::npos);
    EXPECT_EQ(kiv::termsys::State().softResets, 0u);
  }
}

// The lists of the pack's table: a file row with flag 0 is deleted from the staging folder
// instead of installed, the keys and files of the delete lists go at Install_Exit, and the
// value rows are written at Uninstall_Exit, each in its type.
TEST_F(ServicePackTest, TheTablesListsDeleteAndWriteWhatTheyName) {
  static constexpr PackFile kFiles[] = {
      {u"LzrMw.dll", u"\\Windows"}, {u"Readme.txt", u"\\Windows", false}, {u"PackSweep.exe", kStartupFolder}};
  static constexpr PackKey kKeys[] = {{win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Old Laser"}};
  static constexpr std::u16string_view kDeletedFiles[] = {u"\\Windows\\LzrOld.dll"};
  static constexpr PackValue kValues[] = {
      {win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Laser", u"Name", win::REG_SZ, u"Laser"},
      {win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Laser", u"Bytes", win::REG_BINARY, u"00ff7Fzz1"},
      {win::HKEY_CURRENT_USER, u"Laser", u"Count", win::REG_DWORD, u"4096"},
      {win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Laser", u"Lines", win::REG_MULTI_SZ,
       std::u16string_view(u"one\0two\0", 8)},
  };
  PackBuild build = kLaserPack;
  build.files = kFiles;
  build.deletedKeys = kKeys;
  build.deletedFiles = kDeletedFiles;
  build.uninstallValues = kValues;
  LaserFiles();
  MakeFile("device/Windows/LzrOld.dll", "old");
  MakeFile("device/Windows/Readme.txt", "the terminal's own");
  kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Old Laser").SetDword(u"On", 1);
  {
    ServicePack pack(build);
    ASSERT_EQ(pack.InstallInit(0), 0);
    StagePack();
    fs::remove(root_ / "device/Temp/ServicePack/LzrDecode.dll");  // no file of this table
    MakeFile("device/Temp/ServicePack/Readme.txt", "the pack's");
    ASSERT_EQ(pack.InstallExit(0), 0);
  }
  EXPECT_EQ(Content("device/Windows/LzrMw.dll"), "pack lzrmw");
  EXPECT_EQ(Content("device/Windows/Readme.txt"), "the terminal's own");
  EXPECT_FALSE(fs::exists(root_ / "device/Temp/ServicePack"));
  EXPECT_FALSE(fs::exists(root_ / "device/Windows/LzrOld.dll"));
  EXPECT_FALSE(kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Old Laser"));
  EXPECT_FALSE(kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Laser"));

  ServicePack pack(build);
  ASSERT_EQ(pack.UninstallInit(0), 0);
  ASSERT_EQ(pack.UninstallExit(0), 0);
  const auto laser = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Laser");
  ASSERT_TRUE(laser);
  EXPECT_EQ(laser.Text(u"Name"), u"Laser");
  // "zz" is no number and "1" a digit alone, as "%x" reads them.
  EXPECT_EQ(laser.Binary(u"Bytes"), (std::vector<std::uint8_t>{0x00, 0xFF, 0x7F, 0x00, 0x01}));
  EXPECT_EQ(kiv::registry::OwnedKey::Open(win::HKEY_CURRENT_USER, u"Laser").Dword(u"Count"), 4096u);
  std::array<char16_t, 16> lines{};
  win::DWORD type = 0, size = sizeof lines;
  ASSERT_EQ(win::RegQueryValueEx(laser.get(), u"Lines", nullptr, &type, reinterpret_cast<win::BYTE*>(lines.data()), &size),
            win::ERROR_SUCCESS);
  EXPECT_EQ(type, win::REG_MULTI_SZ);
  EXPECT_EQ(std::u16string(lines.data(), size / sizeof(char16_t)), std::u16string(u"one\0two\0\0", 9));
}

TEST_F(ServicePackTest, ABackupCopyWhoseTargetIsGoneIsKept) {
  // An earlier run was interrupted after it had moved the terminal's file away.
  MakeFile("device/Temp/ServicePackOld/LzrMw.dll", "rom lzrmw");
  MakeFile("device/Windows/LzrDecode.dll", "rom decode");
  ServicePack pack(kLaserPack);
  ASSERT_EQ(pack.InstallInit(0), 0);
  EXPECT_EQ(Content("device/Temp/ServicePackOld/LzrMw.dll"), "rom lzrmw");
  EXPECT_EQ(Content("device/Temp/ServicePackOld/LzrDecode.dll"), "rom decode");
}

TEST_F(ServicePackTest, UninstallTakesThePacksFilesAwayAndBringsTheCleanUpBack) {
  LaserFiles();
  {
    ServicePack pack(kLaserPack);
    ASSERT_EQ(pack.InstallInit(0), 0);
    StagePack();
    ASSERT_EQ(pack.InstallExit(0), 0);
  }
  fs::remove(root_ / "boxes.log");
  // PackSweep ran after the reset: the backup emptied, itself moved there.
  fs::remove_all(root_ / "device/Temp/ServicePackOld");
  fs::rename(root_ / kStartup / "PackSweep.exe", MakeDir("device/Temp/ServicePackOld") / "PackSweep.exe");

  ServicePack pack(kLaserPack);
  ASSERT_EQ(pack.UninstallInit(0), 0);
  ASSERT_EQ(pack.UninstallExit(0), 0);
  EXPECT_FALSE(fs::exists(root_ / "device/Windows/LzrMw.dll"));
  EXPECT_EQ(Content("device/Temp/ServicePackOld/LzrMw.dll"), "pack lzrmw");
  EXPECT_EQ(Content(fs::path(kStartup) / "PackSweep.exe"), "sweep");
  EXPECT_EQ(Version(), std::nullopt);
  EXPECT_NE(Boxes().find("アンインストールが成功しました。"), std::string::npos);
}

}  // namespace
}  // namespace kiv::setup
