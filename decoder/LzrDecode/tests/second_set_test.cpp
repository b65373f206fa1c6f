// Learning's graded readers of the other one-dimensional codes: each reads a scan that the
// plain pass misses, and refuses the read when a character grades worse than the required rank.
// The readers that measure a character's widths against thresholds are shown ink spread; those
// that compare neighbouring widths or edge-to-edge distances (Code 93, Code 128, MSI) are not
// upset by spread in the plain pass, so theirs is a short leading quiet zone, which learning's
// tolerance sets accept.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "linear_symbols.h"

namespace kiv::lzr::testing {
namespace {

struct Case {
  const char* name;
  std::uint32_t mask;
  std::vector<std::uint32_t> modules;
  std::uint32_t counts;  // per module
  std::int32_t code;
  std::string text;
  std::uint32_t spread;        // bars wider and spaces narrower by this many counts
  std::uint32_t leadingQuiet;  // counts, 0 for the usual
  std::size_t element;         // printed off its width for the grade test
  std::uint32_t width;
  char grade;  // that character's grade
};

class SecondSetTest : public DecoderTest {
 protected:
  Widths ScanOf(const Case& c) {
    std::vector<std::uint32_t> m = c.modules;
    for (auto& v : m) v *= c.counts;
    Widths w = InkSpread(LinearScan(m), static_cast<std::int32_t>(c.spread));
    if (c.leadingQuiet != 0) w.front() = c.leadingQuiet;
    return w;
  }
};

TEST_F(SecondSetTest, LearningReadsWhatThePlainPassMissesAndGradesEveryCharacter) {
  const Case cases[] = {
      {"NW-7", 0x2, Nw7Modules("A1234567B"), 1, 9, "A1234567B", 13, 0, 15, 43, 'B'},
      {"Code 93", 0x100, Code93Modules(Code93Values("CODE93")), 5, 12, "CODE93", 0, 200, 13, 64, 'B'},
      {"Code 128", 0x200, Code128Modules({104, 33, 34, 35, 36, 37, 38}), 5, 13, "ABCDEF", 0, 200, 13, 80, 'B'},
      {"MSI", 0x400, MsiModules("1234566"), 1, 14, "1234566", 0, 100, 13, 27, 'B'},
      {"industrial 2 of 5", 0x40, IndustrialModules("1234565"), 1, 10, "1234565", 19, 0, 13, 53, 'B'},
      {"interleaved 2 of 5", 0x80, InterleavedModules("12345670"), 1, 11, "12345670", 14, 0, 12, 13, 'B'},
      {"IATA 2 of 5", 0x800, IataModules("1234565"), 1, 16, "1234565", 7, 0, 15, 34, 'B'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseCodes(c.mask);
    Widths w = ScanOf(c);
    options_.learning = 0;
    EXPECT_EQ(Decode(w).code, 0);
    options_.learning = 1;
    d().learning = Learning();
    const Read r = Decode(w);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    // One element printed off: its character grades below 'A'.
    ASSERT_NE(w[c.element], c.width);
    w[c.element] = c.width;
    for (char rank : {'A', c.grade, 'Z'}) {
      d().requiredRank = rank;
      d().learning = Learning();
      EXPECT_EQ(Decode(w).code, rank == 'A' ? 0 : c.code) << "rank " << rank;
    }
    d().requiredRank = 'A';
  }
}

}  // namespace
}  // namespace kiv::lzr::testing
