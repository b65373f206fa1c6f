#include "boot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/handles.h"
#include "platform/devices/device.h"
#include "platform/files/files.h"
#include "platform/registry/registry_key.h"
#include "setup/cabinet.h"
#include "setup/manifest.h"
#include "temp_machine.h"
#include "termsys/termsys.h"
#include "status_bar.h"
#include "tree_listing.h"

namespace kiv::setup {
namespace {

namespace fs = std::filesystem;
using kiv::setup::testing::MaskTimes;
using kiv::setup::testing::ReadHostFile;
using kiv::setup::testing::RunOnMachine;

const fs::path kBin = KIV_SETUP_BIN;
constexpr char kStartup[] = "device/Windows/\u30b9\u30bf\u30fc\u30c8\u30a2\u30c3\u30d7";

class BootTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    MakeDir("device/Temp");
  }

  // A cabinet of one application whose recording setup library notes its install folder, with
  // a help file in helpFolder when one is named.
  void MakeCabinet(const std::string& file, const std::u16string& app, const std::string& contents = "x",
                   const std::u16string& helpFolder = u"") {
    const std::string dll = ReadHostFile(kBin / "RecordingSetup.dll");
    SetupManifest manifest{app, u"\\Program Files\\" + app, u"RecordingSetup.dll", {{u"App.exe", u"%InstallDir%"}}};
    manifest.files[0].targetFolder = manifest.installDir;
    std::vector<CabinetMember> members{{"RecordingSetup.dll", {dll.begin(), dll.end()}},
                                       {"App.exe", {contents.begin(), contents.end()}}};
    if (!helpFolder.empty()) {
      manifest.files.push_back({u"Help.txt", helpFolder});
      members.push_back({"Help.txt", {'h', 'e', 'l', 'p'}});
    }
    const std::string text = FormatManifest(manifest);
    members.insert(members.begin(), {kManifestMember, {text.begin(), text.end()}});
    std::string error;
    ASSERT_TRUE(WriteCabinet(MakeDir("device/FlashDisk/ce/arm") / file, members, &error)) << error;
  }
  // A boot after power on, its boxes logged in boxes.log (and its log) anew; the calls of the
  // setup libraries it made.
  std::string Boot() {
    fs::remove(root_ / "device/Temp/setup_calls.txt");
    fs::remove(root_ / "boxes.log");
    fs::remove(root_ / "device/Temp/CabInstall.log");
    EXPECT_EQ(RunOnMachine(root_, kBin / "kivrestart", "KIV_MSGBOX_LOG='" + (root_ / "boxes.log").string() + "'", "--boot-only"), 0);
    return ReadHostFile(root_ / "device/Temp/setup_calls.txt");
  }

  // The cabinet the application "Patch" is recorded to come from.
  static std::u16string PatchCabinet() {
    const auto app = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Patch", win::KEY_READ);
    return app ? app.Text(u"CabFile").value_or(u"") : u"(no record)";
  }
};

TEST_F(BootTest, BringsBackMissingRomFilesInstallsPendingCabinetsAndRunsTheStartupPrograms) {
  MakeFile("rom/Windows/LzrMw.dll", "rom lzrmw");
  MakeFile("rom/Windows/fonts/ipag.ttf", "rom font");
  MakeFile("device/Windows/LzrMw.dll", "pack lzrmw");
  MakeCabinet("b.CAB", u"Second");
  MakeCabinet("A.CAB", u"First");
  MakeCabinet("C.CAB", u"Installed");
  kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Installed")
      .SetText(u"CabFile", u"\\FlashDisk\\ce\\arm\\C.CAB");
  fs::copy_file(kBin / "recorder", MakeDir(kStartup) / "PackSweep.exe");

  ASSERT_EQ(RunOnMachine(root_, kBin / "kivrestart", "", "--boot-only"), 0);

  EXPECT_EQ(Content("device/Windows/LzrMw.dll"), "pack lzrmw");
  EXPECT_EQ(Content("device/Windows/fonts/ipag.ttf"), "rom font");
  EXPECT_EQ(ReadHostFile(root_ / "device/Temp/setup_calls.txt"),
            "Install_Init window first=1 previous=0 \\Program Files\\First\n"
            "Install_Exit window \\Program Files\\First failed=0,0,0,0,0\n"
            "Install_Init window first=1 previous=0 \\Program Files\\Second\n"
            "Install_Exit window \\Program Files\\Second failed=0,0,0,0,0\n");
  EXPECT_FALSE(fs::exists(root_ / "device/Program Files/Installed"));
  EXPECT_EQ(ReadHostFile(root_ / "device/Temp/PackSweep.exe.log"), "\n");
}

