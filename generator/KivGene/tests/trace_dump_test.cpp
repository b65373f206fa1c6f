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
class TraceDump : public testing::GeneTest {};

TEST_F(TraceDump, FixtureSheetMatchesItsGoldenFile) {
  CurrentRun().masterSheets.Append(MakeSheet(u"Items", {Column{{u"Code", u"1"}}, Column{{u"Name", u"x"}}}));
  auto sheet = MakeSheet(u"Orders", {Column{{u"Code", u"ABC-1", u"", u"start", u"scan", u"scan=2", u"scan_2d=QR"}},
                                     Column{{u"Qty", u"123", u"", u"loop"}, u'R'},
                                     Column{{u"Item", u"X", u"", u"lookup=Items", u"lookup_col=Name"}},
                                     Column{{u"Date", u"20081231"}}});
  CKivGeneMan manager;
  ASSERT_EQ(manager.Create(*sheet), kOk);

  std::u16string dump;
  for (const std::u16string& piece : TraceDumpPieces(manager, true)) dump += piece;
  const std::string golden = testing::ReadBytes(testing::SourceFile("generator/KivGene/tests/golden/orders_trace_dump.txt"));
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(testing::U8(dump), golden);

  std::u16string withoutHeadings;
  for (const std::u16string& piece : TraceDumpPieces(manager, false)) withoutHeadings += piece;
  const std::size_t headingsEnd = golden.find('\n', 1) + 1;
  EXPECT_EQ(testing::U8(withoutHeadings), "\n" + golden.substr(headingsEnd));
}

}  // namespace
}  // namespace kiv::gene
