// The request's choice between a held plain EAN/UPC read and what the customised pass and
// learning find later.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "ean/ean_upc_reader.h"
#include "spy_decoder.h"

namespace kiv::lzr::testing {
namespace {

class RequestTest : public DecoderTest {
 protected:
  // EAN/UPC first, then the spy, in both lists.
  void WithSpyAfterEan() {
    CurrentSpy() = {};
    d().mainList[1] = d().secondList[1] = SpyDecode;
    d().listCount = 2;
  }
  void Customise(std::uint32_t barWidth, std::uint32_t marginCheck) {
    LzrCustomise table{};
    table.opaque[5] = 1;
    table.barWidth = barWidth;
    table.marginCheck = marginCheck;
    d().SetCustomise(&table, sizeof table);
  }
  const std::string digits_ = std::string("450123456789") + CheckDigit("450123456789");
};

TEST_F(RequestTest, APlainEanReadIsHeldAndReturnedWhenNothingBetterFollows) {
  options_.learning = 1;
  Customise(0, 0);
  WithSpyAfterEan();
  // The customised pass reads something else there; the EAN read is still returned.
  CurrentSpy().answer = [](const Decoder& dec, const SpyCall&) { return dec.scanStart == dec.workCopy.data() ? 13u : 0u; };
  const Read r = Decode(Scan(Ean13Modules(digits_)));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.text, digits_);
  EXPECT_EQ(r.start, 1);
  EXPECT_EQ(r.end, 60);
}

TEST_F(RequestTest, WithoutCustomisingOrLearningAPlainReadIsNotHeld) {
  WithSpyAfterEan();
  const Read r = Decode(Scan(Ean13Modules(digits_)));
  EXPECT_EQ(r.code, 2);
  // The spy has its turn at the EAN symbol's margin, in the plain pass only.
  for (const SpyCall& c : CurrentSpy().calls) EXPECT_FALSE(c.learning) << "no later pass ran";
}

TEST_F(RequestTest, AReadWithAddOnInALaterPassReplacesTheHeldRead) {
  options_.learning = 1;
  Customise(0, 3);
  WithSpyAfterEan();
  // The spy stands for a later pass's read with an add-on flag.
  CurrentSpy().answer = [](const Decoder& dec, const SpyCall&) {
    return dec.scanStart == dec.workCopy.data() ? 0x4002u : 0u;
  };
  const Read r = Decode(Scan(Ean13Modules(digits_)));
  EXPECT_EQ(r.code, 0x4002);
  EXPECT_EQ(r.text, "SPY");
}

TEST_F(RequestTest, CustomisedPassRunsWithTheTablesChoicesOrNotAtAll) {
  UseSpyOnly(d());
  struct Case {
    std::uint32_t barWidth;
    std::uint32_t marginCheck;
    bool runs;
  };
  const Widths w{1000, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  for (const Case& c : {Case{0, 0, true}, Case{6, 2, true}, Case{9, 0, false}, Case{0, 4, false}}) {
    CurrentSpy() = {};
    Customise(c.barWidth, c.marginCheck);
    const ToleranceSet* seen = nullptr;
    static const ToleranceSet** seenPtr;
    seenPtr = &seen;
    CurrentSpy().answer = [](const Decoder& dec, const SpyCall&) {
      if (dec.scanStart == dec.workCopy.data()) *seenPtr = dec.toleranceSet;
      return 0u;
    };
    Decode(w);
    EXPECT_EQ(seen != nullptr, c.runs) << c.barWidth << " " << c.marginCheck;
    if (c.runs) {
      EXPECT_EQ(seen, &kToleranceSets[c.marginCheck]);
    }
  }
}

}  // namespace
}  // namespace kiv::lzr::testing
