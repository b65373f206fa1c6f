// EAN/UPC reads through the decoder's request: kinds and result codes, both directions, add-ons,
// check digits, the code-mask variants, method choice and positions.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "linear_symbols.h"

namespace kiv::lzr::testing {
namespace {

class EanUpcTest : public DecoderTest {};

std::string WithCheck(const std::string& digits) { return digits + CheckDigit(digits); }

struct KindCase {
  const char* name;
  std::string digits;  // as the decoder returns them
  int kind;            // 13, 8 or 6 (UPC-E)
  std::int32_t code;
  std::size_t elements;  // SymbolEnd - SymbolStart
};

std::vector<std::uint32_t> ModulesOf(const KindCase& c, const SymbolOptions& o = {}) {
  if (c.kind == 13) return Ean13Modules(c.digits, o);
  if (c.kind == 8) return Ean8Modules(c.digits, o);
  return UpcEModules(c.digits, o);
}

const KindCase kKinds[] = {
    {"Ean13Starting49", WithCheck("490123456789"), 13, 1, 59},
    {"Ean13Starting45", WithCheck("450123456789"), 13, 2, 59},
    {"UpcA", WithCheck("012345678905").substr(0, 12) + CheckDigit("012345678905"), 13, 3, 59},
    {"Ean13Starting20", WithCheck("201234567890"), 13, 6, 59},
    {"Ean8Starting49", WithCheck("4901234"), 8, 4, 43},
    {"Ean8Starting96", WithCheck("9612345"), 8, 5, 43},
    {"Ean8Starting01", WithCheck("0123456"), 8, 6, 43},
    {"UpcE123456", "01234565", 6, 7, 33},
};

TEST_F(EanUpcTest, EachKindReadsInBothDirectionsWithItsCodeAndPosition) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    const Widths forward = Scan(ModulesOf(c));
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(reversed ? "reversed" : "forward");
      const Read r = Decode(reversed ? Reversed(forward) : forward);
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.text, c.digits);
      EXPECT_EQ(r.start, 1);
      EXPECT_EQ(r.end, static_cast<std::ptrdiff_t>(1 + c.elements));
      EXPECT_EQ(d().ean.reversed, reversed ? 1 : 0);
    }
  }
}

// EAN/UPC symbols, with every add-on at the gaps of 7 (the smallest the standard allows), 9
// and 12 modules, at 4 to 20 counts a module in steps of a quarter.
class EanUpcResolutionTest : public EanUpcTest {
 protected:
  void ExpectEveryResolution(const std::vector<KindCase>& symbols) {
    for (const char* addon : {"", "12", "52495"}) {
      for (std::uint32_t gap : {7u, 9u, 12u}) {
        if (*addon == 0 && gap != 9) continue;
        for (const KindCase& c : symbols) {
          SymbolOptions o;
          o.addon = addon;
          o.gapModules = gap;
          const std::vector<std::uint32_t> modules = ModulesOf(c, o);
          const std::uint32_t flag = o.addon.size() == 2 ? 0x4000 : o.addon.size() == 5 ? 0x2000 : 0;
          for (double x = 4; x <= 20; x += 0.25) {
            // Edges at other places between the timer's ticks round other elements up.
            for (double phase : {0.3, 0.55, 0.85}) {
              const Widths forward = ScanAt(modules, x, 12, phase);
              for (bool reversed : {false, true}) {
                const Read r = Decode(reversed ? Reversed(forward) : forward);
                const auto where = [&] {
                  return ::testing::Message() << c.name << " " << c.digits << "+" << addon << " gap " << gap
                                              << " at " << x << " phase " << phase << (reversed ? " reversed" : "")
                                              << " codes 0x" << std::hex << options_.readCode;
                };
                EXPECT_EQ(r.text, c.digits + addon) << where();
                EXPECT_EQ(r.code, static_cast<std::int32_t>(c.code + flag)) << where();
              }
            }
          }
        }
      }
    }
  }
};

