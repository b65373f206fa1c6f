#include <gtest/gtest.h>

#include "gene_test_support.h"
#include "kivgene/data_sheet_check.h"
#include "kivgene/exit_codes.h"
#include "kivgene/run_state.h"

namespace kiv::gene {
namespace {

class DataSheetCheck : public testing::GeneTest {};

TEST_F(DataSheetCheck, TableNamesCompareExactlyUpToTheFirstGap) {
  struct Case {
    const char* name;
    std::u16string entries;
    std::int32_t result;
  };
  const Case cases[] = {
      {"same table", u"01=#Sales,Sales,1,10:20:\n02=#Sales2,Sales,1,8:\n", kDataSheetTwice},
      {"first and last", u"01=A,T1,1,5:\n02=B,T2,1,5:\n03=C,T1,1,5:\n", kDataSheetTwice},
      {"letter case differs", u"01=A,Sales,1,5:\n02=B,sales,1,5:\n", kOk},
      {"behind a gap", u"01=A,Sales,1,5:\n03=B,Sales,1,5:\n", kOk},
      {"none", u"", kOk},
  };
  for (const Case& c : cases) {
    CurrentRun().designIni = WriteDesignIni(u"[DATASHEET]\n" + c.entries);
    EXPECT_EQ(KivGene_CheckDataSheet(), c.result) << c.name;
  }
}

}  // namespace
}  // namespace kiv::gene
