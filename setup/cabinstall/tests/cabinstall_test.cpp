#include "setup/cabinstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "setup/cabinet.h"
#include "setup/manifest.h"
#include "temp_machine.h"
#include "tree_listing.h"

namespace kiv::setup {
namespace {

namespace fs = std::filesystem;
using kiv::setup::testing::DeviceListing;
using kiv::setup::testing::ReadHostFile;
using kiv::setup::testing::RunOnMachine;

const fs::path kBin = KIV_SETUP_BIN;

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

class CabInstallTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    MakeDir("device/Temp");
    // The programs it starts belong to this machine and find the build's libraries.
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", KIV_SETUP_BIN, 1);
  }

  // A cabinet of the application "Demo" in \FlashDisk\ce\arm, with the recording setup library.
  std::u16string MakeCabinet(const std::string& fileName = "Demo.CAB", const std::string& appText = "new app") {
    SetupManifest manifest{u"Demo", u"\\Program Files\\Demo", u"RecordingSetup.dll",
                           {{u"Demo.exe", u"\\Program Files\\Demo"}, {u"Demo.dll", u"\\Windows"}}};
    const std::string dll = ReadHostFile(kBin / "RecordingSetup.dll");
    std::vector<CabinetMember> members = {
        {kManifestMember, Bytes(FormatManifest(manifest))},
        {"RecordingSetup.dll", Bytes(dll)},
        {"Demo.exe", Bytes(appText)},
        {"Demo.dll", Bytes("library")},
    };
    const fs::path file = MakeDir("device/FlashDisk/ce/arm") / fileName;
    std::string error;
    EXPECT_TRUE(WriteCabinet(file, members, &error)) << error;
    return u"\\FlashDisk\\ce\\arm\\" + kiv::text::Utf8ToUtf16(fileName);
  }

  std::string Calls() { return ReadHostFile(root_ / "device/Temp/setup_calls.txt"); }

