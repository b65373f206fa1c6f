#include <functional>
#include <string>

#include "qdcmn_fixture.h"

namespace {

struct FormatCase {
  const char* name;
  std::function<win::BOOL(char16_t*)> call;
  const char16_t* expected;  // null: refused with the argument error
};

void RunCases(const FormatCase* begin, const FormatCase* end) {
  for (const FormatCase* c = begin; c != end; ++c) {
    char16_t out[kQdTextMax] = u"stale";
    QDError_SetError(0);
    const win::BOOL ok = c->call(out);
    if (c->expected != nullptr) {
      EXPECT_EQ(ok, 1) << c->name;
      EXPECT_EQ(std::u16string(out), c->expected) << c->name;
      EXPECT_EQ(QDError_GetError(), 0u) << c->name;
    } else {
      EXPECT_EQ(ok, 0) << c->name;
      EXPECT_EQ(QDError_GetError(), kQdErrArgument) << c->name;
    }
  }
}

TEST_F(QdcmnTest, PaddingSuppressionAndCommas) {
  const std::u16string long1023(1023, u'x');
  const FormatCase cases[] = {
      {"pad left", [](char16_t* b) { return QDFormat_PadSpaceLeft(b, u"AB", 5); }, u"   AB"},
      {"pad right", [](char16_t* b) { return QDFormat_PadSpaceRight(b, u"AB", 5); }, u"AB   "},
      {"pad zero", [](char16_t* b) { return QDFormat_PadZero(b, u"42", 5); }, u"00042"},
      {"longer text is kept whole", [](char16_t* b) { return QDFormat_PadZero(b, u"123456", 3); }, u"123456"},
      {"null text pads nothing", [](char16_t* b) { return QDFormat_PadSpaceLeft(b, nullptr, 2); }, u"  "},
      {"negative width", [](char16_t* b) { return QDFormat_PadSpaceLeft(b, u"AB", -1); }, nullptr},
      {"negative width right", [](char16_t* b) { return QDFormat_PadSpaceRight(b, u"AB", -3); }, nullptr},
      {"width past the buffer", [](char16_t* b) { return QDFormat_PadSpaceLeft(b, u"AB", 5000); }, nullptr},
      {"1023 characters fit", [&](char16_t* b) { return QDFormat_PadSpaceRight(b, long1023.c_str(), 0); },
       long1023.c_str()},
      {"1024 do not", [&](char16_t* b) { return QDFormat_PadSpaceRight(b, long1023.c_str(), 1024); }, nullptr},
      {"suppress 007", [](char16_t* b) { return QDFormat_SuppressZero(b, u"007"); }, u"7"},
      {"suppress 000", [](char16_t* b) { return QDFormat_SuppressZero(b, u"000"); }, u"0"},
      {"suppress 00.5", [](char16_t* b) { return QDFormat_SuppressZero(b, u"00.5"); }, u"0.5"},
      {"suppress empty", [](char16_t* b) { return QDFormat_SuppressZero(b, u""); }, u""},
      {"comma", [](char16_t* b) { return QDFormat_Comma(b, u"1234567.891", 2); }, u"1,234,567.89"},
      {"comma rounds up", [](char16_t* b) { return QDFormat_Comma(b, u"999.995", 2); }, u"1,000.00"},
      {"comma negative", [](char16_t* b) { return QDFormat_Comma(b, u"-1234", 0); }, u"-1,234"},
      {"comma leading zero", [](char16_t* b) { return QDFormat_Comma(b, u".5", 1); }, u"0.5"},
      {"comma pads decimals", [](char16_t* b) { return QDFormat_Comma(b, u"12", 3); }, u"12.000"},
      {"comma of nothing", [](char16_t* b) { return QDFormat_Comma(b, nullptr, 0); }, u"0"},
      {"comma of abc", [](char16_t* b) { return QDFormat_Comma(b, u"abc", 2); }, nullptr},
      {"comma of an exponent", [](char16_t* b) { return QDFormat_Comma(b, u"1e5", 0); }, nullptr},
      {"comma with -1 decimals", [](char16_t* b) { return QDFormat_Comma(b, u"1", -1); }, nullptr},
  };
  RunCases(std::begin(cases), std::end(cases));
}

TEST_F(QdcmnTest, DatesTimesAndTheirCompletion) {
  StartAt("2023-12-31T18:30:00");
  const QdFormatSpec unsetWidth{kQdFmtZeroPad, 255, 255, nullptr};
  const QdFormatSpec zeroFirst{kQdFmtZeroPad | kQdFmtSuppressZero, 6, 255, nullptr};
  const QdFormatSpec suppress{kQdFmtSuppressZero | kQdFmtComma, 0, 255, nullptr};
  const QdFormatSpec comma{kQdFmtComma, 0, 255, nullptr};
  const QdFormatSpec date{kQdFmtDate, 0, 0, u"yyyy'/'MM'/'dd ddd"};
  const QdFormatSpec dateNoPicture{kQdFmtDate, 0, 0, nullptr};
  const QdFormatSpec time{kQdFmtTime, 0, 0, u"tt h:mm"};
  const QdFormatSpec none{0x80, 0, 0, nullptr};
  const FormatCase cases[] = {
      {"mmdd before today lies next year", [](char16_t* b) { return QDFormat_PadDate(b, u"0101"); }, u"20240101"},
      {"mmdd today stays", [](char16_t* b) { return QDFormat_PadDate(b, u"1231"); }, u"20231231"},
      {"yymmdd", [](char16_t* b) { return QDFormat_PadDate(b, u"240315"); }, u"20240315"},
      {"yyyymmdd", [](char16_t* b) { return QDFormat_PadDate(b, u"20240315"); }, u"20240315"},
      {"other length", [](char16_t* b) { return QDFormat_PadDate(b, u"315"); }, nullptr},
      {"date picture", [](char16_t* b) { return QDFormat_Date(b, u"yyyy年M月d日(ddd)", u"20240101"); },
       u"2024年1月1日(月)"},
      {"date without picture", [](char16_t* b) { return QDFormat_Date(b, nullptr, u"20240101"); }, u"20240101"},
      {"invalid date", [](char16_t* b) { return QDFormat_Date(b, u"yyyy", u"20240230"); }, nullptr},
      {"time picture", [](char16_t* b) { return QDFormat_Time(b, u"HH:mm:ss", u"070509"); }, u"07:05:09"},
      {"time hour 24", [](char16_t* b) { return QDFormat_Time(b, u"HH", u"240000"); }, nullptr},
      {"time of 5 digits", [](char16_t* b) { return QDFormat_Time(b, u"HH", u"07050"); }, nullptr},
      {"request zero pad", [&](char16_t* b) { return QDFormat_GetFormatText(b, u"42", &zeroFirst); }, u"000042"},
      {"request unset width", [&](char16_t* b) { return QDFormat_GetFormatText(b, u"42", &unsetWidth); }, nullptr},
      {"request suppress first", [&](char16_t* b) { return QDFormat_GetFormatText(b, u"001234", &suppress); },
       u"1234"},
      {"request comma", [&](char16_t* b) { return QDFormat_GetFormatText(b, u"1234", &comma); }, u"1,234"},
      {"request date", [&](char16_t* b) { return QDFormat_GetFormatText(b, u"20240102", &date); },
       u"2024/01/02 火"},
      {"request date without picture", [&](char16_t* b) { return QDFormat_GetFormatText(b, u"1", &dateNoPicture); },
       nullptr},
      {"request time", [&](char16_t* b) { return QDFormat_GetFormatText(b, u"183000", &time); }, u"午後 6:30"},
      {"request none copies", [&](char16_t* b) { return QDFormat_GetFormatText(b, u"abc", &none); }, u"abc"},
      {"no request copies", [](char16_t* b) { return QDFormat_GetFormatText(b, u"abc", nullptr); }, u"abc"},
  };
  RunCases(std::begin(cases), std::end(cases));
}

struct KeyCase {
  win::DWORD key, flags;
  const char16_t* expected;
};

TEST_F(QdcmnTest, KeyCaptionsAroundTheText) {
  const KeyCase cases[] = {
      {0x70, 0x311, u"(F1) Save"}, {0x61, 0x312, u"Save (&1)"}, {0x61, 0x211, u"(&1)Save"},
      {0x0D, 0x120, u"ENT. Save"}, {0x0D, 0x140, u"ENT: Save"}, {0x08, 0x000, u"Save"},
      {0x0C, 0x002, u"SaveCLR"},   {0x0C, 0x122, u"Save .CLR"}, {0x0C, 0x142, u"Save :CLR"},
      {0x26, 0x011, u"(↑)Save"},   {0x00, 0x011, u"()Save"},    {0x1A5, 0x001, u"RSave"},
  };
  for (const KeyCase& c : cases) {
    char16_t out[64];
    EXPECT_EQ(QDFormat_Key(out, u"Save", c.key, c.flags), 1);
    EXPECT_EQ(std::u16string(out), c.expected) << std::hex << c.key << " " << c.flags;
  }
}

TEST_F(QdcmnTest, ArrowsHaveNoCaptionOutsideJapan) {
  UseWithIni("[machine]\nkind=terminal\nlangid=0x0409\n");
  char16_t out[64];
  EXPECT_EQ(QDFormat_Key(out, u"Up", 0x26, 0x011), 1);
  EXPECT_EQ(std::u16string(out), u"()Up");
  EXPECT_EQ(QDFormat_Key(out, u"Go", 0x0D, 0x011), 1);
  EXPECT_EQ(std::u16string(out), u"(ENT)Go");
}

TEST_F(QdcmnTest, TextHelpers) {
  char16_t out[8];
  EXPECT_EQ(QDText_Copy(out, u"ABCDE", 3), 1);
  EXPECT_EQ(std::u16string(out), u"AB");
  EXPECT_EQ(QDText_Copy(out, u"ABCDE", 0), 1);
  EXPECT_EQ(QDText_Copy(out, u"ABCDE", -1), 0);
  EXPECT_EQ(QDError_GetError(), kQdErrArgument);

  EXPECT_EQ(QDText_CompareLeft(u"ABCD", u"AB"), 0);
  EXPECT_EQ(QDText_CompareLeft(u"A", u"AB"), 1);
  EXPECT_EQ(QDText_CompareLeft(u"ABCD", u"AC"), -1);
  EXPECT_EQ(QDText_CompareLeft(u"AD", u"AC"), 1);
  EXPECT_EQ(QDText_CompareLeft(nullptr, u"A"), -1);

  int digits = -9, places = -9, negative = -9;
  EXPECT_EQ(QDText_GetDecimalLength(u"-12.345", &digits, &places, &negative), 1);
  EXPECT_EQ(digits, 2);
  EXPECT_EQ(places, 3);
  EXPECT_EQ(negative, 1);
  EXPECT_EQ(QDText_GetDecimalLength(u"7", &digits, &places, nullptr), 1);
  EXPECT_EQ(digits, 1);
  EXPECT_EQ(places, 0);
  EXPECT_EQ(QDText_GetDecimalLength(u"-7", nullptr, nullptr, &negative), 1);
  EXPECT_EQ(negative, 0) << "the sign is read with the integer digits only";
}

}  // namespace
