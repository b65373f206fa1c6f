// NW-7 through the decoder's request: both directions, the check character and its removal,
// the length limits of each set, the shortest symbol, a wide first bar, the inter-character
// gap, and learning's graded reader.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "linear_symbols.h"

namespace kiv::lzr::testing {
namespace {

class Nw7Test : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    UseCodes(MaskOf(Symbology::Nw7) | MaskOf(Symbology::Wpc));
  }
  LzrCodeOption& Options() { return options_.Code(Symbology::Nw7); }
};

TEST_F(Nw7Test, ReadsInBothDirectionsInReadingOrder) {
  ForOwnCodesAndEveryCode([&] {
    for (const std::string text : {"A0123456789B", "C-$:/.+D", "D3579B", "B246C"}) {
      SCOPED_TRACE(text);
      const Widths forward = LinearScan(Nw7Modules(text));
      const std::ptrdiff_t elements = static_cast<std::ptrdiff_t>(text.size()) * 8 - 1;
      for (bool reversed : {false, true}) {
        const Read r = Decode(reversed ? Reversed(forward) : forward);
        EXPECT_EQ(r.code, 9) << (reversed ? "reversed" : "forward");
        EXPECT_EQ(r.text, text);
        EXPECT_EQ(r.start, 1);
        EXPECT_EQ(r.end, 1 + elements);
        EXPECT_EQ(d().nw7Result, 9);
      }
    }
  });
}

TEST_F(Nw7Test, EveryStartAndStopPairReadsAtEachWideToNarrowRatioInBothDirections) {
  ForOwnCodesAndEveryCode([&] {
    // Ratios 2, 2.5 and 3 as narrow and wide elements of 2:4, 2:5 and 2:6 modules, quiet zones of
    // thirteen narrow elements. Read from its stop, a D begins with a narrow bar and two wide
    // elements.
    const TwoWidths ratios[] = {{2, 4}, {2, 5}, {2, 6}};
    for (char start : std::string("ABCD")) {
      for (char stop : std::string("ABCD")) {
        const std::string text = std::string(1, start) + "0123-$:/.+456789" + stop;
        for (const TwoWidths& t : ratios) {
          SymbolOptions o;
          o.quietModules = 26;
          const Widths forward = Scan(Nw7Modules(text, t), o);
          for (bool reversed : {false, true}) {
            const Read r = Decode(reversed ? Reversed(forward) : forward);
            EXPECT_EQ(r.text, text) << "ratio " << t.wide << ":" << t.narrow << (reversed ? " reversed" : " forward");
            EXPECT_EQ(r.code, 9) << text << " ratio " << t.wide << ":" << t.narrow;
          }
        }
      }
    }
  });
}

TEST_F(Nw7Test, CheckCharacterMakesTheSumAMultipleOfSixteenAndIsRemovedOnRequest) {
  // A (16) + 1 + 2 + B (17) = 36: check value 12 (":"); A + 7 + 9 + B = 49: check value 15 ("+");
  // A + 7 + 8 + B = 48: check value 0.
  ExpectCheckCases(Symbology::Nw7, {
      {"A12:B", 1, 1, 9, "A12:B"},  {"A12:B", 1, 0, 9, "A12B"},  {"A79+B", 1, 0, 9, "A79B"},
      {"A780B", 1, 1, 9, "A780B"},  {"A781B", 1, 1, 20, ""},     {"A781B", 0, 0, 9, "A781B"},
  }, [](const std::string& p) { return LinearScan(Nw7Modules(p)); });
}

TEST_F(Nw7Test, AThreeCharacterSymbolReadsOnlyWhenNw7IsTheOnlyCode) {
  Options().min = 1;
  const Widths w = LinearScan(Nw7Modules("A5B"));
  EXPECT_EQ(Decode(w).code, 0);
  UseCodes(MaskOf(Symbology::Nw7));
  EXPECT_EQ(Decode(w).text, "A5B");
  // A (16) + B (17) = 33: "+" (15) is the check character of no data, and alone carries nothing.
  Options().chkd = 1;
  EXPECT_EQ(Decode(LinearScan(Nw7Modules("A+B"))).code, 21);
}

TEST_F(Nw7Test, TheMainSetRefusesMoreThanNinetyEightCharactersAndTheSecondSetReadsNinetyNine) {
  // Ninety-nine characters fill 99 x 8 - 1 elements of narrow 1 and wide 2 modules; the scan
  // holds 1024.
  Options().max = 120;
  const TwoWidths thin{1, 2};
  const Widths w98 = LinearScan(Nw7Modules("A" + std::string(96, '1') + "B", thin));
  const Widths w99 = LinearScan(Nw7Modules("A" + std::string(97, '1') + "B", thin));
  ASSERT_LE(w99.size(), kMaxElements);
  EXPECT_EQ(Decode(w98).code, 9);
  EXPECT_EQ(Decode(w99).code, 21);
  // The second set alone, as learning runs it: no cap, and the 99 characters do not fit the
  // 100-byte buffer only when they exceed it.
  SecondSetOnly();
  const Read r = Decode(w99);
  EXPECT_EQ(r.code, 9);
  EXPECT_EQ(r.text.size(), 99u);
}

TEST_F(Nw7Test, AWideFirstBarInScanDirectionStillGivesTheStart) {
  // The first bar of "B" (narrow) printed wide, scanned from the front; the last bar of "A"
  // (narrow) printed wide, scanned from the back.
  std::vector<std::uint32_t> front = Nw7Modules("B123A");
  std::vector<std::uint32_t> back = front;
  ASSERT_EQ(front.front(), 2u);
  ASSERT_EQ(back.back(), 2u);
  front.front() = back.back() = 5;
  EXPECT_EQ(Decode(LinearScan(front)).text, "B123A");
  EXPECT_EQ(Decode(Reversed(LinearScan(back))).text, "B123A");
}

TEST_F(Nw7Test, AGapWiderThanThreeTimesTheCharacterEndsTheReadWithoutARetry) {
  std::vector<std::uint32_t> m = Nw7Modules("A1234B");
  m[8 + 7] = 16;  // the gap after "1": more than three wide elements (15)
  EXPECT_EQ(Decode(LinearScan(m)).code, 0);
  m[8 + 7] = 14;
  EXPECT_EQ(Decode(LinearScan(m)).code, 9);
}

}  // namespace
}  // namespace kiv::lzr::testing