  kiv::registry::OwnedKey Record() { return kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Demo"); }
};

TEST_F(CabInstallTest, InstallsTheFilesBetweenTheSetupPointsAndRecordsTheApplication) {
  MakeFile("device/Windows/Demo.dll", "old library");
  fs::permissions(root_ / "device/Windows/Demo.dll", fs::perms::owner_write, fs::perm_options::remove);
  const std::u16string cabinet = MakeCabinet();
  std::string error;
  ASSERT_EQ(InstallCabinet(cabinet, 0, &error), InstallOutcome::Installed) << error;

  EXPECT_EQ(Content("device/Program Files/Demo/Demo.exe"), "new app");
  EXPECT_EQ(Content("device/Windows/Demo.dll"), "library");
  EXPECT_EQ(Calls(),
            "Install_Init none first=1 previous=0 \\Program Files\\Demo\n"
            "Install_Exit none \\Program Files\\Demo failed=0,0,0,0,0\n");
  const auto record = Record();
  ASSERT_TRUE(record);
  EXPECT_EQ(record.Text(u"CabFile"), cabinet);
  EXPECT_EQ(record.Text(u"InstlDir"), u"\\Program Files\\Demo");
  EXPECT_EQ(record.Dword(u"Instl"), 1u);
  EXPECT_EQ(ReadHostFile(root_ / "device/Windows/AppMgr/Demo.dll"), ReadHostFile(kBin / "RecordingSetup.dll"));
  // Nothing is left under a temporary name; the program can run.
  EXPECT_EQ(DeviceListing(root_).find(".kivtmp"), std::string::npos);
  EXPECT_EQ(::access((root_ / "device/Program Files/Demo/Demo.exe").c_str(), X_OK), 0);

  // Installed again, the setup library learns that it was.
  fs::remove(root_ / "device/Temp/setup_calls.txt");
  ASSERT_EQ(InstallCabinet(cabinet, 0, &error), InstallOutcome::Installed) << error;
  EXPECT_EQ(Calls().substr(0, 40), "Install_Init none first=1 previous=1 \\Pr");
}

// A file the folder holds already, whatever the case of its name, is replaced, never doubled; a
// temporary file an interrupted run left is written over.
TEST_F(CabInstallTest, ReplacesWhatTheFolderHoldsUnderAnyCase) {
  MakeFile("device/Program Files/Demo/DEMO.EXE", "old app");
  MakeFile("device/Windows/Demo.dll.kivtmp", "half of a library");
  std::string error;
  ASSERT_EQ(InstallCabinet(MakeCabinet(), 0, &error), InstallOutcome::Installed) << error;
  EXPECT_EQ(Content("device/Program Files/Demo/DEMO.EXE"), "new app");
  EXPECT_FALSE(fs::exists(root_ / "device/Program Files/Demo/Demo.exe"));
  EXPECT_EQ(Content("device/Windows/Demo.dll"), "library");
  EXPECT_FALSE(fs::exists(root_ / "device/Windows/Demo.dll.kivtmp"));
}

TEST_F(CabInstallTest, ASetupLibraryThatCancelsLeavesNothingCopied) {
  MakeFile("device/Temp/setup_answer.txt", "1");
  const std::u16string cabinet = MakeCabinet();
  const std::string before = DeviceListing(root_);
  std::string error;
  EXPECT_EQ(InstallCabinet(cabinet, 0, &error), InstallOutcome::Cancelled);
  fs::remove(root_ / "device/Temp/setup_calls.txt");
  EXPECT_EQ(DeviceListing(root_), before);
  EXPECT_FALSE(Record());
}

TEST_F(CabInstallTest, RefusesCabinetsItCannotTrust) {
  struct Case {
    const char* what;
    std::string manifest;
  };
  const Case cases[] = {
      {"a file climbing out", "[Setup]\nAppName=Demo\nInstallDir=\\Demo\n[Files]\nDemo.exe=\\..\\..\n"},
      {"an application name that nests a key", "[Setup]\nAppName=A\\B\nInstallDir=\\Demo\n[Files]\nDemo.exe=\\Demo\n"},
      {"a setup library it does not hold", "[Setup]\nAppName=Demo\nInstallDir=\\Demo\nSetupDll=X.dll\n[Files]\nDemo.exe=\\Demo\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = MakeDir("device/FlashDisk/ce/arm") / "Bad.CAB";
    std::string error;
    ASSERT_TRUE(WriteCabinet(file, {{kManifestMember, Bytes(c.manifest)}, {"Demo.exe", Bytes("x")}}, &error));
    EXPECT_EQ(InstallCabinet(u"\\FlashDisk\\ce\\arm\\Bad.CAB", 0, &error), InstallOutcome::Failed);
    EXPECT_FALSE(fs::exists(root_ / "Demo.exe"));
    EXPECT_FALSE(fs::exists(root_ / "device/Demo"));
  }
  std::string error;
  EXPECT_EQ(InstallCabinet(u"\\FlashDisk\\missing.CAB", 0, &error), InstallOutcome::Failed);
}

// A file that cannot be written, or cannot take its place, fails the whole installation: the
// files placed before it get their old contents back, nothing is recorded and Install_Exit is
// not called, so the installation it would replace stays whole. Without the blocker the same
// cabinet installs, by the library call and by the program.
TEST_F(CabInstallTest, AFileThatCannotGoInLeavesTheOldInstallationWholeAndUnrecorded) {
  const win::HANDLE none = win::INVALID_HANDLE_VALUE;
  struct Case {
    const char* what;
    std::function<win::HANDLE()> block;  // a handle to close afterwards, or none
    std::function<void()> unblock;
    const char* reason;
  };
  const Case cases[] = {
      {"the install folder is a plain file",
       [&] {
         fs::remove_all(root_ / "device/Program Files/Demo");
         MakeFile("device/Program Files/Demo", "in the way");
         return none;
       },
       [&] { fs::remove(root_ / "device/Program Files/Demo"); },
       "cannot make the folder \\Program Files\\Demo"},
      {"a folder has the name of a file",
       [&] {
         fs::remove(root_ / "device/Windows/Demo.dll");
         MakeDir("device/Windows/Demo.dll");
         return none;
       },
       [&] { fs::remove(root_ / "device/Windows/Demo.dll"); },
       "cannot write \\Windows\\Demo.dll (a folder has its name)"},
      // Demo.exe has taken its place when Demo.dll cannot: Demo.exe gets its old contents back.
      {"a target is open elsewhere",
       [&] {
         return win::CreateFile(u"\\Windows\\Demo.dll", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0, 0);
       },
       [] {}, "cannot put \\Windows\\Demo.dll in its place"},
  };
  const std::u16string cabinet = MakeCabinet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "device/Program Files");
    fs::remove_all(root_ / "device/Windows");
    fs::remove_all(root_ / "registry");
    fs::remove(root_ / "device/Temp/setup_calls.txt");
    MakeFile("device/Program Files/Demo/Demo.exe", "old app");
    MakeFile("device/Windows/Demo.dll", "old library");
    const win::HANDLE held = c.block();
    const std::string before = DeviceListing(root_);
    std::string error;
    EXPECT_EQ(InstallCabinet(cabinet, 0, &error), InstallOutcome::Failed);
    EXPECT_EQ(error, c.reason);
    if (held != none) win::CloseHandle(held);
    EXPECT_EQ(Calls(), "Install_Init none first=1 previous=0 \\Program Files\\Demo\n");
    fs::remove(root_ / "device/Temp/setup_calls.txt");
    EXPECT_EQ(DeviceListing(root_), before);
    EXPECT_FALSE(Record());

    // The program says so once and answers 2; without the blocker it installs.
    const auto install = [&] {
      return RunOnMachine(root_, kBin / "CabInstall", "2> '" + (root_ / "stderr.txt").string() + "'",
                          "/noui '\\FlashDisk\\ce\\arm\\Demo.CAB'");
    };
    const win::HANDLE heldAgain = c.block();
    EXPECT_EQ(install(), 2);
    if (heldAgain != none) win::CloseHandle(heldAgain);
    EXPECT_EQ(ReadHostFile(root_ / "stderr.txt"),
              std::string("CabInstall: \\FlashDisk\\ce\\arm\\Demo.CAB: ") + c.reason + "\n");
    EXPECT_FALSE(Record());
    c.unblock();
    EXPECT_EQ(install(), 0);
    EXPECT_EQ(Content("device/Program Files/Demo/Demo.exe"), "new app");
    EXPECT_EQ(Content("device/Windows/Demo.dll"), "library");
    EXPECT_TRUE(Record());
  }
}