// Boots over the cabinets of one application: its newest cabinet is installed once and stays,
// a cabinet staged again under the installed name with other contents is installed, and one that
// cannot be read or whose setup library cancels is reported once and set aside.
TEST_F(BootTest, EachApplicationComesFromItsNewestCabinetAndAFailureIsReportedOnce) {
  const std::string installed =
      "Install_Init window first=1 previous=1 \\Program Files\\Patch\n"
      "Install_Exit window \\Program Files\\Patch failed=0,0,0,0,0\n";

  MakeCabinet("Patch.101.CAB", u"Patch");
  EXPECT_NE(Boot(), "");
  MakeCabinet("Patch.102.CAB", u"Patch");
  EXPECT_EQ(Boot(), installed) << "the newer cabinet";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("boot " + std::to_string(i));
    EXPECT_EQ(Boot(), "");
    EXPECT_EQ(PatchCabinet(), u"\\FlashDisk\\ce\\arm\\Patch.102.CAB");
  }
  MakeCabinet("Patch.102.CAB", u"Patch", "restaged");
  EXPECT_EQ(Boot(), installed) << "staged again with other contents";
  EXPECT_EQ(Boot(), "");
  EXPECT_EQ(ReadHostFile(root_ / "boxes.log"), "");

  struct Failure {
    const char* name;
    std::function<void()> stage;
    const char* reason;
  };
  const Failure failures[] = {
      {"no cabinet", [&] { MakeFile("device/FlashDisk/ce/arm/Broken.CAB", "MSCF but not really"); }, "Broken.CAB: not installed ("},
      {"cancelled", [&] {
         MakeCabinet("Refused.CAB", u"Refused");
         MakeFile("device/Temp/setup_answer.txt", "1");
       },
       "Refused.CAB: not installed (cancelled by its setup library)"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    f.stage();
    Boot();
    const std::string boxes = ReadHostFile(root_ / "boxes.log");
    EXPECT_NE(boxes.find(f.reason), std::string::npos) << boxes;
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
    EXPECT_NE(MaskTimes(ReadHostFile(root_ / "device/Temp/CabInstall.log")).find(f.reason), std::string::npos);
    EXPECT_EQ(Boot(), "") << "not tried again";
    EXPECT_EQ(ReadHostFile(root_ / "boxes.log"), "") << "not reported again";
    fs::remove(root_ / "device/Temp/setup_answer.txt");
  }
  EXPECT_TRUE(fs::exists(root_ / "device/FlashDisk/ce/arm/NotInstalled/Broken.CAB"));
  EXPECT_TRUE(fs::exists(root_ / "device/FlashDisk/ce/arm/NotInstalled/Refused.CAB"));
  EXPECT_EQ(PatchCabinet(), u"\\FlashDisk\\ce\\arm\\Patch.102.CAB");
}

// A cabinet whose file cannot go in: the boot reports it once, sets it aside and
// the terminal keeps the version it had, under its old record. Staged again without the
// blocker, the cabinet installs at the next boot.
TEST_F(BootTest, ACabinetWhoseFileCannotGoInIsSetAsideAndTheOldVersionStays) {
  MakeCabinet("Patch.102.CAB", u"Patch", "v102", u"\\Program Files\\Patch\\Help");
  EXPECT_NE(Boot(), "");
  MakeCabinet("Patch.103.CAB", u"Patch", "v103", u"\\Program Files\\Patch\\Help");
  fs::remove_all(root_ / "device/Program Files/Patch/Help");
  MakeFile("device/Program Files/Patch/Help", "in the way");

  Boot();
  const std::string boxes = ReadHostFile(root_ / "boxes.log");
  EXPECT_NE(boxes.find("Patch.103.CAB: not installed (cannot make the folder \\\\Program Files\\\\Patch\\\\Help)"),
            std::string::npos)
      << boxes;
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
  EXPECT_EQ(Content("device/Program Files/Patch/App.exe"), "v102");
  EXPECT_EQ(PatchCabinet(), u"\\FlashDisk\\ce\\arm\\Patch.102.CAB");
  EXPECT_TRUE(fs::exists(root_ / "device/FlashDisk/ce/arm/NotInstalled/Patch.103.CAB"));
  EXPECT_EQ(Boot(), "") << "not tried again";
  EXPECT_EQ(ReadHostFile(root_ / "boxes.log"), "") << "not reported again";

  fs::remove(root_ / "device/Program Files/Patch/Help");
  fs::rename(root_ / "device/FlashDisk/ce/arm/NotInstalled/Patch.103.CAB", root_ / "device/FlashDisk/ce/arm/Patch.103.CAB");
  EXPECT_NE(Boot(), "");
  EXPECT_EQ(ReadHostFile(root_ / "boxes.log"), "");
  EXPECT_EQ(Content("device/Program Files/Patch/App.exe"), "v103");
  EXPECT_EQ(Content("device/Program Files/Patch/Help/Help.txt"), "help");
  EXPECT_EQ(PatchCabinet(), u"\\FlashDisk\\ce\\arm\\Patch.103.CAB");
}

