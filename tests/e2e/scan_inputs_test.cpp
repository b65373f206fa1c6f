// Scan inputs end to end: a design whose fields take a Code 128 bar code, a QR code with pieces,
// an EAN-13 bar code and a MIFARE card (its setting protected by openssl's own encryptor) goes
// through the generator on a PC machine; the generated application runs in the headless screen
// driver on a laser terminal and on an imager terminal, whose reads take the road of a real
// terminal (reader libraries, driver or engine, NFC libraries) into the fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "generated_app.h"
#include "kivdb_fixture.h"
#include "laser_terminal.h"
#include "pictures.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "scan_terminal.h"
#include "termsys/device.h"

namespace kiv::app {
namespace {

using Lines = std::vector<std::string>;
constexpr char kPassPhrase[] = "Receiving dock pass phrase";
// The card field's protected settings in clear: the MIFARE key and the FeliCa services.
constexpr char kMifareClear[] = "4-5;A0A1A2A3A4A5";
constexpr char kFelicaClear[] = "5A0F,7B0B;0-1,0-2;93FC";

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Lines LinesOf(const std::filesystem::path& file) {
  Lines lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Where the lines beginning with each prefix stand in the log, each found after the one before
// (the message log and the stand-ins' calls share one order); a prefix not found fails.
std::vector<std::size_t> InOrder(const Lines& log, const Lines& prefixes) {
  std::vector<std::size_t> at;
  std::size_t from = 0;
  for (const std::string& prefix : prefixes) {
    const auto found =
        std::find_if(log.begin() + static_cast<long>(from), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    if (found == log.end()) {
      ADD_FAILURE() << "no line \"" << prefix << "\" after line " << from << " of the log";
      break;
    }
    at.push_back(static_cast<std::size_t>(found - log.begin()));
    from = at.back() + 1;
  }
  return at;
}

// Nothing of a read between the two positions of the log: no notification and no beep.
void ExpectNoReadBetween(const Lines& log, std::size_t from, std::size_t to, const char* why) {
  for (const std::string prefix : {"Screen: 0x930", "TermSys: SysPlayBuzzer"}) {
    EXPECT_TRUE(std::none_of(log.begin() + static_cast<long>(from), log.begin() + static_cast<long>(to),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }))
        << why << ": " << prefix;
  }
}

// Every form a secret can take in a file the run writes: the text in UTF-8 and in UTF-16LE.
std::vector<std::string> FormsOf(const std::string& secret) {
  std::string wide;
  for (char c : secret) wide += {c, '\0'};
  return {secret, wide};
}

// No file under `root` holds any of the secrets, apart from the files that hold them by right
// (the pass phrase setting, the script handing the card its key).
void ExpectNoSecretIn(const std::filesystem::path& root, const Lines& secrets, const std::vector<std::filesystem::path>& holders) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || std::find(holders.begin(), holders.end(), entry.path()) != holders.end()) continue;
    const std::string content = Read(entry.path());
    for (const std::string& secret : secrets)
      for (const std::string& form : FormsOf(secret))
        EXPECT_EQ(content.find(form), std::string::npos) << "\"" << secret << "\" in " << entry.path();
  }
}

