// A PC machine laid out as an installation for the add-in services: the system folder C:\Kiv
// with the example templates and generator settings, the data root C:\Data, and the stand-in
// programs (tests/support/kivsub_peer) installed where the library starts them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../../common/tests/test_support.h"
#include "kivsub/kivsub.h"
#include "platform/clock/clock.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"

namespace kiv::kivsub::testing {

inline std::filesystem::path SourceDir() { return std::getenv("KIV_SOURCE_DIR"); }
inline std::filesystem::path BinaryDir() { return std::getenv("KIV_BINARY_DIR"); }

// A text result as UTF-16, freed.
inline std::u16string Take(KivSubText text) {
  std::u16string value(text.data, static_cast<std::size_t>(text.length));
  std::free(text.data);
  return value;
}

class KivSubTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\nlangid=0x0409\n");
    MakeDir("C/Kiv");
    std::filesystem::copy(SourceDir() / "examples/system", root_ / "C/Kiv", std::filesystem::copy_options::recursive);
    MakeDir("C/Kiv/VUVUDUZ");
    MakeDir("C/Data");
    // The stand-ins and the generator are copies of build outputs: they find the platform there.
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", (BinaryDir() / "bin").c_str(), 1);
    // This process keeps the numbers of names it registered, while each test machine numbers
    // names afresh: every machine registers them in one order, so the numbers agree.
    for (const char16_t* name : {u"KIVLINK_SENDAPP", u"KIVLINK_HCOPY", u"Toolbar Button Mask", u"Toolbar Button Face",
                                 u"ツールバーのボタン マスク", u"ツールバーのボタン イメージ"})
      win::RegisterWindowMessage(name);
    ASSERT_EQ(KivSub_SetLibPath(u"C:\\Data", u"C:\\Kiv"), 0);
  }

  void TearDown() override {
    // Stand-ins still running are closed so that no process outlives its machine.
    for (const char16_t* title : {u"NELVO_KIVLINK", u"NELVO_KIVNAVI", u"KivPrev"}) {
      while (win::HWND window = win::FindWindow(nullptr, title)) {
        win::PostMessage(window, win::WM_CLOSE, 0, 0);
        for (int i = 0; i < 200 && win::FindWindow(nullptr, title) == window; ++i) win::Sleep(10);
        if (win::FindWindow(nullptr, title) == window) break;
      }
    }
    TempMachine::TearDown();
  }

  // Installs the stand-in under the host path below the machine root.
  void InstallPeer(const std::filesystem::path& relative) {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::filesystem::copy_file(BinaryDir() / "bin/kivsub_peer", root_ / relative,
                               std::filesystem::copy_options::overwrite_existing);
  }

  static std::string ReadBytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Every file below actual equals the one of the same relative path below golden, and no file
  // is missing. KIV_WRITE_GOLDEN=<folder> writes the actual tree there instead, for review.
  static void ExpectTreeEquals(const std::filesystem::path& actual, const std::filesystem::path& golden) {
    namespace fs = std::filesystem;
    if (const char* out = std::getenv("KIV_WRITE_GOLDEN")) {
      fs::copy(actual, out, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      return;
    }
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(golden)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      const fs::path relative = fs::relative(entry.path(), golden);
      EXPECT_EQ(ReadBytesOf(actual / relative), ReadBytesOf(entry.path())) << relative;
    }
    std::size_t actualFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(actual)) actualFiles += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(actualFiles, files);
  }

  // Runs tools/kivsub on this machine with the calls given ("Name arg..." each), after
  // SetLibPath C:\Data C:\Kiv unless withLibPath is false, and returns what it printed. A fresh
  // process per scenario: windows of the machine's programs are then found as the add-in would
  // find them. Its current folder is the machine's folder "current".
  std::string RunKivsub(const std::vector<std::vector<std::string>>& calls, bool withLibPath = true) {
    // Its output goes to a file: the link program it starts keeps standard output open.
    const std::string out = (root_ / "kivsub.out").string();
    const std::string current = MakeDir("current").string();
    std::vector<std::string> args{"sh", "-c", "out=$1; cd \"$2\" || exit; shift 2; \"$@\" > \"$out\"", "sh", out, current,
                                  (BinaryDir() / "bin/kivsub").string()};
    std::vector<std::vector<std::string>> script;
    if (withLibPath) script.push_back({"SetLibPath", "C:\\Data", "C:\\Kiv"});
    script.insert(script.end(), calls.begin(), calls.end());
    for (std::size_t i = 0; i < script.size(); ++i) {
      if (i > 0) args.push_back(";");
      args.insert(args.end(), script[i].begin(), script[i].end());
    }
    kiv::cmn::testing::RunAndCapture(args);
    return Content("kivsub.out");
  }

  void SetPeerReply(const std::string& reply) { MakeFile("peer-reply", reply); }
  std::string PeerLog() { return Content("peer.log"); }
  int Starts(const std::string& program) {
    const std::string log = PeerLog();
    int n = 0;
    for (std::size_t at = log.find("start " + program); at != std::string::npos; at = log.find("start " + program, at + 1)) ++n;
    return n;
  }
};

}  // namespace kiv::kivsub::testing