TEST_F(EanUpcResolutionTest, CleanSymbolsReadExactlyWithTheirOwnCodesAndWithEveryCodeOn) {
  // Every first digit, every digit in both halves and both parities; UPC-A among the EAN-13s
  // (the first of them misread at 8.25 counts a module once, the second read as Code 128 with
  // every code on).
  std::vector<KindCase> symbols = {{"UpcA", "0935343014998", 13, 3, 59}, {"UpcA", "0183308331585", 13, 3, 59}};
  const char* const middles[] = {"12345678901", "98765432109", "50505050505", "37373737373", "64646464646"};
  for (int first = 0; first < 10; ++first) {
    const std::string digits = WithCheck(std::to_string(first) + middles[first % 5]);
    const std::int32_t code = first == 4 && digits[1] == '9' ? 1 : first >= 3 ? 2 : first == 0 ? 3 : 6;
    symbols.push_back({"Ean13", digits, 13, code, 59});
  }
  for (const char* digits : {"4901234", "9612345", "0123456", "5678901", "3344556"})
    symbols.push_back({"Ean8", WithCheck(digits), 8, WithCheck(digits)[0] >= '3' ? (digits[1] == '9' && digits[0] == '4' ? 4 : 5) : 6, 43});
  // The last one read backwards as interleaved 2 of 5 with every code on.
  for (const char* digits : {"01234565", "06543217", "09876547", "05555550", "01470253", "02039480", "03044599"})
    symbols.push_back({"UpcE", digits, 6, 7, 33});
  for (std::uint32_t codes : {0x3Cu, DefaultLzrOptions().readCode}) {
    UseCodes(codes);
    ExpectEveryResolution(symbols);
  }
}

TEST_F(EanUpcResolutionTest, Ean8SymbolsThatBeginLikeCode39OrCode128ReadAsThemselvesWithEveryCodeOn) {
  // With every code on, the Code 39 and Code 128 readers come before EAN/UPC at a margin. The
  // first digits of these EAN-8s, 91 and 07, form a Code 39 or a Code 128 symbol of their own
  // ("*F%*", "*8P*", "M" with its check) in most scans; the rest of each value varies the
  // characters after.
  std::vector<KindCase> symbols;
  for (const char* digits : {"9125787", "9119173", "9143667", "9100000", "9199999", "9155555", "9112345", "9187654",
                             "0707714", "0700000", "0799999", "0755555", "0712345", "0787654", "0777777"}) {
    const std::string full = WithCheck(digits);
    symbols.push_back({"Ean8", full, 8, full[0] >= '3' ? 5 : 6, 43});
  }
  UseCodes(DefaultLzrOptions().readCode);
  ExpectEveryResolution(symbols);
}

TEST_F(EanUpcTest, AddOnsReadInBothDirectionsWithTheirFlagAndWiderPosition) {
  struct Case {
    std::string addon;
    std::uint32_t flag;
    std::ptrdiff_t more;
  };
  const std::string main = WithCheck("400638133393");
  for (const Case& c : {Case{"12", 0x4000, 13}, Case{"52495", 0x2000, 31}}) {
    SCOPED_TRACE(c.addon);
    SymbolOptions o;
    o.addon = c.addon;
    const Widths forward = Scan(Ean13Modules(main, o), o);
    Read r = Decode(forward);
    EXPECT_EQ(r.code, static_cast<std::int32_t>(2 + c.flag));
    EXPECT_EQ(r.text, main + c.addon);
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.end, 1 + 59 + c.more);
    // From the other side the add-on lies before the symbol and is read backwards.
    const Widths reversed = Reversed(forward);
    r = Decode(reversed);
    EXPECT_EQ(r.code, static_cast<std::int32_t>(2 + c.flag));
    EXPECT_EQ(r.text, main + c.addon);
    const std::ptrdiff_t symbolStart = static_cast<std::ptrdiff_t>(reversed.size()) - 1 - 59;
    EXPECT_EQ(r.start, symbolStart - c.more);
    EXPECT_EQ(r.end, symbolStart + 59);
  }
}

