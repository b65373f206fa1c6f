// The frame: margin search, noise merge, the hardware-margin pass, the event log, bar-width
// adjustment and the request's limits.
#include <gtest/gtest.h>

#include "bar_widths.h"
#include "decoder_fixture.h"
#include "passes.h"
#include "spy_decoder.h"
#include "vmx/device.h"

namespace kiv::lzr::testing {
namespace {

class FrameTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    UseSpyOnly(d());
  }
  std::vector<std::ptrdiff_t> Starts() const {
    std::vector<std::ptrdiff_t> s;
    for (const SpyCall& c : CurrentSpy().calls) s.push_back(c.start);
    return s;
  }
};

TEST_F(FrameTest, MarginNeedsMoreThanSixTimesTheNextNarrowElement) {
  struct Case {
    std::uint32_t margin;
    std::uint32_t fourth;  // w[m+4]
    bool isMargin;
  };
  for (const Case& c : {Case{60, 3, false}, Case{61, 3, true}, Case{61, 2, false}, Case{61, 59, true}}) {
    SCOPED_TRACE(::testing::Message() << c.margin << " " << c.fourth);
    CurrentSpy() = {};
    // w[m+2] = w[m+3] = 10; the elements after are too narrow to be margins themselves.
    const Widths w{c.margin, 5, 10, 10, c.fourth, 10, 10, 10, 10, 10, 10, 10};
    Decode(w);
    const auto starts = Starts();
    // Sweep 1 hands the decoder m + 1, sweep 2 m + 2.
    EXPECT_EQ(starts, c.isMargin ? std::vector<std::ptrdiff_t>({1, 2}) : std::vector<std::ptrdiff_t>{});
  }
}

