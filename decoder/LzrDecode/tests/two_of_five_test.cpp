// Industrial and interleaved 2 of 5 through the decoder's request: both directions, the hand-over
// from industrial to interleaved, the shortest interleaved symbol, the check digit and its
// removal, and the maximum.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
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

TEST_F(TwoOfFiveTest, APairBeyondTheMaximumGivesTwentyOne) {
  Interleaved().chkd = 0;
  Interleaved().max = 4;
  EXPECT_EQ(Decode(LinearScan(InterleavedModules("1234"))).code, 11);
  EXPECT_EQ(Decode(LinearScan(InterleavedModules("123456"))).code, 21);
}

}  // namespace
}  // namespace kiv::lzr::testing