class ScanInputs : public testing::ScanTerminal {
 protected:
  void SetUp() override {
    ScanTerminal::SetUp();
    const char* source = std::getenv("KIV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    source_ = source;
    bin_ = kiv::process::ProgramFolder();
    work_ = root_ / "e2e";
    std::filesystem::remove_all(work_);
    std::filesystem::create_directories(work_);
    Generate();
  }

  // The design through KivGene on a PC machine of its own; its application INI set goes to the
  // terminal's \KIV\INI.
  void Generate() {
    const std::u16string card = testing::OpensslProtected(kMifareClear, kPassPhrase);
    const std::u16string felica = testing::OpensslProtected(kFelicaClear, kPassPhrase);
    const std::u16string design =
        u"[DIR]\r\nAPPINI=Dock\r\nUSERDATA=C:\\Data\r\nSYSTEM=C:\\Kiv\r\n[FILE]\r\nDBBOOK=C:\\Data\\Dock.xlsx\r\n"
        u"[MODE]\r\nOUTPUT=\r\n[SHEET1]\r\nSHEETNAME=Receive\r\nFLDCNT=7\r\n"
        u"A=Code,ABC-1,,scan=CODE128,check_empty=no\r\n"
        u"B=Item,ABC-1,,scan_2d=QR,\"split=Item=1-5,Lot=7-12\",check_empty=no\r\n"
        u"C=Lot,ABC-1,,check_empty=no\r\n"
        u"D=Ean,ABC-1,,scan=WPC,check_empty=no\r\n"
        u"E=Card,ABC-1,,scan_mifare=" + card + u",scan_felica=" + felica + u",\"split=Card=1-8,Owner=17-23\",scan_return=no,check_empty=no\r\n"
        u"F=Owner,ABC-1,,check_empty=no\r\n"
        u"G=Note,ABC-1,,check_empty=no\r\n"
        u"COLMAXLEN=30,10,10,13,10,10,10\r\nCOLMAXLENA=30,10,10,13,10,10,10\r\n";
    const std::filesystem::path staged = testing::GenerateAndInstall(work_ / "pc", "Dock", design, KivFile("INI"));
    ASSERT_FALSE(staged.empty());
    std::filesystem::create_directories(KivFile("BMP"));
    for (const auto& entry : std::filesystem::directory_iterator(source_ / "examples/system/GENEMAN/9/en/BMP"))
      std::filesystem::copy_file(entry.path(), KivFile("BMP") / entry.path().filename());
    const std::string ini = kiv::text::Utf16ToUtf8(kiv::utf16le::FromBytes(Read(staged / "Receive.ini").substr(2)));
    EXPECT_NE(ini.find("MODE=CODE128"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MIFARE=" + kiv::text::Utf16ToUtf8(card)), std::string::npos) << "the setting stays protected";
    EXPECT_NE(ini.find("FELICA=" + kiv::text::Utf16ToUtf8(felica)), std::string::npos) << "the setting stays protected";
  }

  // Runs the application in kivscreen on this machine from the script; its exit code.
  int RunScreen(const std::string& script) {
    const std::filesystem::path file = work_ / "script.txt";
    std::ofstream(file) << script;
    return testing::RunWaiting({(bin_ / "kivscreen").string(), "--recording", "--timeout", "120", "Receive.ini", file.string()},
                      {"KIV_ROOT=" + root_.string(), "LD_LIBRARY_PATH=" + bin_.string(), "KIV_CLOCK=scaled:20"});
  }

  std::filesystem::path source_;
  std::filesystem::path bin_;
  std::filesystem::path work_;
};

TEST_F(ScanInputs, OnALaserTerminalACode128AndAMifareCardLandInTheirFields) {
  MakeLaserTerminal();
  SetPassPhrase(kPassPhrase);
  const auto symbol = kiv::lzr::testing::FromCorpus("code128_zint_clean_0.txt", 0);
  const std::string corpus = std::string(KIV_DECODER_CORPUS) + "/code128_zint_clean_0.txt";
  const std::filesystem::path journal = work_ / "journal.txt";
  const std::string script =
      "messages\n"  // the message log joins the stand-ins' journal
      "expect focus 2001\n"
      "laser \"" + corpus + "\" 0\n"
      "wait 20000\n"
      "value 2001 \"" + symbol.text + "\"\n"
      "expect focus 2002\n"
      "key Enter\nkey Enter\nkey Enter\n"
      "expect focus 2005\n"
      "wait 20000\n"
      "card mifare 04A1B2C3 4=CARD0001 5=OWNER-7 key7=A0A1A2A3A4A5\n"
      "wait 20000\n"
      "value 2005 \"CARD0001\"\n"
      "value 2006 \"OWNER-7\"\n"
      "expect focus 2005\n"
      "card away\n"
      "wait 20000\n"
      "journal \"" + journal.string() + "\"\n";
  kiv::termsys::ClearJournal();
  ASSERT_EQ(RunScreen(script), 0);

  // The card: polled, read once (authenticated for its sector), the beep, and polling again
  // after the screen took the read.
  Lines nfc;
  for (const std::string& line : LinesOf(journal))
    if (line.rfind("Nfc", 0) == 0 && line.find("NFCSetAutoRadioOff") == std::string::npos) nfc.push_back(line);
  const auto at = [&](const std::string& call) {
    return std::find_if(nfc.begin(), nfc.end(), [&](const std::string& l) { return l.find(call) != std::string::npos; }) - nfc.begin();
  };
  ASSERT_LT(at("NFCMifareRead 5"), static_cast<long>(nfc.size())) << "the card was read";
  EXPECT_LT(at("NFCOpen"), at("NFCPollingCard"));
  EXPECT_LT(at("NFCPollingCard"), at("NFCMifareGetCardResponse"));
  EXPECT_LT(at("NFCMifareAuthentication 1 ****** 7"), at("NFCMifareRead 4"));
  EXPECT_EQ(std::count_if(nfc.begin(), nfc.end(), [](const std::string& l) { return l.find("NFCMifareRead") != std::string::npos; }), 2)
      << "the card held in the field is read once";
  const auto read = nfc.begin() + at("NFCMifareRead 5");
  EXPECT_NE(std::find_if(read, nfc.end(), [](const std::string& l) { return l.find("NFCPollingCard") != std::string::npos; }),
            nfc.end())
      << "polling goes on after the screen took the read:\n" << Read(journal);
  // No secret in any log or file the run leaves: neither the pass phrase nor the decrypted
  // settings (the MIFARE key in text or in bytes, the FeliCa services) in the journal, the
  // message log lines or any other file.
  ASSERT_TRUE(std::filesystem::exists(journal));
  const Lines lines = LinesOf(journal);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("NfcKit: NFCPollingCard 13 ", 0) == 0; }),
            lines.end())
      << "both settings decrypted: the field polls for MIFARE (1) and FeliCa (0xC) cards";
  ExpectNoSecretIn(root_, {kPassPhrase, kMifareClear, "A0A1A2A3A4A5", kFelicaClear, "\xA0\xA1\xA2\xA3\xA4\xA5"},
                   {root_ / "protect.ini", work_ / "script.txt"});
  const auto buzz = kiv::termsys::Journal();
  EXPECT_EQ(std::count(buzz.begin(), buzz.end(), kiv::termsys::JournalEntry{"SysPlayBuzzer", {3, 0, 0}}), 1);

