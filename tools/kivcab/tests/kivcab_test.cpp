// kivcab run as people and scripts run it, its cabinets read back by cabextract.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// These tests drive the kivcab program through the shell and judge it by exit code, printed text
// and the files it leaves. For each test SetUp fills a new temporary folder with three input
// files, and TearDown deletes it with whatever the test made there. Run starts each command inside
// that folder, so the tests name files relatively. One test makes a cabinet and reads it back two
// ways; the other checks refusals.
class KivCabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivcab-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ / "App.exe", std::ios::binary) << "application";
    // A cabinet data block holds at most 32768 bytes unpacked, so 70000 bytes force this member
    // across several blocks.
    std::ofstream(dir_ / "Lib.dll", std::ios::binary) << std::string(70000, 'L');
    std::ofstream(dir_ / "Setup.dll", std::ios::binary) << "setup library";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a command in the test folder; its exit status and standard output.
  int Run(const std::string& command, std::string* output = nullptr) {
    // The redirections bind to the last command of an && chain, and out.txt is rewritten by each
    // run.
    const std::string line = "cd '" + dir_.string() + "' && " + command + " > out.txt 2> err.txt";
    const int status = std::system(line.c_str());
    if (output != nullptr) {
      std::ifstream in(dir_ / "out.txt");
      *output = std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A shell that did not exit normally gives -1, which matches none of the expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string kivcab_ = std::string("'") + KIV_KIVCAB + "'";
  fs::path dir_;
};

TEST_F(KivCabTest, MakesACabinetThatCabextractAndTheListingRead) {
  ASSERT_EQ(Run(kivcab_ + " make Demo.CAB --app 'NELVO Demo' --dir '\\Program Files\\Demo' --setup-dll Setup.dll "
                          "App.exe 'Lib.dll=\\Windows'"),
            0);
  std::string listing;
  ASSERT_EQ(Run("cabextract -q -l Demo.CAB", &listing), 0);
  for (const char* member : {"kivsetup.ini", "Setup.dll", "App.exe", "Lib.dll"}) {
    EXPECT_NE(listing.find(member), std::string::npos) << member;
  }
  ASSERT_EQ(Run(kivcab_ + " list Demo.CAB", &listing), 0);
  // The sizes are those SetUp wrote: "application" is 11 bytes. Setup.dll has no line of its own
  // among the installed files.
  EXPECT_EQ(listing,
            "AppName=NELVO Demo\nInstallDir=\\Program Files\\Demo\nSetupDll=Setup.dll\n"
            "App.exe\t\\Program Files\\Demo\t11\nLib.dll\t\\Windows\t70000\n");
  ASSERT_EQ(Run("mkdir x && cabextract -q -d x Demo.CAB"), 0);
  std::ifstream lib(dir_ / "x/Lib.dll", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lib), {}), std::string(70000, 'L'));
}

TEST_F(KivCabTest, RefusesWhatTheInstallerWouldRefuse) {
  const char* cases[] = {
      "make Bad.CAB --app Demo --dir '\\Demo' 'App.exe=\\..\\..'",  // a target climbing out
      "make Bad.CAB --app Demo --dir 'C:\\Demo' App.exe",           // a drive, not a device folder
      "make Bad.CAB --app Demo --dir '\\Demo' Missing.exe",         // a file that is not there
      "make Bad.CAB --app Demo --dir '\\Demo' App.exe App.exe",     // a member twice
      "list Missing.CAB",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Run(kivcab_ + " " + c), 1);
    EXPECT_FALSE(fs::exists(dir_ / "Bad.CAB"));
  }
  // An unknown command is bad usage, hence 2 and not the 1 of a failed job.
  EXPECT_EQ(Run(kivcab_ + " unpack Demo.CAB"), 2);
}

}  // namespace