TEST_F(EanUpcTest, CodeMaskDecidesBetweenTheVariantsWithAndWithoutAddOn) {
  const std::string main = WithCheck("450123456789");
  SymbolOptions withAddon;
  withAddon.addon = "12";
  const Widths plain = Scan(Ean13Modules(main));
  const Widths addon = Scan(Ean13Modules(main, withAddon), withAddon);
  struct Case {
    std::uint32_t mask;
    std::int32_t plainCode;
    std::int32_t addonCode;
  };
  for (const Case& c : {Case{0x4, 0, 0x4002}, Case{0x8, 2, 0}, Case{0xC, 2, 0x4002}, Case{0x30, 0, 0}}) {
    SCOPED_TRACE(c.mask);
    options_.readCode = c.mask;
    d().SetOption(&options_);
    EXPECT_EQ(Decode(plain).code, c.plainCode);
    EXPECT_EQ(Decode(addon).code, c.addonCode);
  }
}

TEST_F(EanUpcTest, WrongCheckDigitGivesTwentyOnlyWhenAskedFor) {
  std::string wrong = WithCheck("450123456789");
  wrong.back() = wrong.back() == '9' ? '0' : static_cast<char>(wrong.back() + 1);
  const Widths w = Scan(Ean13Modules(wrong));
  EXPECT_EQ(Decode(w).code, 20);
  options_.Code(Symbology::Wpc).chkd = 0;
  EXPECT_EQ(Decode(w).code, 20) << "the add-on record's CHKD alone still asks";
  options_.Code(Symbology::WpcAddon).chkd = 0;
  const Read r = Decode(w);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.text, wrong);
}

TEST_F(EanUpcTest, UpcECheckFollowsTheParityAndNumberSystemOneIsNotRead) {
  // Parities of check digit 4 on the digits of check 5: a wrong check.
  std::string wrong = "01234564";
  const Widths w = Scan(UpcEModules(wrong));
  EXPECT_EQ(Decode(w).code, 20);
  options_.Code(Symbology::UpcE).chkd = 0;
  options_.Code(Symbology::UpcEAddon).chkd = 0;
  EXPECT_EQ(Decode(w).text, wrong);
  // Number system 1: every parity inverted.
  std::vector<std::uint32_t> m = UpcEModules("01234565");
  for (std::size_t digit = 0; digit < 6; ++digit) std::reverse(m.begin() + 3 + 4 * digit, m.begin() + 7 + 4 * digit);
  EXPECT_EQ(Decode(Scan(m)).code, 0);
}

TEST_F(EanUpcTest, AnAddOnDigitWhoseEdgeDistancesDisagreeWithItsElementsIsNotRead) {
  // The add-on's first digit, a 1 (space, bar, space, bar of 2, 2, 2, 1 modules), printed so
  // that its elements count 1, 2, 3, 1 modules: a 5, and 52 has the parity of 12. Its first
  // edge distance is 3.6 modules where a 5 has 3: the add-on is refused, never read as 52.
  const std::string main = WithCheck("450123456789");
  SymbolOptions o;
  o.x = 100;
  o.addon = "12";
  Widths w = Scan(Ean13Modules(main, o), o);
  constexpr std::size_t kFirstDigit = 1 + 59 + 1 + 3;  // quiet zone, symbol, gap, guard
  ASSERT_EQ(w[kFirstDigit + 3], 100u);
  const std::uint32_t five[] = {140, 220, 280, 60};
  std::copy(std::begin(five), std::end(five), w.begin() + kFirstDigit);
  options_.readCode = 0xC;
  d().SetOption(&options_);
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "forward");
    const Read r = Decode(reversed ? Reversed(w) : w);
    EXPECT_EQ(r.code, 2) << "the symbol without its add-on";
    EXPECT_EQ(r.text, main);
  }
  // The same widths with the edges of a 5 (1, 2, 3, 1 modules) read as 52.
  const std::uint32_t cleanFive[] = {100, 200, 300, 100};
  std::copy(std::begin(cleanFive), std::end(cleanFive), w.begin() + kFirstDigit);
  EXPECT_EQ(Decode(w).text, main + "52");
}

