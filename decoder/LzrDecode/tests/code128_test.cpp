// Code 128 through the decoder's request (both directions, positions, the check character, a
// start inside the symbol, the decode levels, the caller's buffer), and the value-to-text
// conversion on value lists.
#include <gtest/gtest.h>

#include "decoder_fixture.h"
#include "linear/code128_text.h"
#include "linear_symbols.h"

namespace kiv::lzr::testing {
namespace {

constexpr int kStartA = 103;
constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;
constexpr int kFnc1 = 102;
constexpr int kFnc2 = 97;
constexpr int kShift = 98;
constexpr int kFnc4B = 100;  // FNC4 in set B

class Code128Test : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    UseCodes(MaskOf(Symbology::Code128) | MaskOf(Symbology::Wpc));
  }
  LzrCodeOption& Options() { return options_.Code(Symbology::Code128); }
};

TEST_F(Code128Test, ReadsInBothDirectionsEndingOnTheTerminationBarOrAfterTheStart) {
  ForOwnCodesAndEveryCode([&] {
    const std::vector<std::uint32_t> m = Code128Modules({kStartB, 33, 66, 67, 99, 12, 34});  // "Abc" then set C "1234"
    const Widths forward = LinearScan(m);
    const auto n = static_cast<std::ptrdiff_t>(m.size());
    Read r = Decode(forward);
    EXPECT_EQ(r.code, 13);
    EXPECT_EQ(r.text, "Abc1234");
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.end, n);  // the termination bar
    r = Decode(Reversed(forward));
    EXPECT_EQ(r.code, 13);
    EXPECT_EQ(r.text, "Abc1234");
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.end, 1 + n);
  });
}

TEST_F(Code128Test, InkSpreadAtADozenCountsAModuleReadsInBothDirections) {
  ForOwnCodesAndEveryCode([&] {
    // Bars a third of a module wider, spaces as much narrower, twelve counts a module: the
    // start's five measured elements (three spaces, two bars) come to 8.7 modules, and a module
    // rounded down before the decision points read its five-module distance as six; backwards,
    // eighths of the stop's three one-module elements and of its two-module bar came out equal.
    SymbolOptions o;
    o.x = 12;
    o.quietModules = 40;
    const Widths w = InkSpread(Scan(Code128Modules({kStartB, 78, 61}), o), 4);  // "n]"
    for (bool reversed : {false, true}) {
      const Read r = Decode(reversed ? Reversed(w) : w);
      EXPECT_EQ(r.code, 13) << (reversed ? "reversed" : "forward");
      EXPECT_EQ(r.text, "n]") << (reversed ? "reversed" : "forward");
    }
  });
}

TEST_F(Code128Test, AWrongCheckCharacterFailsOnlyWhenTestedAndNeverReachesTheText) {
  const Widths w = LinearScan(Code128Modules({kStartB, 33, 34, 35}, 1));
  EXPECT_EQ(Decode(w).code, 20);
  EXPECT_EQ(Decode(Reversed(w)).code, 20);
  Options().chkd = 0;
  EXPECT_EQ(Decode(w).text, "ABC");
}

TEST_F(Code128Test, AStartBeforeTheStopOrAStopBeforeTheStartIsNotRead) {
  EXPECT_EQ(Decode(LinearScan(Code128Modules({kStartB, 33, kStartC, 34}))).code, 0);
  EXPECT_EQ(Decode(Reversed(LinearScan(Code128Modules({kStartB, 33, 34, kStop, 35})))).code, 0);
}

TEST_F(Code128Test, TheModuleReaderOfLevelOneReadsWhatTheEdgeReaderMisses) {
  // In the last data character a bar printed half a module wider and the space after it half a
  // module narrower: the distances on either side of the pair move by half a module each, across
  // the edge reader's decision points; the module reader rounds each element apart.
  Widths w = LinearScan(Code128Modules({kStartB, 33, 34, 35, 36, 37, 38}));
  w[39] += 5;
  w[40] -= 5;
  for (std::uint32_t level : {0u, 1u, 2u, 3u}) {
    options_.level = level;
    EXPECT_EQ(Decode(w).code, level == 1 || level == 2 ? 13 : 0) << "level " << level;
  }
}

