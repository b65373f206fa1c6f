/*
 * Checks the byte-level helpers for frames and for the date, time and number texts behind their
 * fields. A frame here is a five-byte header, the data and a two-byte check, low byte first;
 * worked vectors go through SealFrame and then back through VerifyCheck. The text tests feed in
 * bare texts as well as whole steps such as "T 2024-01-02$03:04:05", and pin down which inputs
 * parse, which give zero or an error code, and what a failed parse leaves in its output.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kivzlynk/frame_format.h"
#include "kivzlynk/frame_text_args.h"

namespace kiv::zly {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The length bytes are typed out by hand too, so a wrong length written by SealFrame shows up
// against them.
struct CheckVector {
  const char* name;
  Bytes headerAndData;  // check left out
  std::uint16_t check;
};

class SealedFrames : public testing::TestWithParam<CheckVector> {};

TEST_P(SealedFrames, CheckIsTheTwosComplementOfTheByteSum) {
  const CheckVector& v = GetParam();
  Bytes frame = v.headerAndData;
  // The two added bytes hold the check's place. They are zero, so they could not change the sum:
  // for ShortReplySt 0x53 + 0x74 + 0x02 is 0xC9, and 0x10000 - 0xC9 is 0xFF37.
  frame.resize(frame.size() + 2);
  EXPECT_EQ(ComputeCheck(frame), v.check);

  // The header is left zero on purpose, so the comparison below proves that SealFrame writes all
  // five header bytes itself. The data must be in place before the call, because the check is
  // summed over it.
  Bytes sealed(frame.size());
  std::copy(v.headerAndData.begin() + kFrameHeaderSize, v.headerAndData.end(), sealed.begin() + kFrameHeaderSize);
  const std::size_t n = SealFrame(sealed, v.headerAndData[0], v.headerAndData[1], v.headerAndData[2],
                                  static_cast<std::uint16_t>(v.headerAndData.size() - kFrameHeaderSize));
  ASSERT_EQ(n, frame.size());
  Bytes expected = v.headerAndData;
  expected.push_back(static_cast<std::uint8_t>(v.check & 0xFF));
  expected.push_back(static_cast<std::uint8_t>(v.check >> 8));
  EXPECT_EQ(sealed, expected);
  EXPECT_TRUE(VerifyCheck(sealed));

  sealed[n - 2] ^= 0x01;  // a check off by one
  EXPECT_FALSE(VerifyCheck(sealed));
}

// WrappingSum traced: the header adds 126 and the data 300 * 255, together 76626; 16 bits keep
// 11090 (0x2B52), whose complement is 0xD4AE. The names become part of the test names, so they
// must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    WorkedVectors, SealedFrames,
    testing::Values(CheckVector{"ShortReplySt", {0x00, 0x53, 0x74, 0x02, 0x00, 0x00, 0x00}, 0xFF37},
                    CheckVector{"EmptyBuzzer", {0x01, 0x47, 0x00, 0x00, 0x00}, 0xFFB8},
                    CheckVector{"NormalEnd", {0x01, 0x45, 0x00, 0x02, 0x00, 0x00, 0x00}, 0xFFB8},
                    CheckVector{"FormatDriveR", {0x01, 0x45, 0x00, 0x02, 0x00, 0x00, 0xED}, 0xFECB},
                    // A sum that needs its 16 bits: 300 bytes of 0xFF.
                    CheckVector{"WrappingSum",
                                [] {
                                  Bytes b{0x01, 0x50, 0x00, 0x2C, 0x01};
                                  b.resize(5 + 300, 0xFF);
                                  return b;
                                }(),
                                0xD4AE}),
    [](const testing::TestParamInfo<CheckVector>& info) { return std::string(info.param.name); });

TEST(FrameLayout, LengthCountsDataOnlyAndFieldsAreLittleEndian) {
  const Bytes frame{0x01, 0x53, 0x74, 0x07, 0x00, 1, 2, 3, 4, 5, 6, 7, 0, 0};
  EXPECT_EQ(FrameDataLength(frame), 7);
  // 5 header bytes, 7 data bytes and 2 check bytes.
  EXPECT_EQ(FrameLength(frame), 14u);
  EXPECT_EQ(ReadLe32(&frame[5]), 0x04030201u);

  std::uint8_t date[4];
  // A packed date holds the day in the top byte, then the month, then the year in the low 16 bits:
  // 0x090307E8. The field keeps day and month first but stores the year low byte first, so it is
  // not the packed value written out in either byte order.
  WriteDateField(date, PackDate(9, 3, 2024));
  EXPECT_EQ(Bytes(date, date + 4), (Bytes{9, 3, 0xE8, 0x07}));
  EXPECT_EQ(ReadDateField(date), 0x090307E8u);
}

struct DateCase {
  std::uint32_t packed;
  bool valid;
};

TEST(FrameValidators, DatesAndTimesWithinTheirRanges) {
  const DateCase dates[] = {{PackDate(1, 1, 1), true},    {PackDate(31, 12, 2079), true}, {PackDate(0, 1, 2024), false},
                            {PackDate(32, 1, 2024), false}, {PackDate(1, 0, 2024), false},  {PackDate(1, 13, 2024), false},
                            {PackDate(1, 1, 0), false}};
  for (const auto& c : dates) EXPECT_EQ(IsValidDate(c.packed), c.valid) << std::hex << c.packed;

  // Times are ordered second, minute, hour, so the refused cases are second 60, minute 60 and hour
  // 24.
  EXPECT_TRUE(IsValidTime({59, 59, 23}));
  EXPECT_FALSE(IsValidTime({60, 0, 0}));
  EXPECT_FALSE(IsValidTime({0, 60, 0}));
  EXPECT_FALSE(IsValidTime({0, 0, 24}));
}

TEST(FrameFields, CopyFieldStopsAtAnEmbeddedNul) {
  const Bytes field{'a', 'b', 0, 'c'};
  EXPECT_EQ(CopyField(field), "ab");
  EXPECT_EQ(CopyField(std::span(field).first(0)), "");
}

struct DateTextCase {
  const char* text;
  std::uint32_t packed;
};

class DateText : public testing::TestWithParam<DateTextCase> {};

// A result of 0 means that no date was found; it cannot be mistaken for a real one, since day 0 is
// not valid.
TEST_P(DateText, Parses) { EXPECT_EQ(ParseDateText(GetParam().text), GetParam().packed) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Texts, DateText,
    testing::Values(DateTextCase{"2024-03-09", 0x090307E8}, DateTextCase{"2024/03/09", 0},  // no "-": missing date
                    DateTextCase{"FFFFFFFF", 0}, DateTextCase{"T 2024-01-02$03:04:05", PackDate(2, 1, 2024)},
                    DateTextCase{"2024-1-2", PackDate(2, 1, 2024)}, DateTextCase{"2024-01-31/x", PackDate(31, 1, 2024)},
                    DateTextCase{"2024-0x1-05", PackDate(5, 1, 2024)},  // only digits count
                    // The year begins four characters before the dash, but never before the text.
                    DateTextCase{"24-05-06", PackDate(6, 5, 24)}, DateTextCase{"-05-06", PackDate(6, 5, 0)},
                    // Year and month must lie within ten characters.
                    DateTextCase{"2024-00005-06", PackDate(6, 5, 2024)}, DateTextCase{"2024-000005-06", 0},
                    DateTextCase{"2024-0000005-06", 0}, DateTextCase{"2024-05", 0}));

TEST(TimeText, StoresSecondMinuteHour) {
  TimeBytes t{};
  ASSERT_EQ(ParseTimeText("12:34:56", t), 0);
  EXPECT_EQ(t, (TimeBytes{56, 34, 12}));
  ASSERT_EQ(ParseTimeText("T 2024-01-02$03:04:05", t), 0);
  EXPECT_EQ(t, (TimeBytes{5, 4, 3}));
  ASSERT_EQ(ParseTimeText("1:02:03:04", t), 0);  // hour from the text's start; fourth group ignored
  EXPECT_EQ(t, (TimeBytes{3, 2, 1}));
  ASSERT_EQ(ParseTimeText("12:34", t), 0);  // a missing second is 0
  EXPECT_EQ(t, (TimeBytes{0, 34, 12}));
  ASSERT_EQ(ParseTimeText("$3:04:05$x", t), 0);
  EXPECT_EQ(t, (TimeBytes{5, 4, 3}));

  // The sevens show that a failed parse writes nothing, not even the groups it had already read.
  // Text without a colon is reported as missing, while a bad or empty group is reported as
  // malformed.
  TimeBytes untouched{7, 7, 7};
  EXPECT_EQ(ParseTimeText("FFFFFF", untouched), kNoTimeText);
  for (const char* bad : {"12:3O:00", "1O:30:00", "12::00", "12:30:0x", "x:30:00"}) {
    EXPECT_EQ(ParseTimeText(bad, untouched), kBadTimeText) << bad;
  }
  EXPECT_EQ(untouched, (TimeBytes{7, 7, 7}));
}

TEST(NumberText, DecimalByteWrapsAndDigitsCheck) {
  EXPECT_EQ(ParseDecimalByte("255"), 255);
  EXPECT_EQ(ParseDecimalByte("256"), 0);
  EXPECT_EQ(ParseDecimalByte(""), 0);
  // An empty text passes IsDigits and parses as 0, so a caller that needs a number must test for
  // emptiness itself.
  EXPECT_TRUE(IsDigits(""));
  EXPECT_TRUE(IsDigits("0123456789"));
  EXPECT_FALSE(IsDigits("12a"));
  EXPECT_FALSE(IsDigits(" 1"));
}

}  // namespace
}  // namespace kiv::zly
