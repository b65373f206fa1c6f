#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gene_test_support.h"
#include "kivgene/control_man.h"
#include "kivgene/data_sheet_entry.h"
#include "kivgene/run_state.h"

namespace kiv::gene {
namespace {

using testing::Column;
using testing::MakeSheet;

// Sheets "Orders" (given a menu row, sizes 10 and 20), "#Sales" and "Stock"; the switch is on
// and AppSheet.ini adds no extra field size.
class DataSheetEntry : public testing::GeneTest {
 protected:
  void SetUp() override {
    GeneTest::SetUp();
    auto orders = MakeSheet(u"Orders", {Column{{u"Code", u"1"}}, Column{{u"Qty", u"1"}}}, 1);
    orders->widths = {0, 10, 20};
    orders->menuRowMade = 1;
    CurrentRun().sheets.Append(std::move(orders));
    CurrentRun().sheets.Append(MakeSheet(u"#Sales", {Column{{u"Code", u"1"}}}, 2));
    CurrentRun().sheets.Append(MakeSheet(u"Stock", {Column{{u"Code", u"1"}}}, 3));
    CurrentRun().extraFieldSwitch = 1;
  }
};

TEST_F(DataSheetEntry, ValueByTheModelsFlags) {
  struct Case {
    const char* what;
    const char16_t* application;
    int dataSheet;
    int mark;
    int log;
    const char16_t* outputSheet;
    const char16_t* outputMode;
    int recordsEntries;
    std::optional<std::u16string> expected;
  };
  const Case cases[] = {
      {"marked data sheet", u"Sales", 1, 1, 0, u"", u"", 1, u"#Sales,Sales,1,"},
      {"full-width mark", u"Sales", 1, 2, 0, u"", u"", 1, u"\uFF03Sales,Sales,1,"},
      {"data_sheet attribute", u"Orders", 1, 0, 0, u"", u"", 1, u"Orders,Orders,1,10:20:"},
      {"INI output in any case", u"Sales", 1, 1, 0, u"", u"Ini", 1, std::nullopt},
      {"look-up screen", u"Sales", 1, 1, 0, u"", u"", 0, std::nullopt},
      {"log into the output sheet", u"Orders", 0, 0, 1, u"Sales", u"", 1, u"#Sales,Sales_LOG,1,10:20:"},
      {"log into its own sheet", u"Orders", 0, 0, 1, u"", u"", 1, u"Orders,Orders_LOG,1,10:20:"},
      {"screen with a menu row", u"Orders", 0, 0, 0, u"", u"", 1, u"Orders,Orders,1,10:20:"},
      {"screen without a menu row", u"Stock", 0, 0, 0, u"", u"", 1, std::nullopt},
      {"output into another sheet", u"Orders", 0, 0, 0, u"Sales", u"", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    CKivGeneMan model;
    model.applicationName = c.application;
    model.dataSheetFlag = c.dataSheet;
    model.sheetMark = c.mark;
    model.outputLogFlag = c.log;
    model.outputSheet = c.outputSheet;
    model.outputMode = c.outputMode;
    model.recordsEntriesFlag = c.recordsEntries;
    EXPECT_EQ(KivGene_DataSheetEntry(model), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace kiv::gene
