// Menu sheets on a laser terminal: the menu program in the headless screen driver, with
// MENUSHEET=1, and a printed menu-sheet code (a Code 128 symbol made by zint) swept by the laser
// stand-in. The read takes the terminal's road (laser reader library, driver, decoder, the
// notification to the menu window) and runs the item the code names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus_file.h"
#include "encoders.h"
#include "hwjournal/journal.h"
#include "kivdb_fixture.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "scan_terminal.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;

// Counts per module of the made scan, and the quiet zones' modules on both sides.
constexpr std::uint32_t kModuleCounts = 20;
constexpr std::uint32_t kQuietModules = 15;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class MenuSheet : public testing::ScanTerminal {
 protected:
  void SetUp() override {
    ScanTerminal::SetUp();
    MakeLaserTerminal();
    bin_ = kiv::process::ProgramFolder();
    work_ = root_ / "e2e";
    fs::create_directories(work_);
    fs::create_directories(KivFile("INI"));
    fs::create_directories(KivFile("HTOUT"));
  }

  void WriteIni(const std::string& name, const std::u16string& text) {
    std::ofstream(KivFile("INI/" + name), std::ios::binary) << "\xFF\xFE" << kiv::utf16le::ToBytes(text);
  }

  // A corpus file of one stream: the Code 128 symbol zint makes of the text, with its quiet zones.
  fs::path SymbolCorpus(const std::string& text) {
    const auto encoded = kiv::lzr::corpus::EncodeZint(kiv::lzr::corpus::Zint::kCode128, 0, text);
    EXPECT_TRUE(encoded.has_value());
    kiv::lzr::corpus::Stream stream;
    stream.text = text;
    stream.widths.push_back(kQuietModules * kModuleCounts);
    for (std::uint32_t modules : encoded ? encoded->modules : std::vector<std::uint32_t>{})
      stream.widths.push_back(modules * kModuleCounts);
    stream.widths.push_back(kQuietModules * kModuleCounts);
    stream.start = 1;
    stream.end = static_cast<std::int32_t>(stream.widths.size()) - 2;
    kiv::lzr::corpus::CorpusFile file{"code128", "zint", "clean", "0", {stream}};
    EXPECT_TRUE(kiv::lzr::corpus::Write(work_, file));
    return work_ / kiv::lzr::corpus::FileName(file);
  }

  int RunMenu(const std::string& script) {
    const fs::path file = work_ / "script.txt";
    std::ofstream(file) << script;
    return testing::RunWaiting({(bin_ / "kivscreen").string(), "--menu", "--recording", "--timeout", "120", file.string()},
                               {"KIV_ROOT=" + root_.string(), "LD_LIBRARY_PATH=" + bin_.string(), "KIV_CLOCK=scaled:20",
                                "KIV_MSGBOX_LOG=" + (work_ / "boxes.log").string()});
  }

  fs::path bin_;
  fs::path work_;
};

TEST_F(MenuSheet, ACodeReadByTheLaserOpensThePageItsItemNames) {
  WriteIni("_MenuFrm.ini",
           u"[DIALOG]\r\nRECT=0,0,240,300\r\n[STATIC]\r\n01=1000,0,0,240,24,00,00,00,C,\r\n"
           u"[IMGBTN]\r\n01=2001,8,30,224,18,0,0,0,C,\r\n02=2002,8,50,224,18,0,0,0,C,\r\n03=1057,0,250,240,24,0,0,0,C,\r\n"
           u"[FOCUS]\r\n01=2001\r\n02=2002\r\nSTART=2001\r\n[MENU]\r\nMENUSHEET=1\r\n[DATASEND]\r\nEXE=send\r\n");
  WriteIni("_Menu.ini",
           u"[MAIN]\r\nTITLE=Main\r\n1=Orders,00,00,00,blank,\r\n2=Stock,00,00,00,menu,STOCK\r\n"
           u"[STOCK]\r\nTITLE=Stock\r\n1=Back,00,00,00,back,\r\n");
  WriteIni("_Msg.ini", u"[MESSAGE]\r\n0=Done\r\n10018=Send in the IO box\r\n10019=Send\r\n");
  // "0002": section 00 is the main page, key 2 its item that opens the page STOCK.
  const fs::path corpus = SymbolCorpus("0002");
  const fs::path journal = work_ / "journal.txt";
  kiv::hwjournal::Clear();
  ASSERT_EQ(RunMenu("wait 2000\n"
                    "expect text 1000 \"Main\"\n"
                    "laser \"" + corpus.string() + "\" 0\n"
                    "wait 20000\n"
                    "expect text 1000 \"Stock\"\n"
                    "journal \"" + journal.string() + "\"\n"),
            0)
      << Read(work_ / "boxes.log");
  // The menu started the scanner support (the laser's settings loaded) before its dialog, then
  // set the laser reader up for its window and opened it with the sheet's symbologies.
  const std::string calls = Read(journal);
  const std::size_t started = calls.find("LaserLib: LZRLoadConfigFile");
  const std::size_t setUp = calls.find("LaserLib: LZRSetScanningNotification 1 ");
  ASSERT_NE(started, std::string::npos) << calls;
  ASSERT_NE(setUp, std::string::npos) << calls;
  EXPECT_LT(started, setUp) << calls;
  EXPECT_NE(calls.find("LaserLib: LZRSetScanningCode 131071", setUp), std::string::npos) << calls;
  EXPECT_NE(calls.find("LaserLib: LZROpen", setUp), std::string::npos) << calls;
}

}  // namespace
}  // namespace kiv::app
