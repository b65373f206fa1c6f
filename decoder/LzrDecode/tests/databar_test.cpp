// GS1 DataBar through the decoder's request: DataBar-14 in one scan and stacked over scans with
// the stacked memory's confirmation and clearing, the finder pairs that carry no checksum, the
// linkage flag, the output format, Limited at its linkage value, Expanded with its finder
// sequences, fixed-length methods and length limits, and the data bit strings of Expanded.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "databar/databar_common.h"
#include "databar/expanded_data.h"
#include "databar_symbols.h"
#include "decoder_fixture.h"

namespace kiv::lzr::testing {
namespace {

constexpr std::uint32_t kDataBar14 = 0x1000;
constexpr std::uint32_t kLimited = 0x2000;
constexpr std::uint32_t kExpanded = 0x4000;
constexpr std::uint32_t kStacked14 = 0x8000;
constexpr std::uint32_t kExpandedStacked = 0x10000;

// 01 and the GTIN of a 13-digit value with its check digit.
std::string Gtin(const std::string& digits13) {
  int sum = 0;
  for (std::size_t i = 0; i < 13; ++i) sum += (digits13[i] - '0') * (i % 2 == 0 ? 3 : 1);
  return "01" + digits13 + static_cast<char>('0' + (10 - sum % 10) % 10);
}

class DataBarTest : public DecoderTest {
 protected:
  // A row as a scan, reversed when asked.
  static Widths Row(const std::vector<std::uint32_t>& modules, bool reversed = false) {
    const Widths w = Scan(modules);
    return reversed ? Reversed(w) : w;
  }

  // Reads each scan in turn; the results.
  std::vector<Read> DecodeAll(const std::vector<Widths>& scans) {
    std::vector<Read> reads;
    for (const Widths& w : scans) reads.push_back(Decode(w));
    return reads;
  }

  // Whether the decoder logged (code, ..., c) since the mark.
  bool Logged(std::uint32_t code, std::uint32_t c) const {
    std::uint32_t head = 0;
    decoder_->log.Read(0, &head, nullptr, nullptr, nullptr);
    for (std::uint32_t n = mark_; n != head;) {
      n = n + 1 >= EventLog::kEntries ? 1 : n + 1;
      std::uint32_t e = 0, ec = 0;
      decoder_->log.Read(n, &e, nullptr, nullptr, &ec);
      if (e == code && ec == c) return true;
    }
    return false;
  }
  void Mark() { decoder_->log.Read(0, &mark_, nullptr, nullptr, nullptr); }

  std::uint32_t mark_ = 0;
};

TEST_F(DataBarTest, DataBar14ReadsInOneScanEitherWayAndTheLinkageFlagKeepsTheCode) {
  struct Case {
    double value;
    std::string text;
  };
  const Case cases[] = {
      {1234567890123.0, Gtin("1234567890123")},
      {0.0, Gtin("0000000000000")},
      {9999999999999.0, Gtin("9999999999999")},
      {1e13 + 123, Gtin("0000000000123")},  // the linkage flag
  };
  UseCodes(kDataBar14);
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(c.text + (reversed ? " reversed" : " forward"));
      const Read r = Decode(Row(DataBar14(c.value).single, reversed));
      EXPECT_EQ(r.code, 17);
      EXPECT_EQ(r.text, c.text);
    }
  }
  // SymbolStart 28 elements before the finder of the larger index, SymbolEnd 14 after it.
  const Read r = Decode(Row(DataBar14(1234567890123.0).single));
  EXPECT_EQ(r.start, 31 - 28);
  EXPECT_EQ(r.end, 31 + 14);
}

