// Learning: the recent sets, the walk through the parameter table and its promotions, the
// narrow-element filter, the dumps, and what learning reads that the plain passes miss.
#include <gtest/gtest.h>

#include "bar_widths.h"
#include "decoder_fixture.h"
#include "spy_decoder.h"

namespace kiv::lzr::testing {
namespace {

class LearningTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    options_.learning = 1;
  }
  // A scan with a margin at every trial's copy: wide enough to survive every filter threshold.
  static Widths SpyScan() {
    Widths w{100000};
    for (int i = 0; i < 15; ++i) w.push_back(1000);
    return w;
  }
  // The parameter sets of the trials: the scan has one margin, so each trial calls the spy
  // once with start 1 (phase 0) and once with start 2 (phase 1).
  static std::vector<LearnParamSet> Trials(std::size_t fromCall = 0) {
    std::vector<LearnParamSet> sets;
    const auto& calls = CurrentSpy().calls;
    for (std::size_t i = fromCall; i < calls.size(); ++i)
      if (calls[i].learning && calls[i].start == 1) sets.push_back(calls[i].params);
    return sets;
  }
  // The spy reads only in learning's second pass when the condition holds.
  static void ReadInLearningWhen(bool (*condition)(const LearnParamSet&)) {
    static bool (*when)(const LearnParamSet&);
    when = condition;
    CurrentSpy().answer = [](const Decoder&, const SpyCall& c) { return c.learning && when(c.params) ? 8u : 0u; };
  }
};

LearnParamSet Defaults() {
  LearnParamSet s{};
  s[2] = s[3] = s[9] = s[10] = 1;
  return s;
}

TEST_F(LearningTest, AFailingScanTriesTheDefaultSetThenWalksAllTwentyNineTrials) {
  UseSpyOnly(d());
  Decode(SpyScan());
  const auto trials = Trials();
  ASSERT_EQ(trials.size(), 1u + 29u) << "the recent pass (slot 0), then the walk";
  EXPECT_EQ(trials[0], Defaults());
  EXPECT_EQ(trials[1], Defaults());
  // One parameter at a time, the others at their first values, in table order.
  const std::vector<std::pair<std::size_t, std::uint32_t>> expected = {
      {6, 1}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {9, 0}, {3, 0}, {10, 0}, {8, 1}, {8, 2}, {8, 3},
      {8, 4}, {1, 1}, {1, 2}, {7, 7}, {7, 1}, {7, 5}, {7, 3}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {2, 0}, {0, kParamEnd}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    LearnParamSet s = Defaults();
    s[expected[i].first] = expected[i].second;
    EXPECT_EQ(trials[2 + i], s) << "trial " << 2 + i;
  }
  // The walk is complete: the next failing scan starts it again.
  EXPECT_EQ(std::count(d().learning.counters.begin(), d().learning.counters.end(), 0u), 33);
}

TEST_F(LearningTest, TheBudgetCutsTheWalkAndTheNextScanContinuesIt) {
  UseSpyOnly(d());
  static std::uint32_t now;
  now = 0;
  d().tickCount = [] { return now += 2; };  // two milliseconds pass between looks at the clock
  Decode(SpyScan());
  const auto first = Trials();
  const std::size_t callsAfterFirst = CurrentSpy().calls.size();
  Decode(SpyScan());
  const auto second = Trials(callsAfterFirst);
  // Each scan: the recent pass's one trial, then the walk until more than 4 ms have passed
  // (two trials); the second scan's walk goes on where the first stopped.
  LearnParamSet w1 = Defaults(), w2 = Defaults(), w3 = Defaults(), w4 = Defaults();
  w2[6] = 1;
  w3[4] = 1;
  w4[4] = 2;
  EXPECT_EQ(first, (std::vector<LearnParamSet>{Defaults(), w1, w2}));
  EXPECT_EQ(second, (std::vector<LearnParamSet>{Defaults(), w3, w4}));
}

