#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "kivapp/kiv_assist.h"
#include "kivapp/kiv_format.h"
#include "kivapp/kiv_ini.h"
#include "platform/clock/clock.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

// Friday 1 March 2024 on the terminal's clock.
void FixToday() {
  kiv::clock::UseVirtual(false);
  ASSERT_TRUE(kiv::clock::SetLocalStart("2024-03-01T10:00:00"));
}

struct AssistCase {
  int kind;
  int width;
  int decimals;
  std::u16string text;
  std::u16string expected;
};

void PrintTo(const AssistCase& c, std::ostream* os) {
  *os << "kind" << c.kind << " width" << c.width << " decimals" << c.decimals << " " << testing::CaseText(c.text);
}

class AssistTest : public ::testing::TestWithParam<AssistCase> {
 protected:
  void SetUp() override { FixToday(); }
};

TEST_P(AssistTest, CompletesOrKeepsTheText) {
  const AssistCase& c = GetParam();
  std::u16string out = u"garbage";
  EXPECT_EQ(CKivAssist(c.kind, c.width, c.decimals).GetText(c.text.c_str(), out), 1);
  EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Assists, AssistTest,
    ::testing::Values(AssistCase{CKivAssist::kZeroPad, 5, 0, u"42", u"00042"},
                      AssistCase{CKivAssist::kZeroPad, 5, 0, u"1234567", u"1234567"},
                      AssistCase{CKivAssist::kZeroCut, 0, 2, u"007", u"7.00"},
                      AssistCase{CKivAssist::kZeroCut, 0, 0, u"007", u"7"},
                      AssistCase{CKivAssist::kZeroCut, 0, 2, u"12a", u"12a"},  // not a number after the cut
                      AssistCase{CKivAssist::kTimePad, 4, 0, u"9", u"9"},      // 9000 is no time
                      AssistCase{CKivAssist::kTimePad, 4, 0, u"12", u"1200"},
                      AssistCase{CKivAssist::kTimePad, 6, 0, u"1234", u"123400"},
                      AssistCase{CKivAssist::kDatePad, 8, 0, u"0315", u"20240315"},
                      AssistCase{CKivAssist::kDatePad, 8, 0, u"-1", u"20240229"},
                      AssistCase{CKivAssist::kDatePad, 8, 0, u"20240231", u"20240231"},  // no such day
                      AssistCase{CKivAssist::kDatePad, 8, 0, u"12345", u"12345"},
                      AssistCase{CKivAssist::kNone, 8, 2, u"007", u"007"},
                      AssistCase{CKivAssist::kZeroPad, 5, 0, u"", u""}));

struct FormatCase {
  int kind;
  std::u16string pattern;
  std::u16string text;
  std::u16string expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << "kind" << c.kind << " " << testing::CaseText(c.pattern) << " " << testing::CaseText(c.text);
}

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, ShowsTheStoredValue) {
  const FormatCase& c = GetParam();
  std::u16string out;
  CKivFormat(c.kind, c.pattern).GetText(c.text.c_str(), out);
  EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTest,
    ::testing::Values(FormatCase{CKivFormat::kTime, u"%HH:%MM", u"0930", u"09:30"},
                      FormatCase{CKivFormat::kTime, u"", u"0930", u"09:30"},
                      FormatCase{CKivFormat::kTime, u"%HH:%MM:%SS", u"093015", u"09:30:15"},
                      FormatCase{CKivFormat::kTime, u"%HH:%MM", u"093015", u"093015"},
                      FormatCase{CKivFormat::kDate, u"%Y/%M/%D", u"20240301", u"2024/03/01"},
                      FormatCase{CKivFormat::kDate, u"%Y/%M/%D", u"20240231", u"20240231"},  // not a date: raw
                      FormatCase{CKivFormat::kClock, u"%Y/%M/%D", u"20240231", u"2024/02/31"},
                      FormatCase{CKivFormat::kClock, u"%HH:%MM", u"0930", u"09:30"},
                      FormatCase{CKivFormat::kComma, u"0", u"1234567", u"1,234,567"},
                      FormatCase{CKivFormat::kComma, u"2", u"-1234.5", u"-1,234.50"},
                      FormatCase{CKivFormat::kComma, u"0", u"", u""},
                      FormatCase{CKivFormat::kComma, u"0", u"12a", u"12a"},
                      FormatCase{CKivFormat::kNone, u"%Y", u"20240301", u"20240301"}));