TEST_F(EanUpcTest, AnEan13DigitWhoseEdgeDistancesDisagreeWithItsElementsIsNotRead) {
  // The fourth digit, a 1 of odd parity (2, 2, 2, 1 modules), printed so that its elements
  // count 1, 2, 3, 1 modules: a 5 of the same parity, and the check digit printed is that of
  // the 5. Its first edge distance is 3.6 modules where a 5 has 3: no read, never "4505...".
  const std::string asFive = WithCheck("450523456789");
  SymbolOptions o;
  o.x = 100;
  Widths w = Scan(Ean13Modules("450123456789" + asFive.substr(12), o), o);
  constexpr std::size_t kFourthDigit = kFirstBar + 3 + 8;
  ASSERT_EQ(w[kFourthDigit + 3], 100u);
  const std::uint32_t five[] = {140, 220, 280, 60};
  std::copy(std::begin(five), std::end(five), w.begin() + kFourthDigit);
  for (std::uint32_t level : {0u, 2u}) {  // method A, method B
    options_.level = level;
    for (bool reversed : {false, true}) {
      EXPECT_EQ(Decode(reversed ? Reversed(w) : w).code, 0) << "level " << level << (reversed ? " reversed" : "");
    }
  }
  // The same widths with the edges of a 5 read as the 5.
  const std::uint32_t cleanFive[] = {100, 200, 300, 100};
  std::copy(std::begin(cleanFive), std::end(cleanFive), w.begin() + kFourthDigit);
  EXPECT_EQ(Decode(w).text, asFive);
}

TEST_F(EanUpcTest, LearningReadsNoUpcEWhoseGuardElementIsWiderThanTwoModules) {
  // Learning may switch the guards' ratio tests off. A reading that began inside a damaged
  // symbol's end guard then took the quiet zone for a guard bar, and one in ten such readings
  // had a parity that fits. Every guard element is at most two modules of the characters'.
  options_.readCode = 0x20;
  d().SetOption(&options_);
  SecondSetOnly();
  d().requiredRank = 'Z';
  Widths w = Scan(UpcEModules("01234565"));
  d().learning = Learning();
  EXPECT_EQ(Decode(w).text, "01234565");
  for (std::size_t guard : {std::size_t{1}, std::size_t{31}}) {
    SCOPED_TRACE(guard == 1 ? "start guard" : "end guard");
    Widths wide = w;
    wide[guard] = 30;  // three modules
    d().learning = Learning();
    EXPECT_EQ(Decode(wide).code, 0);
  }
}

TEST_F(EanUpcTest, AddOnWithWrongParityGivesTwentyWhenRequired) {
  SymbolOptions o;
  o.addon = "12";
  std::vector<std::uint32_t> m = Ean13Modules(WithCheck("450123456789"), o);
  std::reverse(m.end() - 4, m.end());  // the second add-on digit in the other parity
  const Widths w = Scan(m, o);
  options_.readCode = 0x4;
  d().SetOption(&options_);
  EXPECT_EQ(Decode(w).code, 20);
  options_.readCode = 0xC;
  d().SetOption(&options_);
  EXPECT_EQ(Decode(w).code, 2) << "the symbol alone when the variant without add-on is on";
}

TEST_F(EanUpcTest, NoiseBeforeTheSymbolIsPassedByTheNextStart) {
  // Two noise elements between the margin and the symbol: the entry's second start reads it.
  const std::string digits = WithCheck("450123456789");
  Widths w = Scan(Ean13Modules(digits));
  w.insert(w.begin() + 1, {10, 10});
  const Read r = Decode(w);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.start, 3);
  EXPECT_EQ(r.end, 3 + 59);
}

TEST_F(EanUpcTest, TooFewElementsForAnyKindGiveNoRead) {
  options_.readCode = 0x20;
  d().SetOption(&options_);
  Widths w = Scan(UpcEModules("01234565"));  // 1 + 33 + 1 elements
  w.pop_back();
  w.pop_back();  // 32 elements after the start
  EXPECT_EQ(Decode(w).code, 0);
}

