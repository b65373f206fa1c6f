// The simulated terminal the setup chain's end-to-end tests run on: a terminal machine whose
// reset starts the build's restart program, with the programs of its image a test needs, and
// the listing of its device tree with the build's own programs named instead of hashed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "platform/process/toolhelp.h"
#include "setup/cabinet.h"
#include "setup/manifest.h"
#include "temp_machine.h"
#include "tree_listing.h"

namespace kiv::setup::testing {

inline const std::filesystem::path kBin = KIV_SETUP_BIN;

// Which program or library of the build a listing names instead of its hash.
struct BuiltFile {
  const char* file;
  const char* label;
};

inline constexpr BuiltFile kBuiltFiles[] = {
    {"KivHInstPick", "KivHInstPick"}, {"KivHInstArmv4", "KivHInst"}, {"KivHInstArmv5", "KivHInst"},
    {"KivSetup", "KivSetup"},         {"KivSetupDLL.dll", "KivSetupDLL"}, {"ZurdevSetup.dll", "ZurdevSetup"},
    {"recorder", "recorder"},         {"Unload", "Unload"},
    {"VRQ3JSetup.dll", "VRQ3JSetup"}, {"RSP300Setup.dll", "RSP300Setup"},
    {"PackSweepLaser", "PackSweepLaser"}, {"PackSweepBluetooth", "PackSweepBluetooth"}};

class SetupTerminal : public kiv::testing::TempMachine {
 protected:
  // A terminal machine: "[terminal]" facts of the test plus the restart program, then any
  // further sections.
  void UseTerminal(const std::string& terminalKeys, const std::string& sections = "") {
    UseWithIni("[machine]\nkind=terminal\nlangid=0x0411\n[terminal]\n" + terminalKeys +
               "restart=" + (kBin / "kivrestart").string() + "\n" + sections);
  }

  void Install(const char* built, const std::filesystem::path& relative) {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::filesystem::copy_file(kBin / built, root_ / relative, std::filesystem::copy_options::overwrite_existing);
  }

  // The last program of the Startup folder in name order: its record marks a finished boot.
  void InstallBootMarker() {
    Install("recorder", "device/Windows/\u30b9\u30bf\u30fc\u30c8\u30a2\u30c3\u30d7/zz_Booted.exe");
  }

  void Cabinet(const std::filesystem::path& relative, const kiv::setup::SetupManifest& manifest,
               const std::map<std::string, std::string>& files) {
    const std::string text = kiv::setup::FormatManifest(manifest);
    std::vector<kiv::setup::CabinetMember> members{{kiv::setup::kManifestMember, {text.begin(), text.end()}}};
    for (const auto& [name, bytes] : files) members.push_back({name, {bytes.begin(), bytes.end()}});
    std::string error;
    std::filesystem::create_directories((root_ / relative).parent_path());
    ASSERT_TRUE(kiv::setup::WriteCabinet(root_ / relative, members, &error)) << error;
  }

  // Waits for the end of a boot: the boot's last step runs the Startup folder's programs, of
  // which the last in name order is the marker; then for every other program of the machine.
  // The marker's record is removed, for the next boot.
  bool WaitForBoot() {
    const std::filesystem::path booted = root_ / "device/Temp/zz_Booted.exe.log";
    for (int i = 0; i < 6000 && !std::filesystem::exists(booted); ++i) ::usleep(10000);
    for (int i = 0; i < 6000; ++i) {
      if (!OtherProgramsRun()) {
        std::error_code ec;
        return std::filesystem::remove(booted, ec);
      }
      ::usleep(10000);
    }
    return false;
  }

  // Boots the terminal with its restart program killed at the Nth file-changing call, then boots
  // it again undisturbed when the killed boot did not finish; true when the killed boot finished.
  bool KilledBootThenBootAgain(int n, const std::string& environment) {
    RunOnMachine(root_, kBin / "kivrestart", environment + " KIV_SETUP_KILL_AT=kivrestart:" + std::to_string(n),
                 "--boot-only");
    WaitUntilQuiet();
    const bool finished = std::filesystem::remove(root_ / "device/Temp/zz_Booted.exe.log");
    if (!finished) {
      RunOnMachine(root_, kBin / "kivrestart", environment, "--boot-only");
      EXPECT_TRUE(WaitForBoot());
    }
    return finished;
  }

  // Waits until no program of the machine runs any more, for a chain that stopped on its way.
  void WaitUntilQuiet() {
    for (int quiet = 0, i = 0; quiet < 5 && i < 6000; ++i) {
      quiet = OtherProgramsRun() ? 0 : quiet + 1;
      ::usleep(10000);
    }
  }

  bool OtherProgramsRun() {
    const win::HANDLE snapshot = win::CreateToolhelp32Snapshot(win::TH32CS_SNAPPROCESS, 0);
    win::PROCESSENTRY32 entry{};
    bool others = false;
    for (bool more = win::Process32First(snapshot, &entry); more; more = win::Process32Next(snapshot, &entry)) {
      others = others || entry.th32ProcessID != win::GetCurrentProcessId();
    }
    win::CloseToolhelp32Snapshot(snapshot);
    return others;
  }

  // The listing with the build's own programs named instead of hashed, and the cabinets that
  // carry them marked: their bytes change with every build, the places they go to do not.
  std::string Listing() {
    std::map<std::string, const char*> labels;  // "\t<size>\t" of a built file
    for (const BuiltFile& built : kBuiltFiles) {
      labels["\t" + std::to_string(std::filesystem::file_size(kBin / built.file)) + "\t"] = built.label;
    }
    const std::string listing = DeviceListing(root_);
    std::string masked;
    for (std::size_t start = 0; start < listing.size();) {
      const std::size_t end = listing.find('\n', start);
      std::string line = listing.substr(start, end - start);
      start = end + 1;
      const auto tab = line.find('\t');
      if (tab != std::string::npos) {
        const auto size = line.find('\t', tab + 1);
        const auto label = labels.find(line.substr(tab, size + 1 - tab));
        if (line.compare(tab - 4, 4, ".CAB") == 0) {
          line = line.substr(0, tab) + "\t<cabinet>" + (line.ends_with("\tro") ? "\tro" : "");
        } else if (label != labels.end()) {
          line = line.substr(0, tab) + "\t<" + label->second + ">";
        }
      }
      masked += line + "\n";
    }
    return masked;
  }
};

}  // namespace kiv::setup::testing
