// The add-in's road to a terminal, every program real: tools/kivsub writes the example design and
// runs the generator (MakeIni), then SendApp starts the link program KivLink, which carries out
// the application's link command file over TCP to the test terminal (kivtermsim), and SendMT
// sends a master file the same way. The terminal's files must hash as the PC's do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../addin/KivSub/tests/kivsub_fixture.h"
#include "../../platform/tests/free_port.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"

namespace kiv::kivsub::testing {
namespace {

namespace fs = std::filesystem;

class LinkSend : public KivSubTest {
 protected:
  void SetUp() override {
    KivSubTest::SetUp();
    fs::copy_file(BinaryDir() / "bin/KivGene", root_ / "C/Kiv/APPMAN/KivGene");
    fs::copy_file(BinaryDir() / "bin/KivLink", root_ / "C/Kiv/VUVUDUZ/KivLink");
    port_ = kiv::testing::FreeLoopbackPort();
    ::setenv("KIV_CLOCK", "scaled:4", 1);  // the programs' pauses (the link program's close waits 3 s)
    MakeFile("C/Kiv/VUVUDUZ/KivLink.ini", "[COMMON]\r\nIF=NEW_ETHERNET\r\nZLYWAITTIME=10\r\n[ETHERNET]\r\nPORTNO=" +
                                              std::to_string(port_) + "\r\nMAX_IO=1\r\n");
  }
  void TearDown() override {
    if (terminal_ != 0) {
      win::WaitForSingleObject(terminal_, 30000);
      win::CloseHandle(terminal_);
    }
    KivSubTest::TearDown();
    ::unsetenv("KIV_CLOCK");
  }

  // The test terminal, dialing the link program for the given number of sessions.
  void StartTerminal(int sessions) {
    const std::u16string path = kiv::text::Utf8ToUtf16((BinaryDir() / "bin/kivtermsim").string());
    std::u16string line = u"\"" + path + u"\" --port " + kiv::text::Utf8ToUtf16(std::to_string(port_)) +
                          u" --sessions " + kiv::text::Utf8ToUtf16(std::to_string(sessions)) + u" --tree " +
                          kiv::text::Utf8ToUtf16((root_ / "terminal").string());
    win::STARTUPINFO startup{};
    win::PROCESS_INFORMATION process{};
    ASSERT_TRUE(win::CreateProcess(path.c_str(), line.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &startup, &process));
    win::CloseHandle(process.hThread);
    terminal_ = process.hProcess;
  }
  std::uint32_t TerminalExitCode() {
    win::DWORD code = 0xFFFFFFFF;
    if (win::WaitForSingleObject(terminal_, 30000) == win::WAIT_OBJECT_0) win::GetExitCodeProcess(terminal_, &code);
    return code;
  }
  // "<sha256>  <relative path>" lines of every file below a host folder, in path order.
  static std::string Hashes(const fs::path& folder) {
    return kiv::cmn::testing::RunAndCapture(
        {"sh", "-c", "cd \"$1\" && find . -type f | LC_ALL=C sort | xargs -d '\\n' sha256sum", "sh", folder.string()});
  }

  int port_ = 0;
  win::HANDLE terminal_ = 0;
};

TEST_F(LinkSend, TheGeneratedApplicationAndAMasterFileReachTheTerminal) {
  // The design goes through the library's text-file functions, then the generator runs on it.
  const std::string design = (SourceDir() / "examples/design/Orders.ini").string();
  const std::string authored = RunKivsub({{"Open", "C:\\Data\\Orders.ini"}, {"PutsLines", "$h", design},
                                         {"Close", "$h"}, {"MakeIni", "C:\\Data\\Orders.ini"}});
  EXPECT_TRUE(authored.starts_with("SetLibPath: 0\nOpen: 1\nPutsLines: ")) << authored;
  EXPECT_TRUE(authored.ends_with("\nClose: 0\nMakeIni: 0\n")) << authored;
  ExpectTreeEquals(root_ / "C/Data/SPEC", SourceDir() / "addin/KivSub/tests/golden/orders_generated");

  // The application's link command file (the add-in's part): every staged file into the
  // terminal's INI folder.
  const fs::path staged = root_ / "C/Data/WORK/HTSEND/9/INI";
  std::string commands;
  for (const auto& entry : fs::directory_iterator(staged))
    commands += "PC2CEEX,C:\\Data\\WORK\\HTSEND\\9\\INI\\" + entry.path().filename().string() + ",\\App\\WORK\\INI\r\n";
  ASSERT_FALSE(commands.empty());
  MakeFile("C/Data/SPEC/Shop/KivLink_0000.txt", commands);
  MakeFile("C/Data/MT/Items.txt", "4901234567894,Tea,120\r\n4909876543210,Coffee,150\r\n");

  StartTerminal(2);  // one session per command file
  EXPECT_EQ(RunKivsub({{"SendApp", "C:\\Data\\SPEC\\Shop"}, {"SendMT", "C:\\Data\\MT\\Items.txt"}}),
            "SetLibPath: 0\nSendApp: 0\nSendMT: 0\n");
  EXPECT_EQ(TerminalExitCode(), 0u);
  const std::string pcHashes = Hashes(staged);
  EXPECT_NE(pcHashes.find("_MenuFrm.ini"), std::string::npos);
  EXPECT_EQ(Hashes(root_ / "terminal/App/WORK/INI"), pcHashes);
  // The example settings name no install folder: the master folder is MT itself.
  EXPECT_EQ(Hashes(root_ / "terminal/MT"), Hashes(root_ / "C/Data/MT"));
}

}  // namespace
}  // namespace kiv::kivsub::testing