TEST_F(CabInstallTest, UnloadCallsTheKeptLibraryAndTakesTheFilesAway) {
  std::string error;
  ASSERT_EQ(InstallCabinet(MakeCabinet(), 0, &error), InstallOutcome::Installed) << error;
  MakeFile("device/Program Files/Demo/data.txt", "made by the application");
  fs::remove(root_ / "device/Temp/setup_calls.txt");
  fs::copy_file(kBin / "Unload", MakeDir("device/Windows") / "Unload.exe");

  // As the setup program starts it: the name is the whole command line.
  const auto run = [&](std::u16string name) {
    win::PROCESS_INFORMATION info{};
    win::STARTUPINFO startup{};
    EXPECT_TRUE(win::CreateProcess(u"\\Windows\\Unload.exe", name.data(), nullptr, nullptr, false, 0, nullptr, nullptr,
                                   &startup, &info));
    win::WaitForSingleObject(info.hProcess, win::INFINITE);
    win::DWORD code = 0;
    win::GetExitCodeProcess(info.hProcess, &code);
    win::CloseHandle(info.hProcess);
    win::CloseHandle(info.hThread);
    return code;
  };
  EXPECT_EQ(run(u"Demo"), 0u);
  EXPECT_EQ(Calls(), "Uninstall_Init none \\Program Files\\Demo\nUninstall_Exit none\n");
  EXPECT_FALSE(fs::exists(root_ / "device/Windows/Demo.dll"));
  EXPECT_FALSE(fs::exists(root_ / "device/Program Files/Demo/Demo.exe"));
  // What the application made itself stays, and with it its folder.
  EXPECT_EQ(Content("device/Program Files/Demo/data.txt"), "made by the application");
  EXPECT_FALSE(Record());
  EXPECT_FALSE(fs::exists(root_ / "device/Windows/AppMgr/Demo.dll"));
  EXPECT_TRUE(fs::exists(root_ / "device/FlashDisk/ce/arm/Demo.CAB"));

  EXPECT_EQ(run(u"Demo"), 1u);
  EXPECT_EQ(run(u"..\\..\\Demo"), 1u);
}

// A cabinet whose installation was killed has no record and installs again at the next boot;
// that run ends as an undisturbed one.
TEST_F(CabInstallTest, AKilledInstallationEndsWhereAnUndisturbedOneEndsWhenRunAgain) {
  const std::u16string cabinet = MakeCabinet();
  MakeFile("device/Windows/Demo.dll", "old library");
  const auto install = [&](const std::string& environment) {
    return RunOnMachine(root_, kBin / "CabInstall", environment, "/noui '\\FlashDisk\\ce\\arm\\Demo.CAB'");
  };
  ASSERT_EQ(install(""), 0);
  fs::remove(root_ / "device/Temp/setup_calls.txt");
  const std::string expected = DeviceListing(root_);

  bool finished = false;
  for (int n = 1; n < 60 && !finished; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    fs::remove_all(root_ / "device/Program Files");
    fs::remove_all(root_ / "device/Windows");
    fs::remove_all(root_ / "registry");
    MakeFile("device/Windows/Demo.dll", "old library");
    const int status = install("KIV_SETUP_KILL_AT=" + std::to_string(n));
    finished = status == 0;
    if (!finished) {
      ASSERT_EQ(status, 137);
      // Only an unrecorded cabinet installs again (the boot's rule).
      if (!Record()) {
        ASSERT_EQ(install(""), 0);
      }
    }
    fs::remove(root_ / "device/Temp/setup_calls.txt");
    EXPECT_EQ(DeviceListing(root_), expected);
  }
  EXPECT_TRUE(finished);
  (void)cabinet;
}

}  // namespace
}  // namespace kiv::setup