  // The order of the road, messages and calls in one log. The Code 128: the reader opened with
  // the field's code, the trigger held over the symbol, the driver's good-read beep, the
  // notification (source 0), the read taken, the field filled, the reader closed and the focus
  // on. The card: polled while none is in the field (no notification), then read, the beep, the
  // notification (source 3), both pieces filled, and polling again.
  const Lines log = LinesOf(journal);
  const std::vector<std::size_t> order = InOrder(
      log, {"LaserLib: LZRSetScanningCode 512", "LaserLib: LZROpen 0 0", "LzrHw: Play 6 sweeps trigger 135",
            "TermSys: SLD_IOControl 4097 ",
            "Screen: 0x930 0 1 0", "LaserLib: LZRGets ", "Screen: WM_SETTEXT 2001 0 \"" + symbol.text + "\"",
            "LaserLib: LZRClose", "Screen: WM_SETFOCUS 2002 ",
            "Screen: WM_SETFOCUS 2005 ", "NfcKit: NFCPollingCard", "NfcKit: NFCPollingCard",
            "NfcMifareKit: NFCMifareAuthentication 1 ****** 7", "NfcMifareKit: NFCMifareRead 4",
            "NfcMifareKit: NFCMifareRead 5", "TermSys: SysPlayBuzzer 3 0 0", "Screen: 0x930 0 0 3",
            "Screen: WM_SETTEXT 2005 0 \"CARD0001\"", "Screen: WM_SETTEXT 2006 0 \"OWNER-7\"", "NfcKit: NFCPollingCard"});
  ASSERT_EQ(order.size(), 20u) << Read(journal);
  ExpectNoReadBetween(log, order[9], order[12], "no card in the field");
  EXPECT_EQ(std::count(log.begin(), log.end(), "Screen: 0x930 0 1 0"), 1)
      << "one notification for the symbol: none after the trigger is released";

  // The laser: set up for the screen, opened with the field's code, read.
  const Lines laser = LinesOf(journal);
  EXPECT_NE(std::find(laser.begin(), laser.end(), "LaserLib: LZRSetScanningCode 512"), laser.end());
  EXPECT_NE(std::find(laser.begin(), laser.end(), "LaserLib: LZROpen 0 0"), laser.end());
}

