// The terminal's installer chain on a simulated terminal: the launcher the PC starts, the
// installer, the setup program, the reset and the boot that installs the cabinets, all as real
// programs of the build, with the machine restarting through its restart program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/base/handles.h"
#include "platform/process/process.h"
#include "platform/process/process.h"
#include "platform/process/toolhelp.h"
#include "platform/registry/registry_key.h"
#include "setup/cabinet.h"
#include "setup/manifest.h"
#include "temp_machine.h"
#include "termsys/device.h"
#include "tree_listing.h"

namespace {

namespace fs = std::filesystem;
using kiv::setup::testing::DeviceListing;
using kiv::setup::testing::ExpectGolden;
using kiv::setup::testing::MaskTimes;
using kiv::setup::testing::ReadHostFile;
using kiv::setup::testing::RunOnMachine;

const fs::path kBin = KIV_SETUP_BIN;

class SetupChainTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\nlangid=0x0411\n[terminal]\nplatformtype=Gorvel\nosbuild=5138\nrestart=" +
               (kBin / "kivrestart").string() + "\n");
    MakeDir("device/FlashDisk");
    MakeFile("rom/Windows/welcome.0411.dll", "rom");
    const auto platform = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Platform");
    platform.SetText(u"Name", u"NELVO ZK104 CE6.00");
    kiv::registry::OwnedKey::Create(win::HKEY_CURRENT_USER, u"ControlPanel\\Comm").SetDword(u"AutoCnct", 1);
    Install("recorder", "device/Windows/Quaylink.exe");
    Install("Unload", "device/Windows/Unload.exe");
    Install("recorder", "device/Windows/\u30b9\u30bf\u30fc\u30c8\u30a2\u30c3\u30d7/zz_Booted.exe");
  }

  void Install(const char* built, const fs::path& relative) {
    fs::create_directories((root_ / relative).parent_path());
    fs::copy_file(kBin / built, root_ / relative, fs::copy_options::overwrite_existing);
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

  void Cabinet(const char* relative, const kiv::setup::SetupManifest& manifest,
               const std::map<std::string, std::string>& files) {
    const std::string text = kiv::setup::FormatManifest(manifest);
    std::vector<kiv::setup::CabinetMember> members{{kiv::setup::kManifestMember, {text.begin(), text.end()}}};
    for (const auto& [name, bytes] : files) members.push_back({name, {bytes.begin(), bytes.end()}});
    std::string error;
    fs::create_directories((root_ / relative).parent_path());
    ASSERT_TRUE(kiv::setup::WriteCabinet(root_ / relative, members, &error)) << error;
  }

  // Waits for the end of the chain: the boot's last step runs the Startup folder's programs, of
  // which the last in name order is a recorder; then for every other program of the machine.
  bool WaitForBoot() {
    const fs::path booted = root_ / "device/Temp/zz_Booted.exe.log";
    for (int i = 0; i < 6000 && !fs::exists(booted); ++i) ::usleep(10000);
    for (int i = 0; i < 6000; ++i) {
      const win::HANDLE snapshot = win::CreateToolhelp32Snapshot(win::TH32CS_SNAPPROCESS, 0);
      win::PROCESSENTRY32 entry{};
      bool others = false;
      for (bool more = win::Process32First(snapshot, &entry); more; more = win::Process32Next(snapshot, &entry)) {
        others = others || entry.th32ProcessID != win::GetCurrentProcessId();
      }
      win::CloseToolhelp32Snapshot(snapshot);
      if (!others) return fs::exists(booted);
      ::usleep(10000);
    }
    return false;
  }

  // The listing with the build's own programs named instead of hashed, and the cabinets that
  // carry them marked: their bytes change with every build, the places they go to do not.
  std::string Listing() {
    std::string listing = DeviceListing(root_);
    const std::pair<const char*, const char*> built[] = {
        {"KivHInstPick", "KivHInstPick"}, {"KivHInstArmv4", "KivHInst"}, {"KivHInstArmv5", "KivHInst"},
        {"KivSetup", "KivSetup"},         {"KivSetupDLL.dll", "KivSetupDLL"}, {"ZurdevSetup.dll", "ZurdevSetup"},
        {"recorder", "recorder"},         {"Unload", "Unload"}};
    std::string masked;
    for (std::size_t start = 0; start < listing.size();) {
      const std::size_t end = listing.find('\n', start);
      std::string line = listing.substr(start, end - start);
      start = end + 1;
      const auto tab = line.find('\t');
      if (tab != std::string::npos && line.compare(tab - 4, 4, ".CAB") == 0) line = line.substr(0, tab) + "\t<cabinet>";
      for (const auto& [file, label] : built) {
        const std::string bytes = ReadHostFile(kBin / file);
        const std::string size = "\t" + std::to_string(bytes.size()) + "\t";
        if (tab != std::string::npos && line.compare(tab, size.size(), size) == 0) {
          line = line.substr(0, tab) + "\t<" + label + ">";
        }
      }
      masked += line + "\n";
    }
    return masked;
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
  ExpectGolden(Listing(), "chain/fresh_install.listing");
}

}  // namespace
