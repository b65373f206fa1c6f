// Scan definitions of the SCAN section and the text a read becomes: code masks, SPLIT pieces of
// every conversion, the kind a field's read has, and NFC settings taken from MIFARE/FELICA/TAG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_scan.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

class ScanDefinitions : public testing::TerminalTest {
 protected:
  // A SCAN section naming one definition for control 2001, with these key lines.
  void ReadDefinition(const std::u16string& keys) {
    WriteUtf16("INI/app.ini", u"[SCAN]\r\n01=2001,SCAN_2001\r\n[SCAN_2001]\r\n" + keys + u"\r\n");
    CKivIni ini;
    ASSERT_EQ(ini.Open(u"\\KIV\\INI\\app.ini"), 1);
    man_ = std::make_unique<CKivScanMan>();
    man_->ReadSpec(ini, u"SCAN");
    scan_ = man_->GetAt(2001);
    ASSERT_NE(scan_, nullptr);
  }
  std::unique_ptr<CKivScanMan> man_;
  CKivScan* scan_ = nullptr;
};

struct MaskCase {
  std::u16string keys;
  std::uint32_t codes1D;
  std::uint32_t codes2D;
};

TEST_F(ScanDefinitions, CodeNamesMakeTheMasks) {
  const MaskCase cases[] = {
      {u"MODE=code39,itf", 0x81, 0},
      {u"MODE=ALL,CODE39", 0x1FFFF, 0},
      {u"MODE=CODE39,ALL", 0x1FFFF, 0},
      {u"MODE=WPCA, wpc ,UNKNOWN,RSSEXPS", 0x1000C, 0},
      {u"2D=TLC39", 0x1, 0x204},
      {u"MODE=NW7\r\n2D=qr,DataMatrix,HANXIN", 0x2, 0x4C0},
      {u"2D=ALL", 0, 0xFFFFFFF},
      {u"MODE=\r\n2D=", 0, 0},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(testing::CaseText(c.keys));
    ReadDefinition(c.keys);
    EXPECT_EQ(scan_->codes1D, c.codes1D);
    EXPECT_EQ(scan_->codes2D, c.codes2D);
  }
}

// Every byte of the literal, zeros included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

struct PieceCase {
  std::u16string split;  // the SPLIT item for id 3
  std::string read;
  std::u16string text;
};

TEST_F(ScanDefinitions, SplitPiecesConvertByType) {
  const std::string doubleBytes = Bytes("\x00\x00\x00\x00\x00\x00\x04\x40");  // 2.5
  const PieceCase cases[] = {
      {u"3=2-4-char", Bytes("ABCDEF"), u"BCD"},
      {u"3=1-6-CHAR", Bytes("\x82\xA0\x82\xA2XY"), u"\u3042\u3044XY"},  // code page 932
      {u"3=1-4-wchar", Bytes("A\0\x42\x30"), u"A\u3042"},
      {u"3=1-3-byte", Bytes("\x01\x02\xFF"), u"12255"},
      {u"3=1-3-byte-%03d", Bytes("\x01\x02\xFF"), u"001002255"},
      {u"3=5-8-word", Bytes("ABCD\x34\x12"), u"4660"},  // to beyond the read: bytes 5 and 6
      {u"3=1-4-dword", Bytes("\x01\x00\x00\x80"), u"2147483649"},
      {u"3=1-2-short", Bytes("\xFE\xFF"), u"-2"},
      {u"3=1-4-long", Bytes("\xFF\xFF\xFF\xFF"), u"-1"},
      {u"3=1-8-double", doubleBytes, u"2.500000"},
      {u"3=1-8-double-%.1f", doubleBytes, u"2.5"},
      {u"3=1-4-dump", Bytes("\x01\xAB"), u"01AB"},
      {u"3=1-2-word-%08X", Bytes("\xFF\x00"), u"000000FF"},
      {u"3=1-2-word-%0000008X", Bytes("\xFF\x00"), u"255"},  // longer than 6 characters: the default
      {u"3=1-2-word-%s", Bytes("\xFF\x00"), u"255"},          // a conversion that does not suit
      {u"3=1-2-word-%n", Bytes("\xFF\x00"), u"255"},
      {u"3=1-2-word-%d%d", Bytes("\xFF\x00"), u"255"},
      {u"3=1-8-double-%d", doubleBytes, u"2.500000"},
      {u"3=7-9-char", Bytes("ABCDEF"), u""},  // from beyond the read
      {u"3=0-2-char", Bytes("ABCDEF"), u""},
      {u"3=4-2-char", Bytes("ABCDEF"), u""},
      {u"3=1-8-char", Bytes("A\r\nB C\n"), u"A  B C"},  // CR and LF become blanks, the ends are trimmed
      {u"3=1-2-nonsense", Bytes("AB"), u"AB"},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(testing::CaseText(c.split));
    ReadDefinition(u"SPLIT=" + c.split);
    ASSERT_NE(scan_->split, nullptr);
    ASSERT_EQ(scan_->split->count(3), 1u);
    PresentScan(c.read, scan_source::kLaser);
    ASSERT_EQ(man_->OnScan(1, scan_source::kLaser), 1);
    std::u16string text;
    man_->GetSplitText(text, scan_->split->at(3));
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(ScanDefinitions, SplitItemsByIdAndTheWholeRead) {
  ReadDefinition(u"SPLIT=3=1-2-char,4=3-4-char,3=5-6-char\r\nRETURN=1");
  ASSERT_EQ(scan_->split->size(), 2u);
  PresentScan("AB\r\nEF", scan_source::kImager);
  ASSERT_EQ(man_->OnScan(0, scan_source::kImager), 1);
  std::u16string text;
  man_->GetSplitText(text, scan_->split->at(3));
  EXPECT_EQ(text, u"EF") << "a later item with the same id replaces the earlier";
  man_->GetConvText(text, 0);
  EXPECT_EQ(text, u"AB  EF");
  std::uint16_t target = 9;
  EXPECT_EQ(man_->GetType(2001, target), 1u);
  EXPECT_EQ(man_->GetType(2002, target), 0u);
  EXPECT_EQ(target, 0u) << "a field without a definition has no target";
  EXPECT_EQ(man_->Open(2002), 0u);
}

TEST_F(ScanDefinitions, EntryScanAndItsTarget) {
  ReadDefinition(u"ENTRYSCAN=1\r\nENTRYSCANID=2005");
  std::uint16_t target = 0;
  EXPECT_EQ(man_->GetType(2001, target), 2u);
  EXPECT_EQ(target, 2005u);
  EXPECT_EQ(scan_->split, nullptr);
  EXPECT_EQ(scan_->nfc, nullptr);
}

TEST_F(ScanDefinitions, TagSettingsArePlainAndProtectedOnesNeedThePassPhrase) {
  // No pass phrase setting on this machine: MIFARE and FELICA are not taken, TAG is.
  ReadDefinition(u"MIFARE=1qra8NMZcZMg=\r\nFELICA=1qra8NMZcZMg=\r\nTAG=0-3,8");
  ASSERT_NE(scan_->nfc, nullptr);
  EXPECT_EQ(scan_->nfc->cardTypes, 0x10u);
  EXPECT_EQ(scan_->nfc->tagBlocks, (std::vector<NfcBlockRange>{{0, 3}, {8, 8}}));
}

}  // namespace
}  // namespace kiv::app
