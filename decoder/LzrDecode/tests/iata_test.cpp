// IATA 2 of 5 through the decoder's request: both directions, the check modes with their length
// rules, the removal of the last digit, the cleared data of a failed modulo-10 check, and the
// trailing quiet zone each set asks for.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "linear/iata_reader.h"
#include "linear_symbols.h"

namespace kiv::lzr::testing {
namespace {

// The digits as one number, modulo 7.
char Mod7(const std::string& digits) {
  int r = 0;
  for (char c : digits) r = (r * 10 + (c - '0')) % 7;
  return static_cast<char>('0' + r);
}

class IataTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    UseCodes(MaskOf(Symbology::Iata2of5) | MaskOf(Symbology::Wpc));
  }
  LzrCodeOption& Options() { return options_.Code(Symbology::Iata2of5); }
};

TEST_F(IataTest, CheckModesAndLengthRulesInBothDirections) {
  Options().min = 1;
  Options().max = 120;
  const std::string fifteen = "12345678901234";  // 14 digits; mode 2 leaves out the 2nd to 4th
  const std::string mode2 = fifteen + Mod7(fifteen.substr(0, 1) + fifteen.substr(4));
  const std::string mode3 = fifteen + Mod7(fifteen.substr(4));
  ExpectCheckCases(Symbology::Iata2of5, {
      {"1234", 0, 0, 16, "123"},  // the last digit goes even without a check
      {"140", 1, 1, 16, "140"},  // 14 is a multiple of 7
      {"141", 1, 1, 20, ""},
      {mode2, 2, 0, 16, fifteen},
      {mode3, 3, 1, 16, mode3},
      {"12345678901234", 2, 1, 21, ""},      // 14 digits
      {"123456789012345678", 3, 1, 21, ""},  // 18 digits
      {"1234565", 4, 1, 16, "1234565"},      // modulo 10 with weights 1, 3
      {"0", 4, 1, 21, ""},                   // a check digit alone carries no data
      {"00", 4, 1, 16, "00"},
      {std::string(98, '1'), 0, 1, 16, std::string(98, '1')},
      {std::string(99, '1'), 0, 1, 21, ""},
  }, [](const std::string& p) { return LinearScan(IataModules(p, {1, 2})); });
}

TEST_F(IataTest, AFailedModuloTenCheckClearsTheData) {
  Options().chkd = 4;
  const Read r = Decode(LinearScan(IataModules("1234566")));
  EXPECT_EQ(r.code, 20);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(data_[i], 0) << i;
}

TEST_F(IataTest, BothSetsNeedAQuietZoneWiderThanTheFirstBarAndSpace) {
  // Learning's margin ratios and bar adjustments pass a narrow space inside a symbol as a
  // margin; the readers themselves want more than the start's narrow bar and space (20 counts
  // each) before them, forwards and backwards, so that they do not read from there.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "forward");
    Widths w = LinearScan(IataModules("1234565"));
    if (reversed) w = Reversed(w);
    d().scanStart = w.data();
    std::uint16_t length = 0;
    const ReadBuffer out{data_.data(), data_.size(), &length};
    const Element* start = w.data() + kFirstBar;
    const Element* end = w.data() + w.size();
    d().requiredRank = 'Z';
    for (const auto& [quiet, code] : {std::pair{40u, 0u}, std::pair{41u, 16u}}) {
      w[0] = quiet;
      EXPECT_EQ(linear::DecodeIata(d(), start, end, out), code) << quiet;
      EXPECT_EQ(linear::DecodeIataSecond(d(), start, end, out), code) << quiet;
    }
  }
}

}  // namespace
}  // namespace kiv::lzr::testing
