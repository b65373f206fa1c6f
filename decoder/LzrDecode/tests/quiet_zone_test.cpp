// The trailing quiet zone of every code that tests one: it must be an element of the scan, for
// both sets, in both directions, with the code's own mask and with every code on.
#include <gtest/gtest.h>

#include <functional>

#include "decoder_fixture.h"
#include "linear_symbols.h"

namespace kiv::lzr::testing {
namespace {

class QuietZoneTest : public DecoderTest {};

struct Symbol {
  const char* name;
  Symbology code;
  std::int32_t result;
  std::function<Widths()> scan;
};

TEST_F(QuietZoneTest, TheScansEndIsNoTrailingQuietZone) {
  // Each symbol reads whole; cut after its last bar it reads nothing, and neither does it in the
  // plain pass with a narrow space and a spot's bar after that bar (the space beyond the spot,
  // which would make the quiet zone, lies outside the scan).
  const Symbol symbols[] = {
      {"NW-7", Symbology::Nw7, 9, [] { return LinearScan(Nw7Modules("A1234B")); }},
      {"NW-7 short", Symbology::Nw7, 9, [] { return LinearScan(Nw7Modules("A12B")); }},
      {"Code 39", Symbology::Code39, 8, [] { return LinearScan(Code39Modules("CODE39")); }},
      {"Code 93", Symbology::Code93, 12, [] { return LinearScan(Code93Modules(Code93Values("CODE93"))); }},
      {"interleaved 2 of 5", Symbology::Interleaved2of5, 11, [] { return LinearScan(InterleavedModules("12345670")); }},
      {"industrial 2 of 5", Symbology::Industrial2of5, 10, [] { return LinearScan(IndustrialModules("12345670")); }},
      {"IATA 2 of 5", Symbology::Iata2of5, 16, [] { return LinearScan(IataModules("1234565")); }},
      {"MSI", Symbology::Msi, 14, [] { return LinearScan(MsiModules("1234566")); }},
      {"EAN-13", Symbology::Wpc, 1, [] { return Scan(Ean13Modules("4901234567894")); }},
      {"EAN-8", Symbology::Wpc, 4, [] { return Scan(Ean8Modules("49012347")); }},
      {"UPC-E", Symbology::UpcE, 7, [] { return Scan(UpcEModules("01234565")); }},
  };
  for (const Symbol& s : symbols) {
    SCOPED_TRACE(s.name);
    UseCodes(MaskOf(s.code));
    ForOwnCodesAndEveryCode([&] {
      for (bool secondSet : {false, true}) {
        SCOPED_TRACE(secondSet ? "second set" : "plain pass");
        if (secondSet) {
          SecondSetOnly();
          d().requiredRank = 'Z';
        }
        for (bool reversed : {false, true}) {
          SCOPED_TRACE(reversed ? "reversed" : "forward");
          const Widths whole = reversed ? Reversed(s.scan()) : s.scan();
          d().learning = Learning();
          EXPECT_EQ(Decode(whole).code & 0xFF, s.result);
          Widths cut = whole;
          cut.pop_back();
          d().learning = Learning();
          EXPECT_EQ(Decode(cut).code, 0) << "cut after the last bar";
          if (secondSet) continue;  // learning's bar adjustments may make a narrow space a quiet zone
          cut.push_back(whole[whole.size() - 3]);
          cut.push_back(whole[whole.size() - 3] / 2);
          EXPECT_EQ(Decode(cut).code, 0) << "a spot after a narrow space";
        }
      }
    });
  }
}

}  // namespace
}  // namespace kiv::lzr::testing