class RuleSectionTest : public testing::TerminalTest {
 protected:
  void OpenIni(std::u16string_view text) {
    WriteUtf16("INI/app.ini", text);
    ASSERT_EQ(ini_.Open(u"\\KIV\\INI\\app.ini"), 1);
  }
  CKivIni ini_;
};

TEST_F(RuleSectionTest, AssistSectionMapsControlsToRules) {
  OpenIni(u"[ASSIST]\r\n;No=CtrlID,AssistType,Len,DecimalLen\r\n01=2001,ZEROPAD,6,0\r\n02=2002,zeropad,6,0\r\n"
          u"03=2001,ZEROCUT,3,2\r\n05=2005,ZEROPAD,4,0\r\n");
  CKivAssistMan assists;
  assists.ReadSpec(ini_, u"ASSIST");
  ASSERT_NE(assists.GetAt(2001), nullptr);
  EXPECT_EQ(assists.GetAt(2001)->Kind(), CKivAssist::kZeroCut);  // the later entry replaces
  EXPECT_EQ(assists.GetAt(2001)->Decimals(), 2);
  EXPECT_EQ(assists.GetAt(2002)->Kind(), CKivAssist::kNone);     // names are case-sensitive
  EXPECT_EQ(assists.GetAt(2005), nullptr);                        // behind the gap
  std::u16string out;
  assists.GetText(3001, u"42", out);
  EXPECT_EQ(out, u"42");
}

// A rule read after its control was asked for (found or missing) is what the next look finds.
TEST_F(RuleSectionTest, RulesReadLaterAreFoundAfterEarlierAnswers) {
  OpenIni(u"[ASSIST]\r\n01=2001,ZEROPAD,6,0\r\n[ASSIST_MORE]\r\n01=2001,ZEROCUT,3,2\r\n02=2009,ZEROPAD,4,0\r\n");
  CKivAssistMan assists;
  assists.ReadSpec(ini_, u"ASSIST");
  ASSERT_NE(assists.GetAt(2001), nullptr);
  EXPECT_EQ(assists.GetAt(2001)->Kind(), CKivAssist::kZeroPad);
  EXPECT_EQ(assists.GetAt(2009), nullptr);
  assists.ReadSpec(ini_, u"ASSIST_MORE");
  ASSERT_NE(assists.GetAt(2009), nullptr);
  EXPECT_EQ(assists.GetAt(2009)->Kind(), CKivAssist::kZeroPad);
  ASSERT_NE(assists.GetAt(2001), nullptr);
  EXPECT_EQ(assists.GetAt(2001)->Kind(), CKivAssist::kZeroCut);
}

TEST_F(RuleSectionTest, FormatSectionNeedsWeekBeforeItsEntries) {
  FixToday();
  OpenIni(u"[FORMAT]\r\nWEEK=Su,Mo,Tu,We,Th,Fr,Sa\r\n;No=CtrlID,FormatType,Format\r\n"
          u"01=2001,DATE,%Y/%M/%D(%w)\r\n02=2002,COMMA,1\r\n\r\n"
          u"[FORMAT_NOWEEK]\r\n01=2001,DATE,%Y\r\n\r\n[FORMAT_LATEWEEK]\r\n01=2001,DATE,%Y\r\nWEEK=\r\n");
  CKivFormatMan formats;
  formats.ReadSpec(ini_, u"FORMAT");
  std::u16string out;
  formats.GetText(2001, u"20240301", out);
  EXPECT_EQ(out, u"2024/03/01(Fr)");
  formats.GetText(2002, u"1234", out);
  EXPECT_EQ(out, u"1,234.0");

  CKivFormatMan withoutWeek;
  withoutWeek.ReadSpec(ini_, u"FORMAT_NOWEEK");
  EXPECT_EQ(withoutWeek.GetAt(2001), nullptr);
  CKivFormatMan lateWeek;
  lateWeek.ReadSpec(ini_, u"FORMAT_LATEWEEK");
  EXPECT_EQ(lateWeek.GetAt(2001), nullptr);
}

}  // namespace
}  // namespace kiv::app