TEST_F(ScanInputs, OnAnImagerTerminalAQrCodeInPiecesAndAnEan13LandInTheirFields) {
  MakeImagerTerminal();
  const auto qr = kiv::lzr::testing::BarcodePicture(kiv::lzr::testing::Picture::QrCode, "ITEM7;LOT-99", work_);
  const auto qrPath = work_ / "qr.png";
  std::filesystem::rename(qr, qrPath);
  const auto ean = kiv::lzr::testing::BarcodePicture(kiv::lzr::testing::Picture::Ean13, "490123456789", work_);
  ASSERT_EQ(kiv::lzr::testing::ZbarimgRead(ean), "4901234567894");
  const std::filesystem::path blank = work_ / "blank.png";
  std::ofstream(blank, std::ios::binary) << "";  // the imager sees nothing it can read
  const std::filesystem::path journal = work_ / "journal.txt";
  const std::string script =
      "messages\n"
      "expect focus 2001\n"
      "key Enter\n"
      "expect focus 2002\n"
      "imager \"" + blank.string() + "\"\n"
      "release\n"
      "value 2002 \"\"\n"
      "expect focus 2002\n"
      "imager \"" + qrPath.string() + "\"\n"
      "release\n"
      "value 2002 \"ITEM7\"\n"
      "value 2003 \"LOT-99\"\n"
      "expect focus 2004\n"
      "imager \"" + ean.string() + "\"\n"
      "release\n"
      "value 2004 \"4901234567894\"\n"
      "expect focus 2005\n"
      "journal \"" + journal.string() + "\"\n";
  kiv::termsys::ClearJournal();
  ASSERT_EQ(RunScreen(script), 0);
  Lines engine;
  for (const std::string& line : LinesOf(journal))
    if (line.rfind("ScanCoreA: ", 0) == 0) engine.push_back(line.substr(11));
  const auto sets = std::count_if(engine.begin(), engine.end(), [](const std::string& l) { return l == "IMGSetQR 1 0 0"; });
  EXPECT_EQ(sets, 1) << "the QR field switched QR on once";
  EXPECT_EQ(std::count_if(engine.begin(), engine.end(), [](const std::string& l) { return l.rfind("IMGWaitForDecodeRaw 5000", 0) == 0; }), 3)
      << "the blank view's wait, then the two reads";
  const auto buzz = kiv::termsys::Journal();
  EXPECT_EQ(std::count(buzz.begin(), buzz.end(), kiv::termsys::JournalEntry{"SysPlayBuzzer", {3, 0, 0}}), 2)
      << "one beep per decode, none for the blank view";

  // The order of the road, messages and calls in one log: the trigger (the hot key), the decode,
  // and for a read the beep, the notification (source 2), the fields filled (both pieces of the
  // QR) and the focus on along the order; the blank view's decode ends without any of these.
  const Lines log = LinesOf(journal);
  const std::vector<std::size_t> order = InOrder(
      log, {"Screen: WM_SETFOCUS 2002 ", "Screen: WM_HOTKEY 0 ", "ScanCoreA: IMGWaitForDecodeRaw 5000",
            "Screen: WM_HOTKEY 0 ", "ScanCoreA: IMGWaitForDecodeRaw 5000", "TermSys: SysPlayBuzzer 3 0 0",
            "Screen: 0x930 0 0 2", "Screen: WM_SETTEXT 2002 0 \"ITEM7\"", "Screen: WM_SETTEXT 2003 0 \"LOT-99\"",
            "Screen: WM_SETFOCUS 2003 ", "Screen: WM_SETFOCUS 2004 ",
            "Screen: WM_HOTKEY 0 ", "ScanCoreA: IMGWaitForDecodeRaw 5000", "TermSys: SysPlayBuzzer 3 0 0",
            "Screen: 0x930 0 0 2", "Screen: WM_SETTEXT 2004 0 \"4901234567894\"", "Screen: WM_SETFOCUS 2005 "});
  ASSERT_EQ(order.size(), 17u) << Read(journal);
  ExpectNoReadBetween(log, order[1], order[3], "a blank view");
  EXPECT_EQ(std::count(log.begin(), log.end(), "Screen: 0x930 0 0 2"), 2)
      << "one notification per read: none for the blank view or a released trigger";
}

}  // namespace
}  // namespace kiv::app
