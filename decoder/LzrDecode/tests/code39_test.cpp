// Code 39 through the decoder's request: both directions, positions, the check character and
// its removal, full-ASCII pairs, the decode levels, the shortest symbol, the caller's buffer,
// and learning's graded reader.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "linear_symbols.h"

namespace kiv::lzr::testing {
namespace {

class Code39Test : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    UseCodes(MaskOf(Symbology::Code39) | MaskOf(Symbology::Wpc));
  }
  LzrCodeOption& Options() { return options_.Code(Symbology::Code39); }
};

TEST_F(Code39Test, ReadsInBothDirectionsWithTheStarsAndThePosition) {
  ForOwnCodesAndEveryCode([&] {
    const std::string text = "CODE-39 $/+%.";
    const Widths forward = LinearScan(Code39Modules(text));
    const std::ptrdiff_t elements = static_cast<std::ptrdiff_t>(text.size() + 2) * 10 - 1;
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(reversed ? "reversed" : "forward");
      const Read r = Decode(reversed ? Reversed(forward) : forward);
      EXPECT_EQ(r.code, 8);
      EXPECT_EQ(r.text, "*" + text + "*");
      EXPECT_EQ(r.start, 1);
      EXPECT_EQ(r.end, 1 + elements);
    }
  });
}

TEST_F(Code39Test, CheckCharacterIsTestedAndRemovedAsTheOptionsSay) {
  const char check = Code39Check("CODE39");
  const char wrong = check == 'A' ? 'B' : 'A';
  ExpectCheckCases(Symbology::Code39, {
      {std::string("CODE39") + check, 1, 1, 8, std::string("*CODE39") + check + "*"},
      {std::string("CODE39") + check, 1, 0, 8, "*CODE39*"},
      {std::string("CODE39") + wrong, 1, 1, 20, ""},
      {std::string("CODE39") + wrong, 0, 1, 8, std::string("*CODE39") + wrong + "*"},
      // Without the test the last character is still removed.
      {"CODE39", 0, 0, 8, "*CODE3*"},
      // "Z" (35) and "7" (7) make 42, the check character "%".
      {"Z7%", 1, 1, 8, "*Z7%*"},
  }, [](const std::string& p) { return LinearScan(Code39Modules(p)); });
}

TEST_F(Code39Test, FullAsciiPairsConvertAndAShiftWithoutItsLetterFails) {
  Options().outFormat = 2;
  ExpectCheckCases(Symbology::Code39, {
      {"+A", 0, 1, 8, "*a*"},
      {"$M", 0, 1, 8, "*\r*"},
      {"%U", 0, 1, 8, std::string("*\0*", 3)},
      {"%X", 0, 1, 8, "*\xFF*"},
      {"A/Z+Z", 0, 1, 8, "*A:z*"},
      {"+1", 0, 1, 22, ""},
      {"A%", 0, 1, 22, ""},
      // A check character that happens to be "%" is a character, not a shift.
      {"Z7%", 1, 1, 8, "*Z7%*"},
      // A shift as the last data character before a kept check character.
      {std::string("A+") + Code39Check("A+"), 1, 1, 22, ""},
  }, [](const std::string& p) { return LinearScan(Code39Modules(p)); });
}

TEST_F(Code39Test, TheSplitReaderOfLevelOneReadsAnInkSpreadTheSingleThresholdMisses) {
  // Wide elements twice the narrow ones, bars 0.6 narrow wider: a narrow bar is wider than an
  // eighth of its character; the margin in front still passes.
  const Widths w = InkSpread(LinearScan(Code39Modules("SPREAD42", {2, 4})), 12);
  for (std::uint32_t level : {0u, 1u, 2u, 3u}) {
    options_.level = level;
    EXPECT_EQ(Decode(w).code, level == 1 || level == 2 ? 8 : 0) << "level " << level;
  }
}

TEST_F(Code39Test, LearningReadsAnInkSpreadThePlainPassMissesAndRefusesAPoorlyGradedCharacter) {
  // Bars 0.9 of a narrow element wider, spaces as much narrower: the main pass's margin test
  // fails in front of the symbol; learning's second pass finds it and splits the thresholds.
  Widths w = InkSpread(LinearScan(Code39Modules("SPREAD42")), 18);
  EXPECT_EQ(Decode(w).code, 0);
  options_.learning = 1;
  const Read r = Decode(w);
  EXPECT_EQ(r.code, 8);
  EXPECT_EQ(r.text, "*SPREAD42*");
  // The first bar of "P" (narrow, 38 counts) printed at 51, near its threshold of 55: grade D.
  const std::size_t bar = kFirstBar + 20;
  ASSERT_EQ(w[bar], 38u);
  w[bar] = 51;
  for (char rank : {'A', 'C', 'D', 'Z'}) {
    d().requiredRank = rank;
    d().learning = Learning();
    EXPECT_EQ(Decode(w).code, rank == 'D' || rank == 'Z' ? 8 : 0) << rank;
  }
}

TEST_F(Code39Test, AThreeCharacterSymbolReadsOnlyWhenCode39IsTheOnlyCode) {
  Options().min = 1;
  const Widths w = LinearScan(Code39Modules("A"));
  EXPECT_EQ(Decode(w).code, 0);
  UseCodes(MaskOf(Symbology::Code39));
  const Read r = Decode(w);
  EXPECT_EQ(r.code, 8);
  EXPECT_EQ(r.text, "*A*");
  // Removing the last character would leave only the stars.
  Options().chkch = 0;
  EXPECT_EQ(Decode(w).code, 21);
  // "0" is the check character of no data: with the check asked for, a check character alone
  // carries nothing.
  Options().chkch = 1;
  Options().chkd = 1;
  EXPECT_EQ(Decode(LinearScan(Code39Modules("0"))).code, 21);
}

TEST_F(Code39Test, LengthLimitsAndTheCallersBufferGiveTwentyOne) {
  Options().max = 125;
  const Read fits = Decode(LinearScan(Code39Modules(std::string(98, 'X'))));
  EXPECT_EQ(fits.code, 8);
  EXPECT_EQ(fits.text.size(), 100u);
  EXPECT_EQ(Decode(LinearScan(Code39Modules(std::string(99, 'X')))).code, 21) << "101 characters in 100 bytes";
  Options().max = 5;
  EXPECT_EQ(Decode(LinearScan(Code39Modules("123456"))).code, 21);
  Options().min = 7;
  EXPECT_EQ(Decode(LinearScan(Code39Modules("12345"))).code, 21);
}

TEST_F(Code39Test, ASymbolCutByTheEndOfTheScanIsNotRead) {
  Widths w = LinearScan(Code39Modules("CUT"));
  w.resize(w.size() - 6);  // into the stop character
  EXPECT_EQ(Decode(w).code, 0);
  EXPECT_EQ(Decode(Reversed(w)).code, 0);
}

}  // namespace
}  // namespace kiv::lzr::testing