// Pair sums alone cannot tell a finder from junk before the quiet zone: a space and a bar of 2
// and 3 modules, the 12-module quiet zone and the guard sum like finder 8 (1, 3, 9, 1, 1), and
// the character it would claim is the symbol's own outside character.
TEST_F(DataBarTest, JunkBeforeTheQuietZoneIsNoFinder) {
  UseCodes(kDataBar14);
  const std::uint32_t junkBars[] = {1, 2, 4};
  for (std::uint32_t bar : junkBars) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE("bar " + std::to_string(bar) + (reversed ? " reversed" : " forward"));
      Widths w = Row(DataBar14(8149336246.0).single);
      // After the leading quiet zone: a bar, a space of 2, a bar of 3, the quiet zone again.
      const std::uint32_t lead[] = {bar * 10, 20, 30, 120};
      w.insert(w.begin() + 1, std::begin(lead), std::end(lead));
      const Read r = Decode(reversed ? Reversed(w) : w);
      EXPECT_EQ(r.code, 17);
      EXPECT_EQ(r.text, "0100081493362462");
    }
  }
}

// Values of a clean table: two that once never read, and a spread drawn from a fixed seed.
std::vector<std::int64_t> TableValues(std::size_t drawn) {
  std::vector<std::int64_t> values{5001061867791, 4786867369909};
  std::mt19937_64 rng(14);
  for (std::size_t i = 0; i < drawn; ++i) values.push_back(static_cast<std::int64_t>(rng() % 10000000000000));
  return values;
}

std::string GtinOf(std::int64_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%013lld", static_cast<long long>(value));
  return Gtin(digits);
}

TEST_F(DataBarTest, CleanSymbolsReadWithEverySymbologyEnabled) {
  // No other reader's failed check at a margin inside the symbol keeps DataBar from its turn.
  UseCodes(0x1FFFF);
  for (std::int64_t value : TableValues(300)) {
    const std::vector<std::uint32_t> modules = DataBar14(static_cast<double>(value)).single;
    for (double x : {7.5, 10.0, 12.25}) {
      const Widths forward = ScanAt(modules, x);
      for (bool reversed : {false, true}) {
        const Read r = Decode(reversed ? Reversed(forward) : forward);
        EXPECT_EQ(r.text, GtinOf(value)) << "x " << x << (reversed ? " reversed" : " forward");
        EXPECT_EQ(r.code, 17) << GtinOf(value);
      }
    }
  }
}

TEST_F(DataBarTest, RandomJunkBeforeTheQuietZoneDoesNotHideTheSymbol) {
  // A finder that junk and the quiet zone seem to form takes no slot from the symbol's own
  // characters.
  UseCodes(kDataBar14);
  std::mt19937_64 rng(8);
  const std::vector<std::int64_t> values = TableValues(40);
  for (int round = 0; round < 1500; ++round) {
    const std::int64_t value = values[static_cast<std::size_t>(round) % values.size()];
    const Widths symbol = Scan(DataBar14(static_cast<double>(value)).single);
    // Junk of 1-8 modules: a space first and a bar last, then the quiet zone.
    Widths w;
    const std::size_t junk = 2 * (1 + rng() % 5);
    for (std::size_t i = 0; i < junk; ++i) w.push_back(static_cast<std::uint32_t>(10 * (1 + rng() % 8)));
    w.insert(w.end(), symbol.begin(), symbol.end());
    const bool reversed = round % 2 == 1;
    const Read r = Decode(reversed ? Reversed(w) : w);
    EXPECT_EQ(r.text, GtinOf(value)) << "round " << round;
  }
}

TEST_F(DataBarTest, FinderPairsThatStandForNoChecksumNeverRead) {
  UseCodes(kDataBar14);
  for (auto [left, right] : {std::pair{0, 8}, std::pair{8, 0}}) {
    SCOPED_TRACE(std::to_string(left) + "," + std::to_string(right));
    Mark();
    EXPECT_EQ(Decode(Row(DataBar14(1234567890123.0, left, right).single)).code, 0);
    EXPECT_TRUE(Logged(28, 2));
  }
  // Any other pair that disagrees with the checksum is a mismatch (step 3).
  Mark();
  EXPECT_EQ(Decode(Row(DataBar14(1234567890123.0, 1, 1).single)).code, 0);
  EXPECT_TRUE(Logged(28, 3));
}