TEST_F(Code128Test, TextLongerThanTheCallersBufferGivesTwentyOne) {
  // Set C with "]C1": 49 values make 98 digits and the prefix, 101 bytes.
  Options().max = 255;
  Options().outFormat = 0x04;
  std::vector<int> values = {kStartC, kFnc1};
  for (int i = 0; i < 48; ++i) values.push_back(i);
  EXPECT_EQ(Decode(LinearScan(Code128Modules(values))).text.size(), 99u);
  values.push_back(99);
  EXPECT_EQ(Decode(LinearScan(Code128Modules(values))).code, 21);
}

class Code128TextTest : public DecoderTest {
 protected:
  // The conversion of start and data values (check and stop appended).
  Read Convert(std::vector<int> values, std::uint8_t outFormat, std::uint8_t min = 1, std::uint8_t max = 98) {
    LzrCodeOption& o = options_.Code(Symbology::Code128);
    o.outFormat = outFormat;
    o.min = min;
    o.max = max;
    values.push_back(0);
    values.push_back(kStop);
    std::vector<std::uint8_t> v(values.begin(), values.end());
    return Collect({}, [&](const ReadBuffer& out) {
      return static_cast<std::int32_t>(linear::Code128Text(d(), v.data(), v.size(), out));
    });
  }
};

TEST_F(Code128TextTest, ValueListsBecomeText) {
  struct Case {
    const char* name;
    std::vector<int> values;
    std::uint8_t format;
    std::int32_t code;
    std::string text;
  };
  const Case cases[] = {
      {"set C", {kStartC, 12, 34, 56}, 0, 13, "123456"},
      {"shift to a control character", {kStartB, 33, kShift, 65}, 0, 13, "A\x01"},
      {"set A control character", {kStartA, 65, 33}, 0, 13, "\x01"
                                                              "A"},
      {"GS1-128 with prefix", {kStartC, kFnc1, 1, 23, kFnc1, 45}, 0x02 | 0x04, 13, "]C10123\x1D"
                                                                                  "45"},
      {"GS1-128 only, not GS1", {kStartC, 1, 23}, 0x02, 0, ""},
      {"every FNC1 a GS", {kStartC, kFnc1, 1, 23, kFnc1, 45}, 0x08, 13, "\x1D"
                                                                         "0123\x1D"
                                                                         "45"},
      {"FNC1 ignored", {kStartC, kFnc1, 1, 23, kFnc1, 45}, 0, 13, "012345"},
      {"one FNC4", {kStartB, kFnc4B, 33, 34}, 0x80, 13, "\xC1"
                                                        "B"},
      {"two FNC4s", {kStartB, kFnc4B, kFnc4B, 33, 34, kFnc4B, 35}, 0x80, 13, "\xC1\xC2"
                                                                             "C"},
      {"FNC4 not honoured", {kStartB, kFnc4B, 33}, 0, 13, "A"},
      {"FNC2 with 0x40", {kStartB, kFnc2, 33}, 0x40, 23, "A"},
      {"FNC2 without 0x40", {kStartB, kFnc2, 33}, 0, 13, "A"},
      {"raw", {kStartB, 33, 34}, 0x01, 13, std::string("\x68\x21\x22\x00\x6A", 5)},
      {"raw when not GS1", {kStartB, 33}, 0x10, 13, std::string("\x68\x21\x00\x6A", 4)},
      {"text when GS1", {kStartC, kFnc1, 12}, 0x10, 13, "12"},
      {"raw when GS1", {kStartC, kFnc1, 12}, 0x20, 13, std::string("\x69\x66\x0C\x00\x6A", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = Convert(c.values, c.format);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
  }
}

TEST_F(Code128TextTest, LengthLimitsCountTextOrRawDataValues) {
  // Text: "]C1" counts; raw: the data values, not the start, check and stop.
  EXPECT_EQ(Convert({kStartC, kFnc1, 12}, 0x02 | 0x04, 5, 5).code, 13);
  EXPECT_EQ(Convert({kStartC, kFnc1, 12}, 0x02 | 0x04, 6, 98).code, 21);
  EXPECT_EQ(Convert({kStartC, kFnc1, 12}, 0x02 | 0x04, 1, 4).code, 21);
  EXPECT_EQ(Convert({kStartB, 33, 34}, 0x01, 2, 2).code, 13);
  EXPECT_EQ(Convert({kStartB, 33, 34}, 0x01, 3, 98).code, 21);
}

}  // namespace
}  // namespace kiv::lzr::testing