TEST_F(LearningTest, AWinPromotesItsValueAndItsSet) {
  UseSpyOnly(d());
  ReadInLearningWhen([](const LearnParamSet& p) { return p[4] == 3; });
  EXPECT_EQ(Decode(SpyScan()).code, 8);
  const ParamRow& row1 = d().learning.table[1];
  EXPECT_EQ(std::vector<std::uint32_t>(row1.begin(), row1.begin() + 10),
            (std::vector<std::uint32_t>{4, 0, 1, 3, 2, 4, 5, 6, 7, kParamEnd}));
  LearnParamSet winner = Defaults();
  winner[4] = 3;
  EXPECT_EQ(d().learning.recent[1], winner);
  EXPECT_EQ(d().learning.counters[1], 0u);

  // The same set winning again (now from the recent pass) moves it to slot 0.
  CurrentSpy().calls.clear();
  EXPECT_EQ(Decode(SpyScan()).code, 8);
  EXPECT_EQ(d().learning.recent[0], winner);
  EXPECT_EQ(d().learning.recent[1], Defaults());
}

TEST_F(LearningTest, RecentSlotsFillToSixAndTheLastIsOverwritten) {
  Learning& l = d().learning;
  for (std::uint32_t v = 1; v <= 6; ++v) {
    l.params = Defaults();
    l.params[4] = v;
    PromoteRecentSet(l);
  }
  for (std::uint32_t v = 1; v <= 4; ++v) EXPECT_EQ(l.recent[v][4], v);
  EXPECT_EQ(l.recent[5][4], 6u);
  EXPECT_EQ(l.recent[6][0], kParamEnd);
}

TEST_F(LearningTest, NarrowElementFilterMergesIntoTheElementBefore) {
  struct Case {
    std::int32_t threshold;
    Widths in;
    Widths out;
  };
  const Case cases[] = {
      {40, {500, 30, 20, 100, 50}, {550, 100, 50}},
      {0, {500, 30, 20}, {500, 30, 20}},
      {-5, {500, 30, 20}, {500, 30, 20}},
      {40, {500, 100, 30}, {500, 130}},       // no partner after the last: it counts 0
      {40, {500, 100, 0, 7, 7}, {500, 100}},  // a zero element ends the scan
  };
  for (const Case& c : cases) {
    Widths out(c.in.size());
    out.resize(FilterNarrowElements(c.threshold, c.in.size(), c.in.data(), out.data()));
    EXPECT_EQ(out, c.out);
  }
}

TEST_F(LearningTest, DumpsAppendTheTableAndTheRecentSetsByteForByte) {
  SetLaserValue(u"DecTblLog", 3);
  Fresh();
  UseSpyOnly(d());
  ReadInLearningWhen([](const LearnParamSet& p) { return p[4] == 3; });
  Decode(SpyScan());
  EXPECT_EQ(Content("device/LzrDecTbl.txt"),
            "  6  0  1\r\n"
            "  4  0  1  3  2  4  5  6  7\r\n"
            "  9  1  0\r\n"
            "  3  1  0\r\n"
            " 10  1  0\r\n"
            "  8  0  1  2  3  4\r\n"
            "  1  0  1  2\r\n"
            "  7  0  7  1  5  3\r\n"
            "  5  0  1  2  3  4  5\r\n"
            "  2  1  0\r\n"
            "  0  0\r\n"
            "\r\n\r\n");
  EXPECT_EQ(Content("device/LzrDecBak.txt"),
            "  0   0   1   1   0   0   0   0   0   1   1\r\n"
            "  0   0   1   1   3   0   0   0   0   1   1\r\n"
            "\r\n\r\n");
  Decode(SpyScan());
  EXPECT_EQ(Content("device/LzrDecBak.txt").size(), (2 * 45 + 4) + (2 * 45 + 4) + 0u) << "appended";

  SetLaserValue(u"DecTblLog", 0);
  Fresh();
  UseSpyOnly(d());
  ReadInLearningWhen([](const LearnParamSet&) { return true; });
  std::filesystem::remove(root_ / "device/LzrDecTbl.txt");
  Decode(SpyScan());
  EXPECT_FALSE(std::filesystem::exists(root_ / "device/LzrDecTbl.txt"));
}

