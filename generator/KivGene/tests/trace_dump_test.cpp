#include <gtest/gtest.h>

#include <string>

#include "gene_test_support.h"
#include "kivgene/control_man.h"
#include "kivgene/exit_codes.h"
#include "kivgene/run_state.h"
#include "kivgene/trace_dump.h"

namespace kiv::gene {
namespace {

using testing::Column;
using testing::MakeSheet;

// The fixture laid out by hand:
//   Code  "ABC-1" left, start, scan, scan=2, scan_2d=QR: entry 2001, code, 5 chars -> 60 px,
//         caption "Code" 52 - 7 = 45, right edge 50 < 70 -> x 70; fixed (before the loop field)
//   Qty   "123" right, loop: entry 2002, integer, 3 chars -> 45 px; caption 38
//   Item  "X", lookup=Items, lookup_col=Name: column 2 of the master, not the key -> display
//         3001; code, 18 px; sample length 1
//   Date  "20081231": entry 2003, date, 14 chars -> 148 px
// One row each, 32 px apart from y 0, all on page 1, so y = 42, 74, 106, 138.
class TraceDump : public testing::GeneTest {
 protected:
  void SetUp() override {
    GeneTest::SetUp();
    CurrentRun().masterSheets.Append(MakeSheet(u"Items", {Column{{u"Code", u"1"}}, Column{{u"Name", u"x"}}}));
  }
  static std::unique_ptr<CKivSheet> FixtureSheet() {
    return MakeSheet(u"Orders", {Column{{u"Code", u"ABC-1", u"", u"start", u"scan", u"scan=2", u"scan_2d=QR"}},
                                 Column{{u"Qty", u"123", u"", u"loop"}, u'R'},
                                 Column{{u"Item", u"X", u"", u"lookup=Items", u"lookup_col=Name"}},
                                 Column{{u"Date", u"20081231"}}});
  }
  static std::string Golden() {
    return testing::SourceFileContent("generator/KivGene/tests/golden/orders_trace_dump.txt");
  }
};

TEST_F(TraceDump, FixtureSheetMatchesItsGoldenFile) {
  auto sheet = FixtureSheet();
  CKivGeneMan manager;
  ASSERT_EQ(manager.Create(*sheet), kOk);

  std::u16string dump;
  for (const std::u16string& piece : TraceDumpPieces(manager, true)) dump += piece;
  const std::string golden = Golden();
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(testing::U8(dump), golden);

  std::u16string withoutHeadings;
  for (const std::u16string& piece : TraceDumpPieces(manager, false)) withoutHeadings += piece;
  const std::size_t headingsEnd = golden.find('\n', 1) + 1;
  EXPECT_EQ(testing::U8(withoutHeadings), "\n" + golden.substr(headingsEnd));
}

// Written into the call tree while tracing is on, each model between the entry and exit lines
// of its build, the headings only once a process.
TEST_F(TraceDump, GoesIntoTheCallTreeWithHeadingsOnce) {
  MakeDir("C/Temp");
  log_setfilename(u"C:\\Temp\\KivGene_test.log");
  log_reset();
  g_bStacklog = 1;
  for (int model = 0; model < 2; ++model) {
    auto sheet = FixtureSheet();
    CKivGeneMan manager;
    ASSERT_EQ(manager.Create(*sheet), kOk);
  }
  g_bStacklog = 0;

  const std::string bytes = ReadOnC("Temp/KivGene_test.log");
  ASSERT_GE(bytes.size(), 2u);
  const std::string log = testing::U8(testing::Utf16Text(bytes));
  const std::string golden = Golden();
  const std::size_t first = log.find(golden);
  ASSERT_NE(first, std::string::npos) << log;
  const std::string withoutHeadings = "\n" + golden.substr(golden.find('\n', 1) + 1);
  EXPECT_NE(log.find(withoutHeadings, first + golden.size()), std::string::npos) << log;
  EXPECT_EQ(log.find(" row  ctrlid", first + golden.size()), std::string::npos) << log;
  EXPECT_NE(log.find("CKivGeneMan::Create"), std::string::npos);
}

}  // namespace
}  // namespace kiv::gene