TEST_F(FrameTest, AFailedCheckOfAnEarlierCodeDoesNotHideALaterCodesRead) {
  // One margin at 0; the first reader takes the symbol for its own and fails its check. The
  // failure ends neither the margin's turns nor the pass: sweep 2 still runs, and the first
  // failure is the result when nothing reads.
  const Widths w{61, 5, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  d().mainList[0] = [](Decoder&, const Element*, const Element*, const ReadBuffer&) { return result::kCheckFailed; };
  d().mainList[1] = SpyDecode;
  d().listCount = 2;
  struct Case {
    std::uint32_t later;  // what the later reader answers
    std::int32_t code;
    std::string text;
  };
  for (const Case& c : {Case{5, 5, "SPY"}, Case{0, 20, ""}, Case{21, 20, ""}}) {
    SCOPED_TRACE(c.later);
    CurrentSpy() = {};
    CurrentSpy().answer = [later = c.later](const Decoder&, const SpyCall&) { return later; };
    const Read r = Decode(w);
    EXPECT_EQ(r.code, c.code);
    if (c.code == 5) {
      EXPECT_EQ(r.text, c.text);
    }
    EXPECT_EQ(Starts(), c.code == 5 ? std::vector<std::ptrdiff_t>{1} : std::vector<std::ptrdiff_t>({1, 2}));
  }
}

// A reader that reads "R<n>" over the elements [start, start + length).
template <char Name, std::ptrdiff_t Length, std::uint32_t Code>
std::uint32_t FixedRead(Decoder& d, const Element* start, const Element*, const ReadBuffer& out) {
  out.data[0] = 'R';
  out.data[1] = Name;
  *out.length = 2;
  d.symbolStart = start;
  d.symbolEnd = start + Length;
  return Code;
}

// A read over [start + Skip, start + Length) as "R" and its name.
template <char Name, std::ptrdiff_t Skip, std::ptrdiff_t Length, std::uint32_t Code>
std::uint32_t FixedRead(Decoder& d, const Element* start, const Element*, const ReadBuffer& out) {
  out.data[0] = 'R';
  out.data[1] = Name;
  *out.length = 2;
  d.symbolStart = start + Skip;
  d.symbolEnd = start + Length;
  return Code;
}

bool Tested(const LzrOptions&, std::uint32_t) { return true; }

TEST_F(FrameTest, AtOneMarginAReadInsideAnotherOrWithoutItsTestedCheckGivesWay) {
  // The first reader takes the first part of a symbol for a whole one; the later reader's read
  // holds it and more. A read inside the first, one of the same elements, or one that only
  // overlaps it stands back, unless it tested a check character that the first did not.
  const Widths w{61, 5, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  struct Case {
    SymbolDecoder later;
    CheckTested laterChecked;
    std::int32_t code;
    std::string text;
    std::ptrdiff_t start;
    std::ptrdiff_t end;
  };
  const Case cases[] = {
      {FixedRead<'2', 0, 8, 13>, nullptr, 13, "R2", 1, 9},  // holds [1, 6) and more
      {FixedRead<'2', 0, 3, 13>, Tested, 8, "R1", 1, 6},    // inside the first
      {FixedRead<'2', 0, 5, 13>, Tested, 8, "R1", 1, 6},    // the same elements: the list's order
      {FixedRead<'2', 2, 8, 13>, nullptr, 8, "R1", 1, 6},   // begins later, ends later
      {FixedRead<'2', 2, 8, 13>, Tested, 13, "R2", 3, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " [" << c.start << ", " << c.end << ")");
    d().mainList[0] = FixedRead<'1', 0, 5, 8>;
    d().mainList[1] = c.later;
    d().listChecks = {nullptr, c.laterChecked};
    d().listCount = 2;
    const Read r = Decode(w);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.end, c.end);
  }
}

TEST_F(FrameTest, AFailureAtOneMarginLeavesTheLaterMarginsTheirTurn) {
  // Margins at 0 and 3; the reader fails at the first (a length out of bounds) and reads at the
  // second. The failure is the pass's result only when nothing reads anywhere.
  const Widths w{1000, 10, 10, 1000, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  for (const bool secondReads : {true, false}) {
    SCOPED_TRACE(secondReads);
    CurrentSpy() = {};
    CurrentSpy().answer = [secondReads](const Decoder&, const SpyCall& c) {
      return c.start == 1 ? 21u : c.start == 4 && secondReads ? 16u : 0u;
    };
    const Read r = Decode(w);
    EXPECT_EQ(r.code, secondReads ? 16 : 21);
    EXPECT_EQ(r.start, secondReads ? 4 : 1);
  }
}

TEST_F(FrameTest, NoiseMergeAddsNarrowPredecessorsWithTheirPartners) {
  struct Case {
    std::uint16_t filterSwitch;
    std::vector<std::uint32_t> before;  // oldest first
    std::uint32_t candidate;
    std::uint32_t merged;
  };
  const Case cases[] = {
      {1, {300, 300, 400, 50}, 30, 480},    // H1 noise: + H1 + H2, then H3 is examined
      {0, {300, 300, 400, 50}, 30, 30},     // switch off: the width itself
      {1, {90, 90, 90, 90}, 30, 30},        // nothing narrow enough
      {1, {10, 90, 20, 90}, 5, 5 + 20 + 90},  // H1 wide, H2 merges with H3, nothing more
      {1, {7, 10, 90, 90}, 1, 1 + 10 + 7},  // H1, H2 wide; H3 merges with H4
  };
  for (const Case& c : cases) {
    d().filterSwitch = c.filterSwitch;
    d().filterWidth = 80;
    d().mergeHistory.fill(0);
    for (std::uint32_t w : c.before) MarginNoiseMerge(d(), w);
    EXPECT_EQ(MarginNoiseMerge(d(), c.candidate), c.merged);
  }
}

TEST_F(FrameTest, ShortArraysAndZeroMarginCountSkipTheSweeps) {
  CurrentSpy() = {};
  const Widths nine{1000, 10, 10, 10, 10, 10, 10, 10, 10};
  EXPECT_EQ(Decode(nine).code, 0);
  EXPECT_TRUE(Starts().empty());
  EXPECT_EQ(Decode(nine).end, 9) << "a sweep that runs out leaves SymbolEnd at the end";

  const Widths ten{1000, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  Decode(ten, 0, 0, 80);
  EXPECT_TRUE(Starts().empty());
  Decode(ten);
  EXPECT_EQ(Starts(), std::vector<std::ptrdiff_t>({1, 2}));
}

TEST_F(FrameTest, MarginCountLimitsTheMarginsTriedPerSweep) {
  // Margins at every third element.
  Widths w;
  for (int i = 0; i < 20; ++i) w.insert(w.end(), {1000, 10, 10});
  Decode(w, 0, 3, 80);
  EXPECT_EQ(Starts(), std::vector<std::ptrdiff_t>({1, 4, 7, 2, 5, 8}));
}

TEST_F(FrameTest, HardwareMarginPassStartsAfterEachMarkedElement) {
  CurrentSpy().answer = [](const Decoder&, const SpyCall& c) { return c.start == 6 ? 8u : 0u; };
  Widths w{500, 10, 10, 10, 10, 0x80000000u | 700, 10, 10, 10, 10, 10, 10, 0, 99, 99};
  Read r = DecodeHw(w);
  EXPECT_EQ(r.code, 8);
  EXPECT_EQ(Starts(), std::vector<std::ptrdiff_t>({6}));
  EXPECT_EQ(r.start, 0) << "SymbolStart is the array start";
  EXPECT_EQ(r.end, 12) << "the end of the copy, before the zero element";
  EXPECT_EQ(CurrentSpy().calls[0].elements, 6u);

  CurrentSpy().calls.clear();
  w[5] &= 0x7FFFFFFFu;
  EXPECT_EQ(DecodeHw(w).code, 0);
  EXPECT_TRUE(Starts().empty());
}

TEST_F(FrameTest, HardwareMarginCopyStopsAtTheCapacity) {
  Widths w(1100, 10);
  w[1049] |= 0x80000000u;  // beyond the 1024 that are copied
  w[9] |= 0x80000000u;
  DecodeHw(w);
  EXPECT_EQ(Starts(), std::vector<std::ptrdiff_t>({10}));
  EXPECT_EQ(CurrentSpy().calls[0].elements, 1014u);
}

TEST_F(FrameTest, ScansOverTheCapacityAreRefused) {
  CurrentSpy().answer = [](const Decoder&, const SpyCall&) { return 8u; };
  Widths w(1025, 10);
  w[0] = 1000;
  EXPECT_EQ(Decode(w).code, 0);
  EXPECT_TRUE(Starts().empty());
  w.pop_back();
  EXPECT_EQ(Decode(w).code, 8);
}

TEST_F(FrameTest, EventLogRingWrapsAndReportsItsLastEntry) {
  for (std::uint32_t i = 1; i <= 511; ++i) d().log.Append(100, i);
  std::uint32_t code = 0, a = 0, b = 0, c = 0;
  d().GetLogData(0, &code, nullptr, nullptr, nullptr);
  EXPECT_EQ(code, 511u);
  d().log.Append(101, 7, 8, 9);
  d().GetLogData(0, &code, nullptr, nullptr, nullptr);
  EXPECT_EQ(code, 1u);
  d().GetLogData(1, &code, &a, &b, &c);
  EXPECT_EQ((std::array{code, a, b, c}), (std::array<std::uint32_t, 4>{101, 7, 8, 9}));
  code = 55;
  d().GetLogData(512, &code, &a, &b, &c);
  EXPECT_EQ(code, 55u) << "beyond the ring: outputs left alone";
}

TEST_F(FrameTest, UnmappedLogWritesNothingAndDecodingGoesOn) {
  kiv::vmx::SetMappingFails(true);
  Fresh();
  UseSpyOnly(d());
  EXPECT_EQ(d().log.Append(1), EventLog::kNotMapped);
  std::uint32_t code = 55;
  d().GetLogData(0, &code, nullptr, nullptr, nullptr);
  EXPECT_EQ(code, 55u);
  CurrentSpy().answer = [](const Decoder&, const SpyCall&) { return 8u; };
  EXPECT_EQ(Decode({1000, 10, 10, 10, 10, 10, 10, 10, 10, 10}).code, 8);
}

TEST_F(FrameTest, AdjustBarWidthsChangesEverySecondElementByTheNarrowWidth) {
  struct Case {
    std::uint32_t value;
    std::uint32_t barInfo;
    Widths in;
    Widths out;
  };
  const Case cases[] = {
      {0x00000006, 1, {100, 10, 10, 10, 10, 10}, {106, 10, 16, 10, 16, 10}},  // add 0.6 from element 0
      {0x00000006, 0, {100, 10, 10, 10, 10, 10}, {100, 16, 10, 16, 10, 16}},  // other parity
      {0x80000006, 0, {100, 10, 10, 10, 10, 10}, {106, 10, 16, 10, 16, 10}},
      {0x4000000C, 1, {100, 10, 12, 10, 5, 10}, {88, 10, 1, 10, 7, 10}},     // 12 - 12 = 0 becomes 1
      {0x00000006, 1, {10, 10, 10, 10, 10, 10}, {10, 10, 10, 10, 10, 10}},    // no narrow element: copied
      {0, 1, {100, 10, 10, 10}, {100, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    Widths out(c.in.size());
    AdjustBarWidths(c.value, c.barInfo, c.in.size(), c.in.data(), out.data());
    EXPECT_EQ(out, c.out) << std::hex << c.value;
  }
}

TEST_F(FrameTest, GetAddressStaysWithinTheCallersArray) {
  // A read in the customised pass lies in the working copy; its positions come back by index.
  CurrentSpy().answer = [](const Decoder& dec, const SpyCall& c) {
    return dec.scanStart == dec.workCopy.data() && c.start == 1 ? 8u : 0u;
  };
  LzrCustomise table{};
  table.barWidth = 5;
  d().SetCustomise(&table, sizeof table);
  const Widths w{1000, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  const Read r = Decode(w);
  EXPECT_EQ(r.code, 8);
  EXPECT_EQ(r.start, 1);
  EXPECT_EQ(r.end, 11);
  // Nothing read: the last positions still point into this array.
  CurrentSpy().answer = nullptr;
  const Read none = Decode(w);
  EXPECT_GE(none.start, 0);
  EXPECT_LE(none.end, 11);
}

}  // namespace
}  // namespace kiv::lzr::testing
