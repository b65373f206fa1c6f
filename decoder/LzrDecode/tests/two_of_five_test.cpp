// Industrial and interleaved 2 of 5 through the decoder's request: both directions, the hand-over
// from industrial to interleaved, the shortest interleaved symbol, the check digit and its
// removal, and the maximum.
#include <gtest/gtest.h>

#include <array>

#include "decoder_fixture.h"
#include "linear/two_of_five_reader.h"
#include "linear_symbols.h"

namespace kiv::lzr::testing {
namespace {

constexpr std::uint32_t kIndustrial = 0x40;
constexpr std::uint32_t kInterleaved = 0x80;

class TwoOfFiveTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    UseCodes(kIndustrial | kInterleaved | MaskOf(Symbology::Wpc));
  }
  LzrCodeOption& Interleaved() { return options_.Code(Symbology::Interleaved2of5); }
  Read Both(const Widths& w, bool reversed) { return Decode(reversed ? Reversed(w) : w); }
};

TEST_F(TwoOfFiveTest, BothSymbologiesReadInBothDirectionsAndIndustrialHandsOverToInterleaved) {
  // Check digits: 123456 + 5 (industrial), 1234567 + 0 (interleaved).
  const Widths industrial = LinearScan(IndustrialModules("1234565"));
  const Widths interleaved = LinearScan(InterleavedModules("12345670"));
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "forward");
    Read r = Both(industrial, reversed);
    EXPECT_EQ(r.code, 10);
    EXPECT_EQ(r.text, "1234565");
    EXPECT_EQ(r.end, static_cast<std::ptrdiff_t>(industrial.size()) - 2) << "the last bar";
    r = Both(interleaved, reversed);
    EXPECT_EQ(r.code, 11);
    EXPECT_EQ(r.text, "12345670");
    EXPECT_EQ(r.end, static_cast<std::ptrdiff_t>(interleaved.size()) - (reversed ? 2 : 1));
  }
  UseCodes(kIndustrial | MaskOf(Symbology::Wpc));
  EXPECT_EQ(Decode(interleaved).code, 0);
}

TEST_F(TwoOfFiveTest, ATwoDigitInterleavedSymbolReadsOnlyWhenInterleavedIsTheOnlyCode) {
  Interleaved().min = 2;
  Interleaved().chkd = 0;
  const Widths w = LinearScan(InterleavedModules("12"));
  EXPECT_EQ(Decode(w).code, 0);
  UseCodes(kInterleaved);
  EXPECT_EQ(Decode(w).text, "12");
}

TEST_F(TwoOfFiveTest, CheckDigitAndRemoval) {
  // 1 2 3 4 5 7 with weights 3 1 3 1 3 1 from the left: 40.
  ExpectCheckCases(Symbology::Interleaved2of5, {
      {"123457", 1, 1, 11, "123457"},
      {"123456", 1, 1, 20, ""},
      {"123456", 0, 0, 11, "12345"},  // the last digit goes without a check, leaving an odd count
  }, [](const std::string& p) { return LinearScan(InterleavedModules(p)); });
}

TEST_F(TwoOfFiveTest, BarsNarrowedByInkSpreadDoNotEndAnInterleavedSymbolInItsMiddle) {
  // Wide elements three narrow; bars 0.3 narrow thinner, spaces as much wider. The pair "12"
  // begins with a wide bar, a narrow bar and then a wide space of 3.3 narrow: more than four
  // times the thinned bar, as the stop's quiet zone is, but less than a quarter of the pair
  // before it. And the wide space before the last bars of "56", which look like a start, passes
  // learning's lower margin ratio, but not a quarter of the pair after it. Read whole by both
  // sets, never as "5678" nor as "781290".
  Interleaved().chkd = 0;
  const Widths w = InkSpread(LinearScan(InterleavedModules("56781290", {2, 6})), -6);
  ExpectReadByBothSets(w, 11, "56781290");
}

TEST_F(TwoOfFiveTest, AnInterleavedReadingDoesNotBeginOnTheQuietZone) {
  // The margin test does not tell bars from spaces. A reading handed the leading quiet zone
  // as its first element would take the start's spaces and the pairs' spaces for bars; its
  // first element must be a narrow bar.
  UseCodes(kInterleaved);
  Interleaved().chkd = 0;
  const Widths w = LinearScan(InterleavedModules("12345670"));
  for (bool secondSet : {false, true}) {
    SCOPED_TRACE(secondSet ? "learning's second set" : "plain pass");
    if (secondSet) SecondSetOnly();
    std::array<std::uint8_t, 100> data{};
    std::uint16_t length = 0;
    const auto decode = secondSet ? linear::DecodeTwoOfFiveSecond : linear::DecodeTwoOfFive;
    d().scanStart = w.data();
    EXPECT_EQ(decode(d(), w.data() + 1, w.data() + w.size(), {data.data(), data.size(), &length}), 11u);
    // The same symbol with its first bar as wide as a quiet zone.
    Widths shifted = w;
    shifted[1] = shifted[0];
    EXPECT_EQ(decode(d(), shifted.data() + 1, shifted.data() + shifted.size(), {data.data(), data.size(), &length}), 0u);
  }
}

TEST_F(TwoOfFiveTest, LearningTakesNoQuietZoneForASpaceInsideAnIndustrialCharacter) {
  // Industrial symbols carry their data in the bars, and learning may switch the space test
  // off. A spot in the quiet zone before a symbol then made, with the junk before it, a start
  // and a character whose spaces were the quiet zone's pieces: a leading 0 that the check
  // digit cannot see. Spaces inside a character stay below twice the bars' wide threshold.
  UseCodes(kIndustrial);
  Widths w = LinearScan(IndustrialModules("1234565"));
  std::array<std::uint8_t, 100> data{};
  std::uint16_t length = 0;
  d().scanStart = w.data();
  d().learning = Learning();
  d().learning.params[param::kGapTests] = 0;
  const ReadBuffer out{data.data(), data.size(), &length};
  EXPECT_EQ(linear::DecodeTwoOfFiveSecond(d(), w.data() + 1, w.data() + w.size(), out), 10u);
  // The first character (elements 7 to 15) with a quiet zone as its second space.
  w[10] = w[0];
  EXPECT_EQ(linear::DecodeTwoOfFiveSecond(d(), w.data() + 1, w.data() + w.size(), out), 0u);
}

TEST_F(TwoOfFiveTest, APairBeyondTheMaximumGivesTwentyOne) {
  Interleaved().chkd = 0;
  Interleaved().max = 4;
  EXPECT_EQ(Decode(LinearScan(InterleavedModules("1234"))).code, 11);
  EXPECT_EQ(Decode(LinearScan(InterleavedModules("123456"))).code, 21);
}

}  // namespace
}  // namespace kiv::lzr::testing