TEST_F(DataBarTest, OutputFormatOneDropsTheApplicationIdentifier) {
  UseCodes(kDataBar14 | kStacked14 | kLimited);
  options_.Code(Symbology::DataBar14).outFormat = 1;
  options_.Code(Symbology::DataBarLimited).outFormat = 1;
  EXPECT_EQ(Decode(Row(DataBar14(1234567890123.0).single)).text, "12345678901231");
  EXPECT_EQ(Decode(Row(DataBarLimited(1234567890.0))).text, Gtin("0001234567890").substr(2));
  // The stacked form has an option record of its own.
  const DataBar14Symbol s = DataBar14(1234567890123.0);
  const auto reads = DecodeAll({Row(s.top), Row(s.top), Row(s.bottom), Row(s.bottom)});
  EXPECT_EQ(reads[3].code, 24);
  EXPECT_EQ(reads[3].text, Gtin("1234567890123"));
  options_.Code(Symbology::DataBar14Stacked).outFormat = 1;
  const auto without = DecodeAll({Row(s.top), Row(s.top), Row(s.bottom), Row(s.bottom)});
  EXPECT_EQ(without[3].text, "12345678901231");
}

TEST_F(DataBarTest, StackedRowsAssembleOnTheFourthScanWithStackCmpOne) {
  UseCodes(kDataBar14 | kStacked14);
  const DataBar14Symbol s = DataBar14(4567890123456.0);
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "forward");
    d().ClearBuff();
    const auto reads = DecodeAll({Row(s.top, reversed), Row(s.top, reversed), Row(s.bottom, reversed), Row(s.bottom, reversed)});
    EXPECT_EQ(reads[0].code, 0);
    EXPECT_EQ(reads[1].code, 0);
    EXPECT_EQ(reads[2].code, 0);
    EXPECT_EQ(reads[3].code, 24);
    EXPECT_EQ(reads[3].text, Gtin("4567890123456"));
    if (!reversed) {
      // From 8 elements before the last confirmed finder, 21 elements.
      EXPECT_EQ(reads[3].start, 11 - 8);
      EXPECT_EQ(reads[3].end, 11 - 8 + 21);
    }
  }
}

