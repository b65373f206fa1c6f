#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gene_test_support.h"
#include "kivgene/exit_codes.h"
#include "kivgene/name_check.h"
#include "kivgene/run_state.h"

namespace kiv::gene {
namespace {

using testing::Column;
using testing::MakeSheet;

TEST(NameCharacters, ControlsSpaceAndAsciiPunctuationButUnderscore) {
  std::u16string forbidden;
  for (char16_t c = 0; c < 0x80; ++c) {
    if (IsForbiddenNameChar(c)) forbidden += c;
  }
  std::u16string controls;
  for (char16_t c = 0; c < 0x20; ++c) controls += c;
  EXPECT_EQ(forbidden, controls + u" !\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~\x7F");
  EXPECT_FALSE(IsForbiddenNameChar(u'_'));
  EXPECT_FALSE(IsForbiddenNameChar(u'\uFF0D'));  // full-width minus
  EXPECT_FALSE(IsForbiddenNameChar(u'\u3000'));  // ideographic space
  EXPECT_FALSE(HasForbiddenNameChar(u"Orders_1"));
  EXPECT_TRUE(HasForbiddenNameChar(u"Orders-1"));
}

class NameCheck : public testing::GeneTest {
 protected:
  void AddSheet(std::u16string name, const std::vector<Column>& columns) {
    CurrentRun().sheets.Append(MakeSheet(std::move(name), columns, static_cast<std::int32_t>(CurrentRun().sheets.size() + 1)));
  }
  void AddMaster(std::u16string name, const std::vector<Column>& columns) {
    CurrentRun().masterSheets.Append(
        MakeSheet(std::move(name), columns, static_cast<std::int32_t>(CurrentRun().masterSheets.size() + 1)));
  }
};

TEST_F(NameCheck, SheetAndFieldNames) {
  struct Case {
    const char* what;
    std::u16string sheet;
    std::vector<std::u16string> fields;
    int expected;
  };
  const Case cases[] = {
      {"plain names", u"Orders_1", {u"Qty_1", u"\u54C1\u540D"}, kOk},
      {"minus in a sheet name", u"Orders-1", {u"Qty"}, kBadSheetName},
      {"blank in a field name", u"Orders", {u"Code", u"Qty 1"}, kBadFieldName},
      {"sheet fails before its fields", u"Orders 1", {u"Qty 1"}, kBadSheetName},
      {"the mark is not part of the name", u"#Sales", {u"Code"}, kOk},
      {"full-width mark too", u"\uFF03Sales", {u"Code"}, kOk},
      {"a second # is", u"##Sales", {u"Code"}, kBadSheetName},
      {"submenu marker may hold punctuation", u"<Menu (1)", {u"Qty 1"}, kOk},
      {"but no comma", u"<Menu,1", {}, kBadSheetName},
      {"submenu end with comma", u"a,b>", {}, kBadSheetName},
      {"program items are not checked", u"Run it!", {u"tool.exe"}, kOk},
      // A TAB would split the data server's TAB-separated requests.
      {"TAB in a field name", u"Orders", {u"Co\tde"}, kBadFieldName},
      {"DEL in a field name", u"Orders", {u"Code\x7F"}, kBadFieldName},
      {"TAB in a sheet name", u"Ord\ters", {u"Code"}, kBadSheetName},
      {"TAB in a submenu marker", u"<Menu\t1", {}, kBadSheetName},
      {"TAB in a program item", u"Run\tit", {u"tool.exe"}, kBadSheetName},
      {"a mark alone names an empty table", u"#", {u"Code"}, kBadSheetName},
      {"two fields named alike", u"Orders", {u"Code", u"Qty", u"CODE"}, kBadFieldName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRunState();
    std::vector<Column> columns;
    for (const std::u16string& field : c.fields) columns.push_back({{field}});
    CurrentRun().sheets.Append(MakeSheet(c.sheet, columns));
    EXPECT_EQ(KivGene_CheckSheetAndFieldName(), c.expected);
  }
}

TEST_F(NameCheck, FieldNamesBeyondTheFieldCount) {
  // Columns the SQL field lists take (an unbroken run of names) are checked even past FLDCNT;
  // a name after a gap reaches no file.
  AddSheet(u"Orders", {Column{{u"Code", u"1"}}, Column{{u"Qty 1", u"1"}}});
  CurrentRun().sheets[0].fieldCount = 1;
  EXPECT_EQ(KivGene_CheckSheetAndFieldName(), kBadFieldName);

  ResetRunState();
  AddSheet(u"Orders", {Column{{u"Code", u"1"}}, Column{{u"", u"1"}}, Column{{u"Qty 1", u"1"}}});
  CurrentRun().sheets[0].fieldCount = 1;
  EXPECT_EQ(KivGene_CheckSheetAndFieldName(), kOk);
}

TEST_F(NameCheck, MasterSheetsAndTheirFields) {
  AddSheet(u"Orders", {Column{{u"Code", u"1"}}});
  AddMaster(u"Items", {Column{{u"Code", u"1"}}, Column{{u"Name", u"x"}}});
  EXPECT_EQ(KivGene_CheckSheetAndFieldName(), kOk);
  AddMaster(u"Item list", {Column{{u"Code", u"1"}}});
  EXPECT_EQ(KivGene_CheckSheetAndFieldName(), kBadSheetName);

  ResetRunState();
  AddSheet(u"Orders", {Column{{u"Code", u"1"}}});
  AddMaster(u"#Items", {Column{{u"Code", u"1"}}, Column{{u"Unit/Price", u"1"}}});
  EXPECT_EQ(KivGene_CheckSheetAndFieldName(), kBadFieldName);
}

TEST_F(NameCheck, MasterSheetsNamingOneFileOrTable) {
  for (const char16_t* second : {u"ITEMS", u"#Items", u"\uFF03items"}) {
    ResetRunState();
    AddSheet(u"Orders", {Column{{u"Code", u"1"}}});
    AddMaster(u"Items", {Column{{u"Code", u"1"}}});
    AddMaster(second, {Column{{u"Code", u"1"}}});
    EXPECT_EQ(KivGene_CheckSheetAndFieldName(), kBadSheetName) << testing::U8(second);
  }
  ResetRunState();
  AddMaster(u"#", {Column{{u"Code", u"1"}}});
  EXPECT_EQ(KivGene_CheckSheetAndFieldName(), kBadSheetName);
}

// The type's extra record field follows the sheet's own fields in every table and statement.
TEST_F(NameCheck, FieldNamedAsTheExtraFieldOfAType) {
  WriteAppSheet(u"[ADD_FIELD]\nNAME=Stamp,Term\nSIZE=8,3\n");
  CurrentRun().terminalTypes = {u"9"};
  AddSheet(u"Orders", {Column{{u"Code", u"1"}}, Column{{u"term", u"1"}}});
  EXPECT_EQ(KivGene_CheckSheetAndFieldName(), kBadFieldName);
  CurrentRun().sheets[0].columns[2][1] = u"Terms";
  EXPECT_EQ(KivGene_CheckSheetAndFieldName(), kOk);
  CurrentRun().terminalTypes = {u"10"};  // no AppSheet.ini, no extra field
  CurrentRun().sheets[0].columns[2][1] = u"Stamp";
  EXPECT_EQ(KivGene_CheckSheetAndFieldName(), kOk);
  EXPECT_EQ(CurrentRun().currentType, u"9") << "the check leaves the current type as it found it";
}

TEST_F(NameCheck, NamesCarriedByTokens) {
  struct Case {
    const char* what;
    std::vector<std::u16string> tokens;
    int expected;
  };
  const Case cases[] = {
      {"plain token names", {u"select=Items,Code=Code", u"lookup_col=Name", u"output_col=Amount"}, kOk},
      {"select name into SQL", {u"select=Items];DROP TABLE x;--,Code=Code"}, kBadSheetName},
      {"select name with a blank", {u"SELECT=My Items"}, kBadSheetName},
      {"select items are only compared", {u"select=Items,Code=Unit Price"}, kOk},
      {"lookup column", {u"lookup_col=Unit Price"}, kBadFieldName},
      {"output column", {u"output_col=a,b"}, kBadFieldName},
      {"output column with brackets", {u"output_col=[SYS]PRINTER"}, kBadFieldName},
      {"INI output: section and key", {u"output_col=[SYS]PRINTER", u"output_mode=ini"}, kOk},
      {"INI output: no comma", {u"output_mode=INI", u"output_col=[SYS]A,B"}, kBadFieldName},
      {"near misses are no tokens", {u"lookup_colx=a b", u"select =a b"}, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRunState();
    std::vector<std::u16string> cells{u"Code", u"1", u""};
    cells.insert(cells.end(), c.tokens.begin(), c.tokens.end());
    CurrentRun().sheets.Append(MakeSheet(u"Orders", {Column{cells}}));
    EXPECT_EQ(KivGene_CheckSheetAndFieldName(), c.expected);
  }
}

TEST_F(NameCheck, FirstFailureInSheetOrder) {
  AddSheet(u"Good", {Column{{u"Code", u"1"}}});
  AddSheet(u"Bad", {Column{{u"Qty 1", u"1"}}});
  AddSheet(u"Bad-2", {Column{{u"Code", u"1"}}});
  EXPECT_EQ(KivGene_CheckSheetAndFieldName(), kBadFieldName);
}

}  // namespace
}  // namespace kiv::gene