TEST_F(LearningTest, LearningReadsAScanWithAShortQuietZoneThatThePlainPassesMiss) {
  // Quiet zones of five modules: the plain pass's margin asks for more than six times the
  // narrow elements after it, learning's tolerance sets for less. The EAN second set's spread
  // class is never neutral, so it grades a clean character 'B': the rank asked for is 'B'.
  SetLaserValue(u"RnkChk", 2);
  Fresh();
  const std::string digits = std::string("450123456789") + CheckDigit("450123456789");
  SymbolOptions o;
  o.quietModules = 5;
  const Widths w = Scan(Ean13Modules(digits), o);
  options_.learning = 0;
  EXPECT_EQ(Decode(w).code, 0);
  options_.learning = 1;
  const Read r = Decode(w);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.text, digits);
  EXPECT_EQ(r.start, 1);
  EXPECT_EQ(r.end, 60);
}

TEST_F(LearningTest, ScansThatOnceMisreadAreReadRightOrNotAtAll) {
  // Scans of the corpus, each read once as another symbol with a good check digit: learning's
  // trials (filtered and adjusted widths, other thresholds) each give a misclassified character
  // its chance, and a UPC-E or add-on is checked by nothing but its parity.
  struct Case {
    const char* name;
    std::string text;
    Widths widths;
  };
  const Case cases[] = {
      {"a jittered UPC-E", "00594420",
       {63, 46, 43, 60, 59, 61, 16, 46, 28, 60, 238, 14, 16, 12, 18, 18, 27, 49, 18, 43, 26, 18, 32, 16, 13,
        44, 11, 18, 47, 33, 18, 18, 43, 33, 31, 14, 26, 31, 13, 16, 17, 18, 16, 13, 239, 62, 34, 27, 12, 33,
        58}},
      {"an EAN-8 with a two-digit add-on and quiet zones of three modules", "2263495548",
       {13, 39, 39, 13, 13, 13, 26, 13, 26, 26, 26, 13, 26, 26, 13, 13, 13, 52, 13, 52, 13, 13, 13, 13, 13,
        13, 13, 13, 13, 39, 26, 39, 13, 13, 26, 13, 26, 39, 13, 13, 26, 39, 13, 13, 13, 13, 117, 13, 13, 26,
        13, 13, 39, 26, 13, 13, 13, 26, 13, 39, 39, 52, 52, 13, 13, 52, 26}},
  };
  options_.learning = 1;
  for (const Case& c : cases) {
    // The symbol with its add-on, the symbol alone, or nothing.
    const Read r = Decode(c.widths);
    EXPECT_EQ(c.text.rfind(r.text, 0), 0u) << c.name << " read as " << r.text;
  }
}

TEST_F(LearningTest, ABarWidenedToOnePointFourModulesReadsOnlyWithoutAGradeCheck) {
  // The first bar of the UPC-E's second digit ("2122") printed 1.4 modules wide: a tenth of a
  // module from its threshold, grade F. Only learning decodes here.
  Widths w = Scan(UpcEModules("01234565"));
  const std::size_t bar = kFirstBar + 7 + 1;
  ASSERT_EQ(w[bar], 10u);
  w[bar] = 14;
  w[bar + 1] -= 4;
  d().mainList[0] = [](Decoder&, const Element*, const Element*, const ReadBuffer&) { return 0u; };
  // (Rank 'B' is not asked: the learning row whose spaces' threshold is 1.3 modules measures the
  // bars by the modules the spaces leave, which puts this bar a quarter module from its threshold.)
  for (char rank : {'A', 'Z'}) {
    d().requiredRank = rank;
    d().learning = Learning();
    EXPECT_EQ(Decode(w).code, rank == 'Z' ? 7 : 0) << rank;
  }
}

}  // namespace
}  // namespace kiv::lzr::testing