TEST_F(DataBarTest, CollectedRowsAreForgottenByAnyDataBar14ReadAndByClearBuff) {
  const DataBar14Symbol s = DataBar14(4567890123456.0);
  const DataBar14Symbol other = DataBar14(1111111111111.0);
  struct Case {
    const char* name;
    std::uint32_t mask;
    std::function<void()> between;
  };
  const Case cases[] = {
      {"a single-row read", kDataBar14 | kStacked14, [&] { EXPECT_EQ(Decode(Row(other.single)).code, 17); }},
      // Read but not reported without the single-row bit: the memory is cleared all the same.
      {"a single row with only the stacked bit", kStacked14, [&] { EXPECT_EQ(Decode(Row(other.single)).code, 0); }},
      {"Decode_ClearBuff", kDataBar14 | kStacked14, [&] { d().ClearBuff(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseCodes(c.mask);
    d().ClearBuff();
    Decode(Row(s.top));
    Decode(Row(s.top));
    c.between();
    Mark();
    const auto reads = DecodeAll({Row(s.bottom), Row(s.bottom)});
    EXPECT_EQ(reads[1].code, 0);
    EXPECT_TRUE(Logged(28, 14)) << "a slot of the stacked memory is empty";
  }
}

TEST_F(DataBarTest, StackCmpSetsHowOftenACharacterIsSeenBeforeItIsKept) {
  const DataBar14Symbol s = DataBar14(4567890123456.0);
  struct Case {
    std::uint32_t stackCmp;
    std::vector<int> rows;  // 0 top, 1 bottom
    std::size_t readAt;     // index of the scan that reads; rows.size() for none
  };
  const Case cases[] = {
      {0, {0, 1}, 1},        // confirmed at once
      {1, {0, 1, 1}, 3},     // the top row seen once only
      {2, {0, 0, 1, 1}, 4},  // two repeats needed
      {2, {0, 0, 0, 1, 1, 1}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("StackCmp " + std::to_string(c.stackCmp) + " scans " + std::to_string(c.rows.size()));
    SetLaserValue(u"StackCmp", c.stackCmp);
    Fresh();
    UseCodes(kStacked14);
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      const Read r = Decode(Row(c.rows[k] == 0 ? s.top : s.bottom));
      EXPECT_EQ(r.code, k == c.readAt ? 24 : 0) << "scan " << k;
    }
  }
}

// A character is kept for a stacked symbol only after decodes of that very character in a row:
// another character decoded into the slot between (junk beside a row, even in the same scan)
// starts the count again and never confirms what the slot took first.
TEST_F(DataBarTest, OnlyRepeatedDecodesOfOneCharacterConfirmIt) {
  using databar::Character;
  const Character real{193, 8, 40, 30};
  const Character junk{21, 8, 12, 2};
  const Character otherFinder{193, 6, 40, 30};
  struct Case {
    const char* name;
    std::vector<Character> decodes;
    std::int32_t confirmed;  // value kept, -1 for none
  };
  const Case cases[] = {
      {"twice", {real, real}, 193},
      {"junk first, then the character once", {junk, real}, -1},
      {"junk between", {real, junk, real}, -1},
      {"junk, then the character twice", {junk, real, real}, 193},
      {"same value, another finder", {real, otherFinder}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    databar::StackedSlot memory;
    databar::Slot slot;
    for (const Character& decoded : c.decodes) {
      databar::SlotUpdate(slot, decoded, 0, 0, 300);
      databar::Confirm(memory, slot, decoded, 1, d().log, 28, 1);
    }
    EXPECT_EQ(memory.value, c.confirmed);
    if (c.confirmed != -1) {
      EXPECT_GE(memory.confidence, 1);
    }
  }
}

TEST_F(DataBarTest, AFinderTheRowsOwnElementsSeemToFormDoesNotBreakTheRowsConfirmation) {
  // A stacked symbol's top row scanned twice, the second time with another finder read before
  // the true one, then an empty scan and the bottom row twice (a corpus stream, read from the
  // end). The top row's outside character was decoded twice from the true finder, but the
  // false one's character between them reset its run: the symbol never completed.
  UseCodes(kDataBar14 | kStacked14);
  const std::vector<Widths> scans = {
      {29, 29, 29, 87, 493, 29, 58, 145, 29, 58, 29, 58, 29, 29, 29, 29, 145, 145, 87, 58, 29, 29, 29, 29, 174, 58, 58,
       29, 493, 87, 58, 29, 29, 87, 58, 116, 29, 29, 87},
      {58, 29, 116, 116, 58, 116, 116, 29, 87, 116, 348, 29, 58, 145, 29, 58, 29, 58, 29, 29, 29, 29, 145, 145, 87, 58,
       29, 29, 29, 29, 174, 58, 58, 29, 348, 29, 116, 87, 58, 116, 58, 116, 58},
      {29, 116, 29, 116, 464, 29, 29, 29, 29, 29, 29, 58, 29, 29, 29, 29, 58, 145, 29, 29, 58, 29, 29, 29, 58, 29, 58,
       29, 29, 87, 29, 29, 464, 29, 116, 116, 29, 87, 58, 29, 116, 116, 58},
      {58, 116, 87, 87, 87, 87, 29, 116, 29, 87, 551, 29, 29, 116, 87, 29, 29, 29, 58, 58, 58, 58, 203, 116, 29, 29, 29,
       87, 29, 29, 87, 116, 29, 29, 29, 29, 551, 29, 116, 29, 29, 29, 58, 29, 29},
      {551, 29, 29, 116, 87, 29, 29, 29, 58, 58, 58, 58, 203, 116, 29, 29, 29, 87, 29, 29, 87, 116, 29, 29, 29, 29, 551,
       58, 116, 58, 58, 116, 87},
  };
  const auto reads = DecodeAll(scans);
  for (std::size_t i = 0; i + 1 < reads.size(); ++i) EXPECT_EQ(reads[i].code, 0) << "scan " << i;
  EXPECT_EQ(reads.back().code, 24);
  EXPECT_EQ(reads.back().text, "0144720365604050");
}

TEST_F(DataBarTest, AFinderTheQuietZoneFormsWithJunkGivesWayToTheFinderOfBothCharacters) {
  // A stacked symbol read from the end at 28 counts a module (a corpus stream): top row twice,
  // separator rows twice, bottom row twice. In the first scan the junk before the 9-module quiet
  // zone, the quiet zone and the row's guard form the finder 1,3,9,1,1 exactly, and its one
  // character (the row's own first elements) fits as well as the true finder's: it went to the
  // stacked memory instead of the true one, and the top row was never confirmed.
  UseCodes(kDataBar14 | kStacked14);
  const std::vector<Widths> scans = {
      {28, 84, 252, 28, 28, 56, 28, 168, 56, 28, 28, 28, 28, 28, 112, 196, 56, 84, 28, 84, 56, 28, 112, 28, 28, 28, 252,
       84, 56, 28, 28, 112, 28, 84, 56},
      {112, 84, 84, 84, 56, 28, 112, 84, 84, 56, 252, 28, 28, 56, 28, 168, 56, 28, 28, 28, 28, 28, 112, 196, 56, 84, 28,
       84, 56, 28, 112, 28, 28, 28, 252, 28, 56, 28, 56, 84, 112, 56, 112},
      {84, 56, 252, 28, 56, 28, 28, 28, 28, 56, 28, 28, 28, 28, 28, 140, 196, 28, 28, 28, 28, 28, 112, 28, 28, 56, 28,
       28, 252, 28, 112},
      {84, 56, 112, 28, 28, 112, 252, 28, 56, 28, 28, 28, 28, 56, 28, 28, 28, 28, 28, 140, 196, 28, 28, 28, 28, 28, 112,
       28, 28, 56, 28, 28, 252, 56, 56, 28, 84, 112, 84, 112, 112, 28, 56},
      {28, 28, 252, 28, 28, 56, 28, 56, 112, 28, 28, 28, 112, 28, 140, 196, 28, 28, 28, 28, 28, 168, 28, 56, 28, 56, 28,
       28, 252, 28, 28, 84, 84, 112, 112, 28, 56},
      {84, 84, 112, 56, 112, 112, 84, 56, 252, 28, 28, 56, 28, 56, 112, 28, 28, 28, 112, 28, 140, 196, 28, 28, 28, 28,
       28, 168, 28, 56, 28, 56, 28, 28, 252, 28, 56, 84, 112, 56, 84, 28, 56, 84, 112},
  };
  const auto reads = DecodeAll(scans);
  for (std::size_t i = 0; i + 1 < reads.size(); ++i) EXPECT_EQ(reads[i].code, 0) << "scan " << i;
  EXPECT_EQ(reads.back().code, 24);
  EXPECT_EQ(reads.back().text, "0196883966978012");
}

TEST_F(DataBarTest, AnExpandedCharacterIsKeptFromTheFinderThatFitsItsPatternBest) {
  // A clean Expanded symbol read from its end (a corpus stream): the symbol's own elements seem
  // to form a finder of the same value before the true one, and the first character a slot
  // took was the one kept, so the checksum failed.
  UseCodes(kExpanded);
  const Widths w = {
      48, 32, 48, 64, 64, 16, 288, 16, 16, 16, 144, 32, 32, 16, 48, 16, 48, 48, 16, 64, 16, 32, 32, 80, 16, 16, 32,
      32, 32, 32, 32, 144, 16, 16, 16, 32, 48, 64, 16, 48, 32, 16, 32, 16, 16, 32, 16, 64, 32, 64, 16, 16, 80, 96,
      32, 32, 16, 64, 32, 32, 32, 16, 48, 32, 16, 48, 32, 64, 16, 16, 48, 48, 32, 128, 16, 16, 16, 48, 64, 80, 16,
      16, 16, 16, 32, 64, 48, 32, 32, 32, 16, 16, 16, 16, 64, 96, 48, 16, 16, 16, 96, 16, 48, 32, 32, 32, 32, 16,
      16, 16, 16, 64, 80, 32, 96, 80, 16, 16, 16, 16, 16, 64, 32, 80, 16, 32, 48, 32, 80, 16, 48, 16, 16, 16, 16,
      16, 64, 128, 16, 16, 32, 48, 16, 32, 64, 48, 16, 16, 288, 64, 64};
  const Read r = Decode(w);
  EXPECT_EQ(r.code, 19);
  EXPECT_EQ(r.text, "10RH,ANZ9YQZN6\x1D" "21502415067178");
}

TEST_F(DataBarTest, ShortScansAreNotAnalysed) {
  // One row of a stacked symbol: 25 elements, enough only when the stacked bit lowers the
  // minimum from 41 to 20.
  const Widths top = Row(DataBar14(1.0).top);
  UseCodes(kDataBar14);
  Mark();
  Decode(top);
  EXPECT_TRUE(Logged(28, 1));
  EXPECT_FALSE(Logged(28, 266)) << "no character was confirmed";
  UseCodes(kStacked14);
  Mark();
  Decode(top);
  Decode(top);
  EXPECT_TRUE(Logged(28, 266));
}

TEST_F(DataBarTest, LimitedReadsEitherWayUpToItsLinkageValue) {
  struct Case {
    double value;
    std::string text;
  };
  const Case cases[] = {
      {1234567890.0, Gtin("0001234567890")},
      {1999999999999.0, Gtin("1999999999999")},
      {2015133531096.0, Gtin("0000000000000")},  // the linkage flag alone
      {2015133531096.0 + 12345, Gtin("0000000012345")},
  };
  UseCodes(kLimited);
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(c.text + (reversed ? " reversed" : " forward"));
      const Read r = Decode(Row(DataBarLimited(c.value), reversed));
      EXPECT_EQ(r.code, 18);
      EXPECT_EQ(r.text, c.text);
      // The first data character follows the guard: index 2 forward, 3 from the other side.
      EXPECT_EQ(r.start, reversed ? 3 : 2);
      EXPECT_EQ(r.end, r.start + 42);
    }
  }
}

TEST_F(DataBarTest, LimitedNeedsMoreThan42Elements) {
  UseCodes(kLimited);
  Widths w = Row(DataBarLimited(1234567890.0));
  // The 42 elements alone, with a zero quiet zone at each side: too few.
  const Widths cut(w.begin() + 2, w.begin() + 44);
  EXPECT_EQ(Decode(cut).code, 0);
  EXPECT_EQ(Decode(w).code, 18);
}

// ---- Expanded ----

// Numeric pairs "12" (7 bits each: 8 + 11 x 1 + 2).
const std::string kPair12 = "0010101";

TEST_F(DataBarTest, ExpandedReadsInOneScanEitherWayFromFourCharactersUp) {
  struct Case {
    std::string bits;
    std::string text;
  };
  const Case cases[] = {
      {kPair12, "12"},  // S = 4: finders A1 A2, slots 0 to 3
      {kPair12 + kPair12 + kPair12 + kPair12 + kPair12, "1212121212"},
      {std::string(14, '0') + kPair12, "12"},  // latches to alphanumeric and back
  };
  UseCodes(kExpanded);
  for (const Case& c : cases) {
    const auto rows = DataBarExpanded(GeneralPurpose(c.bits));
    ASSERT_EQ(rows.size(), 1u);
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(c.text + (reversed ? " reversed" : " forward"));
      const Read r = Decode(Row(rows[0], reversed));
      EXPECT_EQ(r.code, 19);
      EXPECT_EQ(r.text, c.text);
    }
  }
  EXPECT_EQ(GeneralPurpose(kPair12).size(), 3u) << "the first case is a symbol of four characters";
}

TEST_F(DataBarTest, ExpandedFixedLengthMethodsCheckTheCharacterCount) {
  UseCodes(kExpanded);
  // "0100": AI 01 with indicator 9 and a weight 3103; 55 bits after the header: S = 6.
  std::string bits = "0" "0100";
  bits += std::string(40, '0');
  bits += "000000000000101";  // weight 5
  const std::vector<int> values = CharacterValues(bits);
  ASSERT_EQ(values.size(), 5u);
  const Read six = Decode(Row(DataBarExpanded(values)[0]));
  EXPECT_EQ(six.code, 19);
  EXPECT_EQ(six.text, Gtin("9000000000000") + "3103000005");
  Mark();
  EXPECT_EQ(Decode(Row(DataBarExpanded(values, 11, 7)[0])).code, 0);
  EXPECT_TRUE(Logged(32, 7)) << "method 0100 with S = 7";
}

TEST_F(DataBarTest, ExpandedVariableLengthBitsMustFitTheCharacterCount) {
  UseCodes(kExpanded);
  // 16 characters: the first variable-length bit 0 (even), the second 1 (15 or more).
  std::string data;
  while ((5 + data.size() + 11) / 12 + 1 < 16) data += kPair12;
  const std::vector<int> good = GeneralPurpose(data);
  ASSERT_EQ(good.size() + 1, 16u);
  ASSERT_EQ(good[0] >> 7 & 3, 1) << "bits 0 and 1";
  EXPECT_EQ(Decode(Row(DataBarExpanded(good)[0])).code, 19);
  std::vector<int> wrong = good;
  wrong[0] ^= 1 << 8;  // claims an odd count
  Mark();
  EXPECT_EQ(Decode(Row(DataBarExpanded(wrong)[0])).code, 0);
  EXPECT_TRUE(Logged(32, 6));
}

TEST_F(DataBarTest, ExpandedTextOutsideItsLimitsGives21AndCopiesNothing) {
  UseCodes(kExpanded | kExpandedStacked);
  const auto rows = DataBarExpanded(GeneralPurpose(kPair12 + kPair12 + kPair12), 1);  // "121212"
  Widths single = Row(DataBarExpanded(GeneralPurpose(kPair12 + kPair12 + kPair12))[0]);
  struct Case {
    Symbology option;
    std::uint8_t min, max;
    std::int32_t code;
  };
  const Case cases[] = {
      {Symbology::DataBarExpanded, 1, 6, 19},
      {Symbology::DataBarExpanded, 1, 5, 21},
      {Symbology::DataBarExpanded, 7, 74, 21},
      {Symbology::DataBarExpandedStacked, 1, 5, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.option)) + " " + std::to_string(c.min) + "-" + std::to_string(c.max));
    options_ = DefaultLzrOptions();
    options_.readCode = kExpanded | kExpandedStacked;
    options_.Code(c.option).min = c.min;
    options_.Code(c.option).max = c.max;
    d().SetOption(&options_);
    d().ClearBuff();
    Read r;
    if (c.option == Symbology::DataBarExpanded) {
      r = Decode(single);
    } else {
      std::vector<Widths> scans;
      for (const auto& row : rows) scans.insert(scans.end(), {Row(row), Row(row)});
      r = DecodeAll(scans).back();
    }
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.code == 21 ? "" : "121212");
    if (c.code == 21) {
      EXPECT_EQ(data_[0], 0) << "nothing copied";
    }
  }
}

