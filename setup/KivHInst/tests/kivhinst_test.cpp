/*
 * Tests the installer at two levels. CheckVer and OsLanguageId are called directly in the test
 * process, on a machine folder built for each case; the other tests run the built KivHInst program
 * on such a folder and examine what it left behind. There the link program and KivSetup are
 * replaced by a recorder, whose logs show how each was called. Staged() must come before
 * RunInstaller(), which puts the recorder into the APP folder that Staged() creates.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cab_copy.h"
#include "dev_info.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "temp_machine.h"
#include "tree_listing.h"

namespace kiv::setup {
namespace {

namespace fs = std::filesystem;
using kiv::setup::testing::ReadHostFile;
using kiv::setup::testing::RunOnMachine;

const fs::path kBin = KIV_SETUP_BIN;

// Gives each test its own machine folder under root_; paths such as "device/Temp" there are the
// terminal's "\Temp".
class KivHInstTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    // A Japanese terminal by default; these values return in DevInfo.ini as OSLANGID, PLATFORMTYPE
    // and BUILDNUMBER.
    UseWithIni("[machine]\nkind=terminal\nlangid=0x0411\n[terminal]\nplatformtype=Gorvel\nosbuild=5138\n");
  }

  // The files the PC installer stages, the link program, and a KivSetup that only records.
  void Staged() {
    MakeDir("device/FlashDisk");
    MakeFile("device/Temp/KivSetup/PATCH/Lib.102.CAB", "patch 102");
    MakeFile("device/Temp/KivSetup/APP/Vorq_App.CAB", "app cabinet");
    // Empty for now; RunInstaller overwrites it with the recorder.
    MakeFile("device/Temp/KivSetup/APP/KivSetup.exe", "");
    fs::copy_file(kBin / "recorder", MakeDir("device/Windows") / "Quaylink.exe");
    // Starts at 1, so that both the switch to 0 and the return to 1 can be told apart.
    kiv::registry::OwnedKey::Create(win::HKEY_CURRENT_USER, u"ControlPanel\\Comm").SetDword(u"AutoCnct", 1);
    const auto platform = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Platform");
    platform.SetText(u"Name", u"NELVO ZK107 CE5.00");
    platform.SetText(u"EDITION", u"Premium");
  }

  int RunInstaller() {
    // The staged KivSetup is the recorder, so the chain stops there.
    fs::copy_file(kBin / "recorder", root_ / "device/Temp/KivSetup/APP/KivSetup.exe", fs::copy_options::overwrite_existing);
    return RunOnMachine(root_, kBin / "KivHInstArmv5",
                        "KIV_CLOCK=scaled:1000 KIV_MSGBOX_LOG='" + (root_ / "boxes.log").string() + "'");
  }

  win::DWORD AutoConnect() {
    // 99 stands for a missing value, so it cannot pass for 0 or 1.
    return kiv::registry::OwnedKey::Open(win::HKEY_CURRENT_USER, u"ControlPanel\\Comm").Dword(u"AutoCnct").value_or(99);
  }
};

TEST_F(KivHInstTest, PatchCabinetsAreCopiedOnlyWhenNewer) {
  struct Case {
    const char* what;
    const char* name;
    std::vector<std::pair<const char*, std::string>> destination;  // name, host file to copy or text
    bool copied;
  };
  // Paths of two host files whose product versions are 1.2 and 1.10.
  const std::string v12 = KIV_VERSION_12, v110 = KIV_VERSION_110;
  const Case cases[] = {
      {"over 101", "Lib.102.CAB", {{"Lib.101.CAB", "text"}}, true},
      {"over 102", "Lib.102.CAB", {{"Lib.102.CAB", "text"}}, false},
      {"over 110", "Lib.102.CAB", {{"Lib.110.CAB", "text"}}, false},
      {"nothing there", "Lib.102.CAB", {}, true},
      // No cabinet version ("CAB" is no number): the product versions decide, part by part.
      {"1.2 over 1.10", "Lib.CAB", {{"Lib.CAB", v110}}, false},
      {"1.10 over 1.2", "Lib.CAB", {{"Lib.CAB", v12}}, true},
      {"no destination file", "Lib.CAB", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case: a leftover Lib.110.CAB would make "nothing there" answer no copy,
    // since 110 is above 102.
    fs::remove_all(root_ / "device");
    const fs::path source = MakeDir("device/Temp/KivSetup/PATCH");
    const fs::path destination = MakeDir("device/FlashDisk/ce/arm");
    // The source version hangs on the case's name: only one starting with "1.10" gets v110, so
    // renaming a case can change what it tests.
    const std::string sourceFile = std::string(c.what).starts_with("1.10") ? v110 : v12;
    fs::copy_file(sourceFile, source / c.name);
    for (const auto& [name, content] : c.destination) {
      // An absolute path means a host file to copy, with its product version; other content is
      // written as plain text.
      if (content.starts_with("/")) {
        fs::copy_file(content, destination / name);
      } else {
        MakeFile(destination / name, content);
      }
    }
    EXPECT_EQ(CheckVer(u"\\Temp\\KivSetup\\PATCH", u"\\FlashDisk\\ce\\arm", kiv::text::Utf8ToUtf16(c.name)), c.copied);
  }
}

TEST_F(KivHInstTest, TheOsLanguageFollowsTheWelcomeFileThenTheSystemLanguage) {
  struct Case {
    const char* langid;
    bool welcome0804;
    win::WORD expected;
  };
  // The first two rows show the welcome file winning over either language; the last shows that
  // langid 0x0804 without the file gives 0x0409.
  const Case cases[] = {{"0x0411", true, 0x0804}, {"0x0409", true, 0x0804}, {"0x0411", false, 0x0411},
                        {"0x0409", false, 0x0409}, {"0x0804", false, 0x0409}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.langid) + (c.welcome0804 ? " with welcome.0804.dll" : ""));
    UseWithIni(std::string("[machine]\nkind=terminal\nlangid=") + c.langid + "\n");
    // Removes the welcome file of an earlier row, which would turn the later answers into 0x0804.
    fs::remove_all(root_ / "device");
    if (c.welcome0804) MakeFile("device/Windows/welcome.0804.dll", "");
    EXPECT_EQ(OsLanguageId(), c.expected);
  }
}

TEST_F(KivHInstTest, InstallsTheStagedCabinetsAndStartsTheSetupProgram) {
  Staged();
  ASSERT_EQ(RunInstaller(), 0);

  // The link program got its USB request; the setup program was started without arguments (it
  // runs on its own: the installer does not wait for it to end).
  EXPECT_EQ(ReadHostFile(root_ / "device/Temp/Quaylink.exe.log"), "/Y={USB,,}\n");
  // Polls for up to 1000 times 10 ms, about ten seconds, since KivSetup may still be writing its
  // log when the installer has ended.
  for (int i = 0; i < 1000 && ReadHostFile(root_ / "device/Temp/KivSetup.exe.log").empty(); ++i) ::usleep(10000);
  EXPECT_EQ(ReadHostFile(root_ / "device/Temp/KivSetup.exe.log"), "\n");
  EXPECT_EQ(Content("device/FlashDisk/ce/arm/Lib.102.CAB"), "patch 102");
  EXPECT_EQ(Content("device/FlashDisk/ce/arm/Vorq_App.CAB"), "app cabinet");
  EXPECT_TRUE(fs::is_empty(root_ / "device/Temp/KivSetup/APP"));
  EXPECT_TRUE(fs::is_empty(root_ / "device/Temp/KivSetup/PATCH"));
  // Success leaves auto-connect off; only the failure paths set it back to 1.
  EXPECT_EQ(AutoConnect(), 0u);
  EXPECT_EQ(ReadHostFile(root_ / "boxes.log"), "");

  // DevInfo.ini reads back through the profile functions and through Python's configparser.
  const std::string bytes = ReadHostFile(root_ / "device/Temp/KivSetup/DevInfo.ini");
  ASSERT_GE(bytes.size(), 2u);
  // The UTF-16LE byte-order mark, which also tells Python's utf-16 codec the byte order below.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  char16_t value[64] = {};
  win::GetPrivateProfileString(u"DEVICE", u"OSLANGID", u"", value, 64, u"\\Temp\\KivSetup\\DevInfo.ini");
  EXPECT_EQ(std::u16string(value), u"0x0411");
  win::GetPrivateProfileString(u"REG_PLATFORM", u"EDITION", u"", value, 64, u"\\Temp\\KivSetup\\DevInfo.ini");
  EXPECT_EQ(std::u16string(value), u"Premium");
  const std::string script =
      "python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
      "c.read(sys.argv[1], encoding='utf-16'); "
      "print(c['DEVICE']['MODEL'], c['DEVICE']['DEVICEID'], c['DEVICE']['PLATFORMTYPE'], "
      "c['REG_PLATFORM']['NAME'], c['GETVESIONEX']['BUILDNUMBER'], c['GETVESIONEX']['PLATFORMID'])\" '" +
      (root_ / "device/Temp/KivSetup/DevInfo.ini").string() + "' > '" + (root_ / "python.txt").string() + "'";
  ASSERT_EQ(std::system(script.c_str()), 0);
  EXPECT_EQ(ReadHostFile(root_ / "python.txt"), "7 KIVT0000001 Gorvel NELVO ZK107 CE5.00 5138 3\n");
}

// With its call trace on (the terminal's C: is its device root, so "C:\Temp" is there), every
// function of the installer is a node of the trace; the staged patches need each version check.
TEST_F(KivHInstTest, TheCallTraceNamesEachOfItsFunctions) {
  UseWithIni("[machine]\nkind=terminal\nlangid=0x0411\n[terminal]\nplatformtype=Gorvel\nosbuild=5138\n[drives]\nC=device\n");
  Staged();
  // Neither name holds a cabinet version, so the name check gives -1. Versioned.CAB is settled by
  // product version, 1.10 against 1.2; Plain.CAB is text without one and falls through to the
  // creation dates. Lib.102.CAB from Staged() covers the search for the highest version.
  fs::copy_file(KIV_VERSION_110, root_ / "device/Temp/KivSetup/PATCH/Versioned.CAB");
  fs::copy_file(KIV_VERSION_12, MakeDir("device/FlashDisk/ce/arm") / "Versioned.CAB");
  MakeFile("device/Temp/KivSetup/PATCH/Plain.CAB", "plain");
  MakeFile("device/FlashDisk/ce/arm/Plain.CAB", "older plain");
  ASSERT_EQ(RunInstaller(), 0);
  const std::string trace = ReadHostFile(root_ / "device/Temp/Stacklog_KivHInst.log");
  std::string narrow;  // the trace is UTF-16LE: its ASCII letters suffice here
  // Keeps the first byte of each pair, the low one, which for ASCII is the letter itself.
  for (std::size_t i = 0; i < trace.size(); i += 2) narrow.push_back(trace[i]);
  for (const char* function :
       {"WinMain", "KivHInst_OutputDevInfoIni", "KivHInst__DeleteShortcut", "KivHInst__Progress", "KivHInst__CABCopy",
        "KivHInst__PatchCopy", "KivHInst__CheckVer", "KivHInst__CopyCheckStrVer", "KivHInst__GetMaxVersionCAB",
        "KivHInst__CopyCheckFileVer", "KivHInst__CompareVersion", "KivHInst__CopyCheckFileDate", "KivHInst__AppCopy"}) {
    // The opening bracket ends the name, so a longer function name with the same beginning does
    // not match.
    EXPECT_NE(narrow.find(std::string(function) + "("), std::string::npos) << function;
  }
}

TEST_F(KivHInstTest, ALinkProgramThatFailsStopsTheSetupSilently) {
  Staged();
  // Makes the recorder that plays the link program end with 1.
  MakeFile("device/Temp/Quaylink.exe.exit", "1");
  // The host keeps only the low eight bits of an exit code, so -1 arrives as 255.
  EXPECT_EQ(RunInstaller(), 255);  // -1
  EXPECT_EQ(AutoConnect(), 1u);
  EXPECT_EQ(ReadHostFile(root_ / "boxes.log"), "");
  EXPECT_FALSE(fs::exists(root_ / "device/Temp/KivSetup.exe.log"));
  // This failure comes before the dialog and the copying, so the staged files are left as they
  // were, and DevInfo.ini, written earlier, is there.
  EXPECT_EQ(Content("device/Temp/KivSetup/PATCH/Lib.102.CAB"), "patch 102");
  EXPECT_TRUE(fs::exists(root_ / "device/Temp/KivSetup/DevInfo.ini"));
}

TEST_F(KivHInstTest, AFailedCopyShowsItsMessageAndClearsTheStagedFiles) {
  Staged();
  // A folder in the way of a cabinet: its copy fails.
  MakeDir("device/FlashDisk/ce/arm/Vorq_App.CAB");
  // The folder survives the deletion of Vorq_*.CAB, because Files() lists no folders, and so it is
  // still in the way when the APP files are copied.
  EXPECT_EQ(RunInstaller(), 255);
  EXPECT_EQ(ReadHostFile(root_ / "boxes.log"),
            "MessageBox caption=\"Initial Setup\" text=\"File copy error.\\r\\nPlease retry again.\" buttons=OK "
            "default=OK answer=OK\n");
  EXPECT_TRUE(fs::is_empty(root_ / "device/Temp/KivSetup/APP"));
  EXPECT_EQ(AutoConnect(), 1u);
  EXPECT_FALSE(fs::exists(root_ / "device/Temp/KivSetup.exe.log"));
}

}  // namespace
}  // namespace kiv::setup
