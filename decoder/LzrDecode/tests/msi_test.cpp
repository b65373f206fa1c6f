// MSI through the decoder's request: both directions, the check-digit modes and their removal,
// the reverse retry of a failed forward reading, the trailing quiet zone each set asks for, and
// the second set's shortest symbol.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "linear_symbols.h"

namespace kiv::lzr::testing {
namespace {

class MsiTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    UseCodes(MaskOf(Symbology::Msi) | MaskOf(Symbology::Wpc));
  }
  LzrCodeOption& Options() { return options_.Code(Symbology::Msi); }
};

TEST_F(MsiTest, CheckDigitModesTestAndRemoveTheirDigitsInBothDirections) {
  // 1234566: modulo 10 of 123456 is 6. 12345609: modulo 11 of 123456 is 0, then modulo 10 of
  // 1234560 is 9. 12345666: modulo 10 twice.
  ExpectCheckCases(Symbology::Msi, {
      {"1234566", 1, 0, 14, "123456"},   {"1234566", 1, 1, 14, "1234566"}, {"1234565", 1, 0, 20, ""},
      {"12345609", 2, 0, 14, "123456"},  {"12345608", 2, 0, 20, ""},       {"12345666", 3, 0, 14, "123456"},
      {"12345667", 3, 1, 20, ""},        {"1234565", 0, 0, 14, "1234565"}, {"1234565", 7, 0, 14, "1234565"},
      // Check digits and nothing else carry no data, though their check holds: junk beside a
      // symbol reads as the digit 0 now and then.
      {"00", 2, 0, 21, ""},              {"00", 2, 1, 21, ""},             {"0", 2, 1, 21, ""},
      {"0", 1, 1, 21, ""},               {"00", 1, 1, 14, "00"},           {"0", 0, 1, 14, "0"},
  }, [](const std::string& p) { return LinearScan(MsiModules(p)); });
}

TEST_F(MsiTest, BarsNarrowedByInkSpreadDoNotEndASymbolInItsMiddle) {
  // Wide elements three narrow; bars 0.3 narrow thinner, spaces as much wider. The 3 (bits
  // 0011) begins like the stop: a thinned narrow bar, a wide space, a thinned bar and a wide
  // space of more than four such bars. Without a check digit "7575" would pass; the quiet zone
  // must also be wider than the stop's 0 bit.
  Options().chkd = 0;
  Options().min = 1;
  const Widths w = InkSpread(LinearScan(MsiModules("757531", {2, 6})), -6);
  ExpectReadByBothSets(w, 14, "757531");
}

TEST_F(MsiTest, AFailedForwardReadingIsTriedAgainInReverse) {
  // Seen from the stop end with its last bar printed wide, the scan looks like a start: the
  // forward reading fails and the reverse reading from the fourth element reads.
  std::vector<std::uint32_t> m = MsiModules("1234566");
  m.back() = 5;
  EXPECT_EQ(Decode(Reversed(LinearScan(m))).text, "1234566");
}

TEST_F(MsiTest, TheSecondSetReadsNoSymbolOfFewerThanFiveDigits) {
  Options().chkd = 0;
  EXPECT_EQ(Decode(LinearScan(MsiModules("1234"))).code, 14);
  SecondSetOnly();
  d().requiredRank = 'Z';
  EXPECT_EQ(Decode(LinearScan(MsiModules("1234"))).code, 0);
  EXPECT_EQ(Decode(LinearScan(MsiModules("12345"))).code, 14);
}

}  // namespace
}  // namespace kiv::lzr::testing
