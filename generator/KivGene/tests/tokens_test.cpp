#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gene_fuzz.h"
#include "gene_test_support.h"
#include "kivgene/control_man.h"
#include "kivgene/exit_codes.h"
#include "kivgene/run_state.h"
#include "kivgene/tokens.h"

namespace kiv::gene {
namespace {

using testing::Column;
using testing::MakeSheet;

// The run state's sheet lists as the token checks see them.
void UseSheets(std::initializer_list<std::u16string> sheets, std::initializer_list<std::u16string> masters) {
  ResetRunState();
  int n = 0;
  for (const std::u16string& name : sheets) CurrentRun().sheets.Append(MakeSheet(name, {Column{{u"Code", u"1"}}}, ++n));
  n = 0;
  for (const std::u16string& name : masters) {
    CurrentRun().masterSheets.Append(
        MakeSheet(name, {Column{{u"ItemCode", u"1"}}, Column{{u"ItemName", u"x"}}, Column{{u"Price", u"1"}}}, ++n));
  }
}

struct TokenResult {
  int code = 0;
  CKivGeneMan manager;
  CKivGene control;
};

// Reads the cells as tokens of column 1 of a sheet "Orders" (cell 1 "Code", cell 2 sample).
std::unique_ptr<TokenResult> ReadCells(const std::vector<std::u16string>& tokens, std::u16string sample = u"ABC") {
  std::vector<std::u16string> cells{u"Code", std::move(sample), u""};
  cells.insert(cells.end(), tokens.begin(), tokens.end());
  auto sheet = MakeSheet(u"Orders", {Column{cells}});
  auto result = std::make_unique<TokenResult>();
  result->control.fieldName = u"Code";
  result->control.sample = sheet->GetCellText(1, 2);
  result->code = ReadTokens(result->manager, *sheet, result->control, 1);
  return result;
}

using Probe = std::function<std::u16string(const TokenResult&)>;

std::u16string Num(int value) { return kiv::text::Utf8ToUtf16(std::to_string(value)); }

struct TokenCase {
  const char* what;
  std::vector<std::u16string> cells;
  Probe probe;
  std::u16string expected;
};

class TokenTable : public testing::GeneTest {};

TEST_F(TokenTable, EveryKeywordSetsItsMember) {
  UseSheets({u"Orders", u"#Sales", u"#Stock"}, {u"Items", u"#Mt"});
  const auto control = [](auto member) { return [member](const TokenResult& r) { return member(r.control); }; };
  const auto manager = [](auto member) { return [member](const TokenResult& r) { return member(r.manager); }; };
  const TokenCase cases[] = {
      // Checks.
      {"check_empty=no", {u"CHECK_EMPTY=NO"}, control([](auto& c) { return Num(c.emptyCheck); }), u"0"},
      {"empty check default", {}, control([](auto& c) { return Num(c.emptyCheck); }), u"1"},
      {"check_pair", {u"check_pair"}, control([](auto& c) { return Num(c.pairCheck); }), u"1"},
      {"check_pair=yes", {u"Check_Pair=Yes"}, control([](auto& c) { return Num(c.pairCheck); }), u"1"},
      {"check_pair=no is no keyword", {u"check_pair=no"}, control([](auto& c) { return Num(c.pairCheck); }), u"0"},
      {"check_pair=no as attribute", {u"check_pair=no"},
       control([](auto& c) { return CKivGeneMan::GetAttribute(c, u"check_pair"); }), u"no"},
      {">=", {u">=100"}, control([](auto& c) { return c.rangeFrom; }), u"100"},
      {"<=", {u"<= 9 "}, control([](auto& c) { return c.rangeTo; }), u" 9 "},
      {"len= joined, case ignored", {u"LEN=5", u"len=8"}, control([](auto& c) { return c.lengthList; }), u"5,8"},
      {"len_from=", {u"len_from=2"}, control([](auto& c) { return c.lengthFrom; }), u"2"},
      {"len_to=", {u"len_to=8"}, control([](auto& c) { return c.lengthTo; }), u"8"},
      {"dlen= joined", {u"dlen=1", u"dlen=2"}, control([](auto& c) { return c.decimalLengthList; }), u"1,2"},
      {"dlen_from=", {u"dlen_from=1"}, control([](auto& c) { return c.decimalLengthFrom; }), u"1"},
      {"dlen_to=", {u"dlen_to=3"}, control([](auto& c) { return c.decimalLengthTo; }), u"3"},
      {"check_char=", {u"check_char=0123456789-"}, control([](auto& c) { return c.characterSet; }), u"0123456789-"},
      {"data= joined", {u"data=A", u"Data=B"}, control([](auto& c) { return c.dataList; }), u"A,B"},
      {"check_left= joined", {u"check_left=49", u"check_left=45"}, control([](auto& c) { return c.leftList; }),
       u"49,45"},
      {"check_field=", {u"check_field=Qty"}, control([](auto& c) { return c.checkFieldName; }), u"Qty"},
      {"check_expdate=", {u"check_expdate=30"}, control([](auto& c) { return c.expiryDate; }), u"30"},
      {"check_result=", {u"check_result=Result"}, control([](auto& c) { return c.resultFieldName; }), u"Result"},
      // Scanning.
      {"scan then scan=1", {u"scan", u"scan=1"}, control([](auto& c) { return c.scanCodes; }), u"0,1"},
      {"scan=1 then scan", {u"scan=1", u"scan"}, control([](auto& c) { return c.scanCodes; }), u"0"},
      {"scan_2d=", {u"scan_2d=QR,DM"}, control([](auto& c) { return c.scanCodes2D; }), u"QR,DM"},
      {"split=", {u"split=Code=1-5"}, control([](auto& c) { return c.split; }), u"Code=1-5"},
      {"scan_felica=", {u"scan_felica=a"}, control([](auto& c) { return c.felicaSetting; }), u"a"},
      {"scan_mifare=", {u"scan_mifare=b"}, control([](auto& c) { return c.mifareSetting; }), u"b"},
      {"scan_tag=", {u"scan_tag=c"}, control([](auto& c) { return c.tagSetting; }), u"c"},
      {"scan_entry=", {u"scan_entry=Qty"}, control([](auto& c) { return c.scanEntryFieldName; }), u"Qty"},
      {"scan_return=no", {u"scan_return=no"}, control([](auto& c) { return Num(c.noScanReturnFlag); }), u"1"},
      // Focus, entry and screen.
      {"start", {u"START"}, control([](auto& c) { return Num(c.startFlag); }), u"1"},
      {"loop", {u"loop"}, control([](auto& c) { return Num(c.loopFlag); }), u"1"},
      {"last_entry=no", {u"last_entry=no"}, manager([](auto& m) { return Num(m.lastEntryFlag); }), u"0"},
      {"assist=no", {u"assist=no"}, control([](auto& c) { return Num(c.noAssistFlag); }), u"1"},
      {"format=no", {u"format=no"}, control([](auto& c) { return Num(c.noFormatFlag); }), u"1"},
      {"max_return", {u"max_return"}, control([](auto& c) { return Num(c.maxReturnFlag); }), u"1"},
      {"max_return=yes", {u"max_return=yes"}, control([](auto& c) { return Num(c.maxReturnFlag); }), u"1"},
      {"init=", {u"init=$DATE"}, control([](auto& c) { return Num(c.initialValueFlag) + c.initialValue; }), u"1$DATE"},
      {"init= empty", {u"init="}, control([](auto& c) { return Num(c.initialValueFlag) + c.initialValue; }), u"1"},
      {"init_loop=", {u"init_loop=x"}, control([](auto& c) { return Num(c.loopValueFlag) + c.loopValue; }), u"1x"},
      {"page", {u"page"}, control([](auto& c) { return Num(c.pageBreakFlag); }), u"1"},
      {"label_hide", {u"label_hide"}, control([](auto& c) { return Num(c.labelHiddenFlag); }), u"1"},
      {"label_hide=yes", {u"label_hide=yes"}, control([](auto& c) { return Num(c.labelHiddenFlag); }), u"1"},
      {"ctrl=", {u"ctrl=Clock"}, control([](auto& c) { return c.controlClass; }), u"Clock"},
      // Look-up and select.
      {"lookup= with its mark", {u"lookup=#Mt"}, control([](auto& c) { return c.lookupSheet; }), u"#Mt"},
      {"lookup_col= number", {u"lookup=Items", u"lookup_col=Price"},
       control([](auto& c) { return Num(c.lookupColumnNumber) + c.lookupColumn + Num(c.sampleLength); }),
       u"3Price3"},
      {"lookup_col= unknown column", {u"lookup=Items", u"lookup_col=Nope"},
       control([](auto& c) { return Num(c.lookupColumnNumber); }), u"0"},
      {"lookup_key", {u"lookup=Items", u"lookup_key"},
       control([](auto& c) { return Num(c.lookupKeyFlag) + Num(c.lookupColumnNumber) + c.lookupColumn; }),
       u"11ItemCode"},
      {"lookup_err=", {u"lookup_err=w"}, control([](auto& c) { return c.errorMode; }), u"w"},
      {"select=", {u"select=Prices,Code=Item,Name"},
       control([](auto& c) {
         std::u16string text = c.selectName;
         for (const auto& item : c.selectItems) text += u"|" + item;
         return text;
       }),
       u"Prices|Code=Item|Name"},
      {"select= empty items kept", {u"select=P,,x,"},
       control([](auto& c) { return Num(static_cast<int>(c.selectItems.size())); }), u"3"},
      {"select_err= shares the error mode", {u"lookup_err=w", u"select_err=q"},
       control([](auto& c) { return c.errorMode; }), u"q"},
      // Output and application-wide.
      {"output= loses its mark", {u"output=#Sales"}, manager([](auto& m) { return m.outputSheet; }), u"Sales"},
      {"output= first one kept", {u"output=#Sales", u"output=#Stock"}, manager([](auto& m) { return m.outputSheet; }),
       u"Sales"},
      {"output_mode=INI takes output= as typed", {u"output_mode=ini", u"output=x\\y.ini", u"output=last.ini"},
       manager([](auto& m) { return m.outputSheet + u"|" + m.outputMode; }), u"last.ini|INI"},
      {"output_mode= upper case", {u"output_mode=ins"}, manager([](auto& m) { return m.outputMode; }), u"INS"},
      {"output_col=", {u"output_col=Amount"}, control([](auto& c) { return c.outputColumn; }), u"Amount"},
      {"output_key", {u"output_key"}, control([](auto& c) { return Num(c.outputKeyFlag); }), u"1"},
      {"output_key=yes", {u"output_key=yes"}, control([](auto& c) { return Num(c.outputKeyFlag); }), u"1"},
      {"output_key=no has no effect", {u"output_key=no"}, control([](auto& c) { return Num(c.outputKeyFlag); }),
       u"0"},
      {"output_delete", {u"output_delete=yes"}, manager([](auto& m) { return Num(m.outputDeleteFlag); }), u"1"},
      {"output_log", {u"output_log"}, manager([](auto& m) { return Num(m.outputLogFlag); }), u"1"},
      {"data_sheet", {u"data_sheet=yes"}, manager([](auto& m) { return Num(m.dataSheetFlag); }), u"1"},
      {"prt=", {u"prt=label1"},
       manager([](auto& m) { return m.outputLibrary + u"|" + m.outputArgument + u"|" + m.outputButton; }),
       u"KivPrt.dll|label1|btn_prt.bmp"},
      {"output_dll= after prt=", {u"prt=a", u"output_dll=My.dll", u"output_arg=z", u"output_btn=b.bmp"},
       manager([](auto& m) { return m.outputLibrary + u"|" + m.outputArgument + u"|" + m.outputButton; }),
       u"My.dll|z|b.bmp"},
      // Extra attributes and counting.
      {"extra attribute with value", {u"exec.enter.app=prog.exe"},
       control([](auto& c) { return CKivGeneMan::GetAttribute(c, u"exec.enter.app"); }), u"prog.exe"},
      {"extra attribute keeps its key's case", {u"App_Type=lookup"},
       control([](auto& c) { return CKivGeneMan::GetAttribute(c, u"app_type") + u"|" +
                                    CKivGeneMan::GetAttribute(c, u"App_Type"); }),
       u"|lookup"},
      {"extra attribute without value", {u"comment"},
       control([](auto& c) { return Num(static_cast<int>(c.extraAttributes.count(u"comment"))) +
                                    CKivGeneMan::GetAttribute(c, u"comment"); }),
       u"1"},
      {"later extra attribute replaces", {u"k=1", u"k=2=3"},
       control([](auto& c) { return CKivGeneMan::GetAttribute(c, u"k"); }), u"2=3"},
      {"empty cells are not counted", {u"start", u"", u"loop"}, manager([](auto& m) { return Num(m.tokenCount); }),
       u"2"},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = ReadCells(c.cells);
    EXPECT_EQ(result->code, kOk);
    EXPECT_EQ(c.probe(*result), c.expected);
  }
}

TEST_F(TokenTable, UploadModeTokenSetsTheSheetsMode) {
  UseSheets({u"Orders"}, {});
  auto sheet = MakeSheet(u"Orders", {Column{{u"Code", u"1", u"", u"upload_mode=update"}}});
  CKivGeneMan manager;
  CKivGene control;
  EXPECT_EQ(ReadTokens(manager, *sheet, control, 1), kOk);
  EXPECT_EQ(sheet->uploadMode, u"update");
}

TEST_F(TokenTable, CellsOneToThreeAreNeverTokens) {
  UseSheets({u"Orders"}, {});
  auto sheet = MakeSheet(u"Orders", {Column{{u"start", u"start", u"start"}}});
  CKivGeneMan manager;
  CKivGene control;
  EXPECT_EQ(ReadTokens(manager, *sheet, control, 1), kOk);
  EXPECT_EQ(control.startFlag, 0);
  EXPECT_EQ(manager.tokenCount, 0);
}

TEST_F(TokenTable, UnknownSheetsAreRefused) {
  UseSheets({u"Orders", u"#Sales"}, {u"Items"});
  struct Case {
    const char* what;
    std::vector<std::u16string> cells;
    int code;
  };
  const Case cases[] = {
      {"lookup of no master sheet", {u"lookup=Nope"}, kLookupSheetUnknown},
      {"lookup names a sheet, not a master", {u"lookup=Orders"}, kLookupSheetUnknown},
      {"lookup compares with case", {u"lookup=items"}, kLookupSheetUnknown},
      {"output without the mark", {u"output=Sales"}, kOutputSheetUnknown},
      {"output of no sheet", {u"output=x"}, kOutputSheetUnknown},
      {"later output= still checked", {u"output=#Sales", u"output=x"}, kOutputSheetUnknown},
      {"output_mode=INI counts only for later output=", {u"output=x", u"output_mode=INI"}, kOutputSheetUnknown},
      {"INI output unchecked", {u"output_mode=Ini", u"output=x"}, kOk},
      {"first failure ends the column", {u"lookup=Nope", u"output=x"}, kLookupSheetUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadCells(c.cells)->code, c.code);
  }
}

TEST_F(TokenTable, TokenErrorOfALaterColumnFailsTheModel) {
  UseSheets({u"Orders"}, {u"Items"});
  auto sheet = MakeSheet(u"Orders", {Column{{u"Code", u"1", u"", u"lookup=Items"}},
                                     Column{{u"Qty", u"1", u"", u"lookup=Gone"}}, Column{{u"Name", u"x"}}});
  CKivGeneMan manager;
  EXPECT_EQ(manager.Create(*sheet), kLookupSheetUnknown);
  EXPECT_EQ(manager.controls.size(), 2u);  // built so far, freed with the manager
}

// Random columns of keywords, near misses and noise: a model is always built or refused with
// one of the two token errors, never anything else and never a crash.
TEST_F(TokenTable, RandomCellsGiveOnlyTokenResults) {
  std::mt19937 random(20240611);
  std::vector<std::uint8_t> bytes;
  for (int round = 0; round < 2000; ++round) {
    bytes.resize(random() % 400);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const std::int32_t result = fuzz::BuildModelFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(result == kOk || result == kLookupSheetUnknown || result == kOutputSheetUnknown)
        << "round " << round << " result " << result;
  }
  for (int round = 0; round < 2000; ++round) {
    const std::u16string text = fuzz::RandomDesignCells(random);
    const std::int32_t result = fuzz::BuildModelFromText(text);
    ASSERT_TRUE(result == kOk || result == kLookupSheetUnknown || result == kOutputSheetUnknown)
        << "round " << round << " result " << result << " cells " << testing::U8(text);
  }
}

}  // namespace
}  // namespace kiv::gene