TEST_F(EanUpcTest, UpcETrailingQuietZoneMustExceedSixTimesTheSymbolsModule) {
  // In reading order: after the end guard, or after the start guard read backwards.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "forward");
    Widths w = Scan(UpcEModules("01234565"));
    if (reversed) w = Reversed(w);
    w.back() = 6 * w[w.size() - 2];
    EXPECT_EQ(Decode(w).code, 0);
    w.back() += 1;
    EXPECT_EQ(Decode(w).code, 7);
  }
  // The smallest add-on gap, 7 modules, after a last bar measured one count wide at 5 counts a
  // module, or with bars a quarter module wider and spaces as much narrower: more than six of
  // the symbol's modules, though not six times that bar.
  SymbolOptions o;
  o.addon = "12";
  o.gapModules = 7;
  constexpr std::size_t kLastBar = kFirstBar + 32;
  o.x = 5;
  Widths w = Scan(UpcEModules("01234565", o), o);
  w[kLastBar] += 1;
  w[kLastBar + 1] -= 1;
  for (const Widths& scan : {w, InkSpread(Scan(UpcEModules("01234565", o = SymbolOptions{8, 12, "12", 7}), o), 2)}) {
    const Read r = Decode(scan);
    EXPECT_EQ(r.code, 0x4007);
    EXPECT_EQ(r.text, "0123456512");
  }
}

TEST_F(EanUpcTest, Ean8QuietZonesMustExceedFiveOfTheSymbolsModules) {
  Widths w = Scan(Ean8Modules(WithCheck("9612345")));
  w.back() = 50;
  EXPECT_EQ(Decode(w).code, 0);
  w.back() = 51;
  EXPECT_EQ(Decode(w).code, 5);
  // The standard's 7 modules at 8 counts a module with the bars 3 counts wider and the spaces as
  // much narrower: five of the symbol's modules, though not five times the last bar.
  SymbolOptions o;
  o.x = 8;
  o.quietModules = 7;
  const Read r = Decode(InkSpread(Scan(Ean8Modules(WithCheck("9612345")), o), 3));
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.text, WithCheck("9612345"));
}

TEST_F(EanUpcTest, MethodBReadsWhatMethodAMisses) {
  // The digits' bars printed 0.7 module wider while the guards are not: method A takes its
  // spread correction from the guards, so its module grows with the bars and a four-module
  // space reads as three; method B's bars-first tracks measure the spaces by the modules the
  // bars leave.
  const std::string digits = WithCheck("450123456789");
  Widths w = Scan(Ean13Modules(digits), {});
  for (std::size_t i = kFirstBar + 3; i < kFirstBar + 56; ++i) {
    const bool bar = i % 2 == kFirstBar % 2;
    const bool centreGuard = i >= kFirstBar + 27 && i < kFirstBar + 32;
    if (bar && !centreGuard) w[i] += 7;
  }
  options_.level = 0;
  const std::int32_t methodA = Decode(w).code;
  options_.level = 1;
  const Read both = Decode(w);
  options_.level = 2;
  const Read methodB = Decode(w);
  EXPECT_EQ(methodA, 0);
  EXPECT_EQ(both.text, digits);
  EXPECT_EQ(methodB.text, digits);
  options_.level = 3;
  EXPECT_EQ(Decode(w).code, 0) << "an unknown level reads no EAN";
}

TEST_F(EanUpcTest, BothMethodsRefuseACharacterAQuarterOfTheAverageWiderThanTheOneBefore) {
  // One character printed a third wider than its neighbours: junk of another width, not part
  // of the symbol.
  const std::string digits = WithCheck("450123456789");
  Widths w = Scan(Ean13Modules(digits), {});
  for (std::size_t i = 0; i < 4; ++i) w[kFirstBar + 11 + i] = w[kFirstBar + 11 + i] * 4 / 3;
  for (std::uint32_t level : {0u, 1u, 2u}) {
    options_.level = level;
    EXPECT_EQ(Decode(w).code, 0) << "level " << level;
  }
}

TEST_F(EanUpcTest, AReadThatDoesNotFitTheBufferGivesTwentyOne) {
  SymbolOptions o;
  o.addon = "52495";
  const Widths w = Scan(Ean13Modules(WithCheck("450123456789"), o), o);
  std::array<std::uint8_t, 17> small{};
  std::uint16_t length = 0;
  EXPECT_EQ(d().Request(w.data(), w.data() + w.size(), {small.data(), small.size(), &length}, 0, 50, 80), 21);
  EXPECT_EQ(length, 0);
}

}  // namespace
}  // namespace kiv::lzr::testing
