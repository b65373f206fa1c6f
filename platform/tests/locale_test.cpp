#include "platform/machine/locale.h"

#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "temp_machine.h"

namespace {

class LocaleTest : public kiv::testing::TempMachine {};

struct PictureCase {
  const char* langid;
  const char16_t* picture;
  const char16_t* expected;
};

TEST_F(LocaleTest, DateAndTimePicturesInBothLanguages) {
  win::SYSTEMTIME at{};
  at.wYear = 2024;
  at.wMonth = 3;
  at.wDay = 5;
  at.wHour = 0;
  at.wMinute = 7;
  at.wSecond = 9;
  const PictureCase dates[] = {
      {"0x0411", u"yyyy/MM/dd", u"2024/03/05"},           {"0x0411", u"yy.M.d", u"24.3.5"},
      {"0x0411", u"ggyyyy年M月d日 dddd", u"西暦2024年3月5日 火曜日"}, {"0x0409", u"dddd, MMMM d", u"Tuesday, March 5"},
      {"0x0409", u"ddd MMM", u"Tue Mar"},                 {"0x0409", u"'day' d ''yy", u"day 5 '24"},
  };
  for (const PictureCase& c : dates) {
    UseWithIni(std::string("[machine]\nlangid=") + c.langid + "\n");
    EXPECT_EQ(kiv::locale::FormatDate(at, c.picture), std::u16string(c.expected)) << kiv::text::Utf16ToUtf8(c.picture);
  }
  const PictureCase times[] = {
      {"0x0411", u"tt h:mm:ss", u"午前 12:07:09"}, {"0x0409", u"HH:mm t", u"00:07 A"},
      {"0x0409", u"H:m:s tt", u"0:7:9 AM"},
  };
  for (const PictureCase& c : times) {
    UseWithIni(std::string("[machine]\nlangid=") + c.langid + "\n");
    EXPECT_EQ(kiv::locale::FormatTime(at, c.picture), std::u16string(c.expected)) << kiv::text::Utf16ToUtf8(c.picture);
  }
  at.wDay = 30;
  at.wMonth = 2;
  EXPECT_FALSE(kiv::locale::FormatDate(at, u"d"));
  at.wHour = 24;
  EXPECT_FALSE(kiv::locale::FormatTime(at, u"H"));
  EXPECT_EQ(kiv::locale::EnglishCountryName(0x0411), u"Japan");
  EXPECT_EQ(kiv::locale::EnglishCountryName(0x0000), u"");
}

struct NumberCase {
  const char16_t* number;
  int decimals;
  const char16_t* expected;  // null: refused
};

TEST_F(LocaleTest, NumbersGroupRoundAndRefuseOtherText) {
  const NumberCase cases[] = {
      {u"1234567.891", 2, u"1,234,567.89"}, {u"-0.004", 2, u"0.00"},  {u"-0.005", 2, u"-0.01"},
      {u"999999.5", 0, u"1,000,000"},       {u"123", 0, u"123"},       {u"007", 1, u"7.0"},
      {u"1e5", 0, nullptr},                 {u"+1", 0, nullptr},       {u"1.2.3", 0, nullptr},
      {u"-", 0, nullptr},                   {u"1", 10, nullptr},       {u"", 0, nullptr},
  };
  for (const NumberCase& c : cases) {
    const auto out = kiv::locale::FormatNumber(c.number, c.decimals);
    if (c.expected == nullptr) EXPECT_FALSE(out) << kiv::text::Utf16ToUtf8(c.number);
    else EXPECT_EQ(out, std::u16string(c.expected)) << kiv::text::Utf16ToUtf8(c.number);
  }
}

}  // namespace