// An installation whose Install_Exit was cut off runs it again when the terminal is switched on;
// one whose setup library reset the terminal from there is ended by that reset.
TEST_F(BootTest, AnInstallExitCutOffRunsAgainAtPowerOnButNotAfterTheResetItAskedFor) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "power on");
    fs::remove(root_ / "device/Temp/setup_calls.txt");
    fs::copy_file(kBin / "RecordingSetup.dll", MakeDir("device/Windows/AppMgr") / "Cut.dll",
                  fs::copy_options::overwrite_existing);
    const auto record = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Cut");
    record.SetText(u"InstlDir", u"\\Program Files\\Cut");
    record.SetText(u"CabFile", u"\\FlashDisk\\ce\\arm\\Cut.CAB");
    record.SetDword(u"InstallExitPending", 1);

    ASSERT_EQ(RunOnMachine(root_, kBin / "kivrestart", "", reset ? "" : "--boot-only"), 0);
    EXPECT_EQ(ReadHostFile(root_ / "device/Temp/setup_calls.txt"),
              reset ? "" : "Install_Exit window \\Program Files\\Cut failed=0,0,0,0,0\n");
    EXPECT_EQ(record.Dword(u"InstallExitPending"), std::nullopt);
    // Once finished, it is not run again.
    ASSERT_EQ(RunOnMachine(root_, kBin / "kivrestart", "", "--boot-only"), 0);
    EXPECT_EQ(ReadHostFile(root_ / "device/Temp/setup_calls.txt"),
              reset ? "" : "Install_Exit window \\Program Files\\Cut failed=0,0,0,0,0\n");
  }
}

// The reset ends the programs the platform started for its machine, and no other process: a
// shell that only exported the machine's KIV_ROOT, a process standing in the machine's folder and
// the wrapper the reset itself runs in go on.
TEST_F(BootTest, TheResetEndsTheMachinesProgramsAndNoOther) {
  kiv::setup::testing::StatusBar bar(root_, kBin, /*ignoreClose=*/true);
  ASSERT_TRUE(bar.Running());
  const std::string root = "'" + root_.string() + "'";
  const std::string strangers[] = {
      "export KIV_ROOT=" + root + "; exec sleep 60",
      "cd " + root + " && exec env -u KIV_ROOT sleep 60",
  };
  std::vector<int> pids;
  for (const std::string& command : strangers) {
    FILE* pipe = ::popen(("(" + command + ") > /dev/null 2>&1 & echo $!").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int pid = 0;
    EXPECT_EQ(std::fscanf(pipe, "%d", &pid), 1);
    ::pclose(pipe);
    // Once the shell has become the sleep, with the environment it was given.
    const std::string comm = "/proc/" + std::to_string(pid) + "/comm";
    for (int i = 0; i < 2000 && ReadHostFile(comm) != "sleep\n"; ++i) ::usleep(1000);
    EXPECT_EQ(ReadHostFile(comm), "sleep\n") << command;
    pids.push_back(pid);
  }

  // timeout's own status: 124 when its time ran out, 137 when something killed it.
  EXPECT_EQ(RunOnMachine(root_, "/usr/bin/timeout", "LD_LIBRARY_PATH='" + kBin.string() + "'",
                         "60 '" + (kBin / "kivrestart").string() + "'"),
            0);
  EXPECT_FALSE(bar.Running());
  for (const int pid : pids) {
    EXPECT_TRUE(kiv::setup::testing::ProcessRunning(pid)) << pid;
    ::kill(pid, SIGKILL);
  }
}

// The terminal's system library starts the machine's restart program after journalling a reset,
// through either of its two roads.
TEST_F(BootTest, ASoftResetStartsTheMachinesRestartProgram) {
  const std::string restart = (kBin / "recorder").string();
  for (const bool throughDriver : {false, true}) {
    SCOPED_TRACE(throughDriver ? "SLD1: 257" : "SysSoftReset");
    UseWithIni("[machine]\nkind=terminal\n[terminal]\nrestart=" + restart + "\n");
    fs::remove(root_ / "device/Temp/recorder.log");
    ::setenv("LD_LIBRARY_PATH", KIV_SETUP_BIN, 1);
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    if (throughDriver) {
      const auto driver = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\SysDrv");
      driver.SetText(u"Prefix", u"SLD");
      driver.SetText(u"Dll", u"TermSys.dll");
      const win::HANDLE sld = win::CreateFile(u"SLD1:", 0, 0, nullptr, win::OPEN_EXISTING, 0, 0);
      ASSERT_NE(sld, win::INVALID_HANDLE_VALUE);
      win::DWORD returned = 0;
      EXPECT_TRUE(win::DeviceIoControl(sld, 257, nullptr, 0, nullptr, 0, &returned, nullptr));
      win::CloseHandle(sld);
    } else {
      EXPECT_EQ(SysSoftReset(), 1u);
    }
    // The program runs on its own; its record appears when it has run.
    for (int i = 0; i < 1000 && !fs::exists(root_ / "device/Temp/recorder.log"); ++i) ::usleep(10000);
    EXPECT_TRUE(fs::exists(root_ / "device/Temp/recorder.log"));
  }
}

}  // namespace
}  // namespace kiv::setup