TEST_F(DataBarTest, ExpandedStackedRowsEachSeenTwiceGive25OnTheLastScan) {
  UseCodes(kExpanded | kExpandedStacked);
  // Six characters: three finder pairs, so that no row holds a single character (such a row
  // is shorter than the 20 elements a scan must exceed).
  std::string data;
  for (int k = 0; k < 7; ++k) data += kPair12;
  ASSERT_EQ(GeneralPurpose(data).size() + 1, 6u);
  for (int pairsPerRow : {1, 2}) {
    SCOPED_TRACE(std::to_string(pairsPerRow) + " pairs a row");
    const auto rows = DataBarExpanded(GeneralPurpose(data), pairsPerRow);
    ASSERT_GE(rows.size(), 2u);
    d().ClearBuff();
    std::vector<Widths> scans;
    for (const auto& row : rows) scans.insert(scans.end(), {Row(row), Row(row)});
    const auto reads = DecodeAll(scans);
    for (std::size_t k = 0; k + 1 < reads.size(); ++k) EXPECT_EQ(reads[k].code, 0) << "scan " << k;
    EXPECT_EQ(reads.back().code, 25);
    EXPECT_EQ(reads.back().text, "12121212121212");
  }
}

// The data bit strings: method, bits (after the header) and text; an empty text with ok false
// is a failure.
TEST(ExpandedDataTest, BitStringsBecomeElementStrings) {
  using databar::EncodationMethod;
  const auto groups = [](std::initializer_list<unsigned> g) {
    std::string bits;
    for (unsigned v : g)
      for (int k = 9; k >= 0; --k) bits += (v >> k & 1) ? '1' : '0';
    return bits;
  };
  const auto binary = [](unsigned v, int n) {
    std::string bits;
    for (int k = n - 1; k >= 0; --k) bits += (v >> k & 1) ? '1' : '0';
    return bits;
  };
  const std::string gtin9 = groups({0, 0, 0, 0});  // 9000000000000
  struct Case {
    const char* name;
    EncodationMethod method;
    std::string bits;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"method 1", EncodationMethod::Gtin(), "0000" + groups({123, 456, 789, 12}), true, Gtin("0123456789012")},
      {"weight without date", EncodationMethod::WeightDate(0), gtin9 + binary(0, 4) + binary(12345, 16) + binary(38400, 16),
       true, Gtin("9000000000000") + "3100012345"},
      {"date 0", EncodationMethod::WeightDate(0), gtin9 + binary(1, 4) + binary(0, 16) + binary(0, 16), true,
       Gtin("9000000000000") + "3100" + "065536" + "11000100"},
      {"weight in pounds with date 17", EncodationMethod::WeightDate(7), gtin9 + binary(2, 4) + binary(0, 16) + binary(8065, 16),
       true, Gtin("9000000000000") + "3201" + "031072" + "17210101"},
      {"numeric tail 0 of 5 bits", EncodationMethod::General(), "00000", true, ""},
      {"numeric tail 1 of 5 bits", EncodationMethod::General(), "00010", true, "0"},
      {"trailing FNC1", EncodationMethod::General(), kPair12 + binary(8 + 11 * 1 + 10, 7), true, "121"},
      {"FNC1 inside", EncodationMethod::General(), binary(8 + 11 * 10 + 1, 7) + kPair12, true, "\x1D" "112"},
      {"alphanumeric", EncodationMethod::General(), "0000" + binary(32, 6) + binary(57, 6) + binary(58, 6), true, "AZ*"},
      {"alphanumeric 63", EncodationMethod::General(), "0000" + binary(63, 6) + kPair12, true, "^12"},
      {"ISO 646 letters", EncodationMethod::General(), "0000" "00100" + binary(64, 7) + binary(99, 7), true, "Aj"},
      // A five-bit digit with two bits of padding ends the ISO/IEC 646 state with seven bits left.
      {"ISO 646 digit before padding", EncodationMethod::General(), "0000" "00100" + binary(64, 7) + binary(12, 5) + "00",
       true, "A7"},
      {"ISO 646 253", EncodationMethod::General(), "0000" "00100" + binary(253, 8) + kPair12, true, "^12"},
      {"ISO 646 254", EncodationMethod::General(), "0000" "00100" + binary(254, 8) + kPair12, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    databar::BitString bits;
    for (std::size_t k = 0; k < c.bits.size(); ++k) bits.Write(k, 1, c.bits[k] == '1');
    databar::ElementString text;
    EventLog log;
    EXPECT_EQ(databar::ExpandedDecodeData(bits, c.bits.size(), c.method, text, log), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(text.bytes.data(), text.length), c.text);
    }
  }
}

TEST(ExpandedDataTest, TheBitStringHoldsTheLongestSymbolAndNothingMore) {
  databar::BitString bits;
  bits.Write(databar::BitString::kBits - 12, 12, 0xFFF);
  EXPECT_EQ(bits.Read(databar::BitString::kBits - 12, 12), 0xFFFu);
  bits.Write(databar::BitString::kBits - 4, 12, 0);  // would pass the end: ignored
  EXPECT_EQ(bits.Read(databar::BitString::kBits - 4, 4), 0xFu);
  EXPECT_EQ(bits.Read(databar::BitString::kBits - 2, 8), 0xC0u) << "bits past the end read as 0";
  bits.Write(0, 17, 0);  // more than 16 bits: ignored
  EXPECT_EQ(bits.Read(databar::BitString::kBits - 12, 12), 0xFFFu);
}

}  // namespace
}  // namespace kiv::lzr::testing
