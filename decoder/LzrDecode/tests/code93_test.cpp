// Code 93 through the decoder's request: both directions, the check characters (always removed,
// tested on request), full-ASCII shifts, the length limits counted in data characters, a wide
// first bar, and the value buffer.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "linear_symbols.h"

namespace kiv::lzr::testing {
namespace {

constexpr int kDollar = 43;  // ($)
constexpr int kPercent = 44;  // (%)
constexpr int kPlus = 46;     // (+)

class Code93Test : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    UseCodes(MaskOf(Symbology::Code93) | MaskOf(Symbology::Wpc));
  }
  LzrCodeOption& Options() { return options_.Code(Symbology::Code93); }
  // Modules of 50 counts each.
  static Widths ScanOf(std::vector<std::uint32_t> m) {
    for (auto& v : m) v *= 5;
    return LinearScan(m);
  }
};

TEST_F(Code93Test, ReadsInBothDirectionsWithoutStartStopOrCheckCharacters) {
  ForOwnCodesAndEveryCode([&] {
    const std::vector<std::uint32_t> m = Code93Modules(Code93Values("CODE 93-$/+%."));
    const Widths forward = ScanOf(m);
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(reversed ? "reversed" : "forward");
      const Read r = Decode(reversed ? Reversed(forward) : forward);
      EXPECT_EQ(r.code, 12);
      EXPECT_EQ(r.text, "CODE 93-$/+%.");
      EXPECT_EQ(r.start, 1);
      EXPECT_EQ(r.end, static_cast<std::ptrdiff_t>(1 + m.size()));
    }
  });
}

TEST_F(Code93Test, DistancesAreMeasuredInWholeCountsAgainstHalfModulePoints) {
  ForOwnCodesAndEveryCode([&] {
    struct Case {
      const char* name;
      std::uint32_t x;            // counts a module
      std::int32_t e3, e4;        // 'C' (2 1 1 3 1 1): its fourth and fifth elements changed by
      const char* text;
    };
    const Case cases[] = {
        // A four-module distance jittered to 3.55 modules: above the midpoint 3.5, below 13/32 of
        // the character (3.66) where eighths of it put the point.
        {"3.55 modules", 100, -45, 45, "CODE93"},
        // Eight counts a module: eighths of a distance count whole modules and round 2.9 down.
        {"8 counts a module", 8, -1, 1, "CODE93"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SymbolOptions o;
      o.x = c.x;
      o.quietModules = 40;
      Widths w = Scan(Code93Modules(Code93Values("CODE93")), o);
      // Element 1 starts the start character; 'C' is elements 7 to 12.
      w[10] = static_cast<std::uint32_t>(static_cast<std::int32_t>(w[10]) + c.e3);
      w[11] = static_cast<std::uint32_t>(static_cast<std::int32_t>(w[11]) + c.e4);
      for (bool reversed : {false, true}) {
        const Read r = Decode(reversed ? Reversed(w) : w);
        EXPECT_EQ(r.code, 12) << (reversed ? "reversed" : "forward");
        EXPECT_EQ(r.text, c.text) << (reversed ? "reversed" : "forward");
      }
    }
  });
}

TEST_F(Code93Test, WrongCheckCharactersFailOnlyWhenTestedAndAreAlwaysRemoved) {
  const Widths wrong = ScanOf(Code93Modules(Code93Values("WRONG"), 1));
  EXPECT_EQ(Decode(wrong).code, 20);
  Options().chkd = 0;
  const Read r = Decode(wrong);
  EXPECT_EQ(r.code, 12);
  EXPECT_EQ(r.text, "WRONG");
}

TEST_F(Code93Test, ShiftsMakeFullAsciiAndAShiftWithoutALetterFails) {
  const int a = 10;
  const int m = 22;
  const int u = 30;
  const int x = 33;
  struct Case {
    std::vector<int> values;
    std::int32_t code;
    std::string text;
  };
  const Case cases[] = {
      {{kPlus, a}, 12, "a"},
      {{kDollar, m}, 12, "\r"},
      {{kPercent, u}, 12, std::string(1, '\0')},
      {{kPercent, x}, 12, "\xFF"},
      {{kPlus, 1}, 22, ""},
      {{a, kPlus}, 22, ""},
  };
  Options().min = 1;
  for (const Case& c : cases) {
    const Widths w = ScanOf(Code93Modules(c.values));
    for (bool reversed : {false, true}) {
      const Read r = Decode(reversed ? Reversed(w) : w);
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.text, c.text);
    }
  }
}

TEST_F(Code93Test, LengthLimitsCountDataCharactersOnly) {
  const Widths one = ScanOf(Code93Modules(Code93Values("A")));
  EXPECT_EQ(Decode(one).code, 21) << "CODE93_MIN 3";
  Options().min = 1;
  EXPECT_EQ(Decode(one).text, "A");
  Options().max = 4;
  EXPECT_EQ(Decode(ScanOf(Code93Modules(Code93Values("ABCD")))).code, 12);
  EXPECT_EQ(Decode(ScanOf(Code93Modules(Code93Values("ABCDE")))).code, 21);
}

TEST_F(Code93Test, AWideFirstBarStillGivesTheStartInEitherDirection) {
  // The start's first bar (forward) and the termination bar (backward) printed two modules.
  std::vector<std::uint32_t> m = Code93Modules(Code93Values("WIDE"));
  m.front() = 2;
  EXPECT_EQ(Decode(ScanOf(m)).text, "WIDE");
  m = Code93Modules(Code93Values("WIDE"));
  m.back() = 2;
  EXPECT_EQ(Decode(Reversed(ScanOf(m))).text, "WIDE");
}

TEST_F(Code93Test, ValuesBeyondTheBufferAndTextBeyondTheCallersBufferGiveTwentyOne) {
  Options().max = 125;
  // 101 data characters do not fit 100 bytes; 119 data values and two checks overflow the 120
  // values a read collects. Modules of two counts keep both within a scan.
  const auto scan = [](const std::vector<int>& values) {
    std::vector<std::uint32_t> m = Code93Modules(values);
    for (auto& v : m) v *= 2;
    return LinearScan(m);
  };
  EXPECT_EQ(Decode(scan(std::vector<int>(100, 1))).code, 12);
  EXPECT_EQ(Decode(scan(std::vector<int>(101, 1))).code, 21);
  const Widths overflow = scan(std::vector<int>(119, 1));
  ASSERT_LE(overflow.size(), kMaxElements);
  EXPECT_EQ(Decode(overflow).code, 21);
}

}  // namespace
}  // namespace kiv::lzr::testing
