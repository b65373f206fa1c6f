#include "kivapp/kiv_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "kivapp/numbered_list.h"
#include "platform/codepage/codepage.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

class KivIniTest : public testing::TerminalTest {
 protected:
  // Opens text written as UTF-16LE with its mark (or, when ansi, in the machine's code page).
  void OpenText(std::u16string_view text, bool ansi = false) {
    if (ansi) {
      WriteBytes("INI/test.ini", kiv::codepage::Utf16ToAnsi(text));
    } else {
      WriteUtf16("INI/test.ini", text);
    }
    ASSERT_EQ(ini_.Open(u"\\KIV\\INI\\test.ini"), 1);
  }

  std::u16string Value(const char16_t* key, const char16_t* fallback = u"<default>") {
    std::u16string value;
    ini_.GetValue(key, fallback, value);
    return value;
  }

  CKivIni ini_;
};

class KivIniEncodingTest : public KivIniTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KivIniEncodingTest, Utf16AndAnsiFilesReadAlike) {
  OpenText(u"; comment\r\n[INFO]\r\nNAME = 日本 語 \r\n  ;indented=yes\r\n\r\n[NEXT]\r\nKEY=\"x\"\r\n", GetParam());
  ASSERT_GE(ini_.MoveSection(u"INFO"), 0);
  EXPECT_EQ(Value(u"NAME"), u"日本 語");
  EXPECT_EQ(Value(u"  ;indented"), u"<default>");  // keys are trimmed: the line's key is ";indented"
  EXPECT_EQ(Value(u";indented"), u"yes");           // an indented ";" is no comment
  ASSERT_GE(ini_.MoveSection(u"NEXT"), 0);
  EXPECT_EQ(Value(u"KEY"), u"x");
  EXPECT_EQ(Value(u"NAME"), u"<default>");  // keys belong to their own section
}

INSTANTIATE_TEST_SUITE_P(Encodings, KivIniEncodingTest, ::testing::Values(false, true));

TEST_F(KivIniTest, KeyLinesAndHeaderLines) {
  OpenText(u"[A]\r\nKEY   =   \"a=b\"\r\nQ=\"\r\nEMPTY=\r\n=orphan\r\nAFTER=1\r\n[B] \r\n[C]D]\r\nK=cd\r\n");
  ASSERT_GE(ini_.MoveSection(u"A"), 0);
  EXPECT_EQ(Value(u"KEY"), u"a=b");
  EXPECT_EQ(Value(u"Q"), u"\"");     // a lone quote stays
  EXPECT_EQ(Value(u"EMPTY"), u"");   // found: empty, not the default
  EXPECT_EQ(Value(u"AFTER"), u"<default>");  // a line with an empty key ends the section for searches
  EXPECT_EQ(ini_.MoveSection(u"B"), -1);     // a blank behind the bracket: no header
  ASSERT_GE(ini_.MoveSection(u"CD"), 0);     // "]" inside is taken out of the name
  EXPECT_EQ(Value(u"K"), u"cd");
  EXPECT_EQ(Value(u"k"), u"<default>");      // names compare with their letter case
}

TEST_F(KivIniTest, KeysAreFoundInAnyOrderAndDuplicatesFromWhereTheReaderStands) {
  OpenText(u"[S]\r\nA=1\r\nB=2\r\nA=3\r\nC=4\r\n[T]\r\nA=t\r\n");
  ASSERT_GE(ini_.MoveSection(u"S"), 0);
  EXPECT_EQ(Value(u"C"), u"4");
  EXPECT_EQ(Value(u"B"), u"2");  // behind the reader: found on the second pass from the section start
  EXPECT_EQ(Value(u"A"), u"3");  // the next A behind B
  EXPECT_EQ(Value(u"A"), u"1");  // none behind: from the start again
}

TEST_F(KivIniTest, NumbersAndLists) {
  OpenText(u"[N]\r\nU=-1\r\nL=  -42x\r\nW=70000\r\nC=300\r\nT=abc\r\nE=\r\n"
           u"LIST=3,0,5\r\nGAP=3,,5\r\nTEXTS= a ,b,,c\r\n");
  ASSERT_GE(ini_.MoveSection(u"N"), 0);
  std::uint32_t u = 0;
  ini_.GetValue(u"U", std::uint32_t{7}, u);
  EXPECT_EQ(u, 4294967295u);
  std::int32_t l = 0;
  ini_.GetValue(u"L", std::int32_t{7}, l);
  EXPECT_EQ(l, -42);
  ini_.GetValue(u"T", std::int32_t{7}, l);
  EXPECT_EQ(l, 0);
  ini_.GetValue(u"E", std::int32_t{7}, l);
  EXPECT_EQ(l, 0);  // found but empty
  EXPECT_EQ(ini_.GetValue(u"MISSING", std::int32_t{7}, l), -1);
  EXPECT_EQ(l, 7);
  std::uint16_t w = 0;
  ini_.GetValue(u"W", std::uint16_t{0}, w);
  EXPECT_EQ(w, 70000 % 65536);
  std::uint8_t c = 0;
  ini_.GetValue(u"C", std::uint8_t{0}, c);
  EXPECT_EQ(c, 300 % 256);

  std::vector<std::uint16_t> numbers{9};
  ini_.GetValue(u"LIST", u"", numbers);
  EXPECT_EQ(numbers, (std::vector<std::uint16_t>{9, 3, 0, 5}));  // appended, not replaced
  numbers.clear();
  ini_.GetValue(u"GAP", u"", numbers);
  EXPECT_EQ(numbers, (std::vector<std::uint16_t>{3}));
  numbers.clear();
  ini_.GetValue(u"E", u"", numbers);
  ini_.GetValue(u"MISSING", u"", numbers);
  EXPECT_TRUE(numbers.empty());
  ini_.GetValue(u"MISSING", u"1,2", numbers);
  EXPECT_EQ(numbers, (std::vector<std::uint16_t>{1, 2}));
  std::list<std::u16string> texts;
  ini_.GetValue(u"TEXTS", u"", texts);
  EXPECT_EQ(texts, (std::list<std::u16string>{u"a ", u"b"}));  // chunks untrimmed; the value itself is
}

TEST_F(KivIniTest, NumberedListsStopAtTheFirstKeyOutOfTurn) {
  OpenText(u"[GAP]\r\n01=a\r\n02=b\r\n04=d\r\n[OTHER]\r\n;No=...\r\n01=a\r\n02=b\r\nX=x\r\n03=c\r\n"
           u"[SUB]\r\nV=sub\r\n");
  std::vector<std::u16string> seen;
  EXPECT_TRUE(ReadNumberedSection(ini_, u"GAP", [&](const std::u16string& v) { seen.push_back(v); }));
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"a", u"b"}));
  seen.clear();
  // A visit that reads a section of its own does not lose the list.
  EXPECT_TRUE(ReadNumberedSection(ini_, u"OTHER", [&](const std::u16string& v) {
    std::u16string sub;
    ini_.MoveSection(u"SUB");
    ini_.GetValue(u"V", u"", sub);
    seen.push_back(v + sub);
  }));
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"asub", u"bsub"}));
  EXPECT_FALSE(ReadNumberedSection(ini_, u"MISSING", [&](const std::u16string&) { ADD_FAILURE(); }));
}

TEST_F(KivIniTest, MoveSectionKeepsCurrentAndPrevious) {
  OpenText(u"[A]\r\nK=a\r\n[B]\r\nK=b\r\n[C]\r\nK=c\r\n");
  const int a = ini_.MoveSection(u"A");
  ASSERT_GT(a, 0);
  EXPECT_EQ(ini_.MoveSection(u"A"), a);
  const int b = ini_.MoveSection(u"B");
  ASSERT_GT(b, a);
  EXPECT_EQ(ini_.MoveSection(u"A"), a);  // the previous section: no search
  EXPECT_EQ(Value(u"K"), u"a");
  EXPECT_EQ(ini_.MoveSection(u"B"), b);
  EXPECT_EQ(Value(u"K"), u"b");

  EXPECT_EQ(ini_.MoveSection(u"MISSING"), -1);
  EXPECT_EQ(std::u16string(ini_.GetCurrentSection()), u"B");
  EXPECT_EQ(Value(u"K"), u"b");  // the current section is unchanged
  EXPECT_EQ(ini_.SetSection(u"B"), 1);
  EXPECT_GT(ini_.SetSection(u"C"), b);
  EXPECT_EQ(Value(u"K"), u"c");
}

TEST_F(KivIniTest, FirstSectionBehindTheMarkIsFoundAgain) {
  // The search wraps to the start of the file; the byte-order mark is not part of the first line.
  OpenText(u"[FIRST]\r\nK=1\r\n[SECOND]\r\nK=2\r\n[THIRD]\r\nK=3\r\n");
  ASSERT_GE(ini_.MoveSection(u"SECOND"), 0);
  ASSERT_GE(ini_.MoveSection(u"THIRD"), 0);
  ASSERT_GE(ini_.MoveSection(u"FIRST"), 0);
  EXPECT_EQ(Value(u"K"), u"1");
}

TEST_F(KivIniTest, OverlongLinesAreReportedNeverUsedCut) {
  for (const bool ansi : {false, true}) {
    SCOPED_TRACE(ansi ? "ANSI" : "UTF-16");
    // A line is read up to 1023 characters (an ANSI file in chunks of 2047 bytes): a longer key
    // line is refused with a log line, and what follows must not pass for a header or a key.
    const std::u16string longLine = u"LONG=" + std::u16string(1018, u'x') + u"INJECTED=1";
    const std::u16string longHeader = u"C=" + std::u16string(ansi ? 2045 : 1021, u'y') + u"[EVIL]";
    const std::u16string fits = u"FITS=" + std::u16string(1018, u'f');
    OpenText(u"[A]\r\n" + longLine + u"\r\nNEXT=2\r\n" + longHeader + u"\r\n" + fits + u"\r\n[B]\r\nK=b\r\n", ansi);
    ASSERT_GE(ini_.MoveSection(u"A"), 0);
    EXPECT_EQ(Value(u"INJECTED"), u"<default>");
    EXPECT_EQ(Value(u"NEXT"), u"2");
    ::testing::internal::CaptureStderr();
    std::u16string value;
    EXPECT_EQ(ini_.GetValue(u"LONG", u"<default>", value), CKivIni::kValueTooLong);
    EXPECT_EQ(value, u"<default>");
    std::int32_t number = 5;
    EXPECT_EQ(ini_.GetValue(u"C", 7, number), CKivIni::kValueTooLong);
    EXPECT_EQ(number, 7);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("test.ini: [A] LONG:"), std::string::npos) << log;
    EXPECT_NE(log.find("test.ini: [A] C:"), std::string::npos) << log;
    EXPECT_EQ(Value(u"FITS"), fits.substr(5));  // 1023 characters are read whole
    EXPECT_EQ(ini_.MoveSection(u"EVIL"), -1);
    ASSERT_GE(ini_.MoveSection(u"B"), 0);
    EXPECT_EQ(Value(u"K"), u"b");
    ini_.Close();
  }
}

TEST_F(KivIniTest, OverlongEntryOfANumberedListIsLeftOutAndTheListGoesOn) {
  OpenText(u"[LIST]\r\n01=a\r\n02=" + std::u16string(1100, u'b') + u"\r\n03=c\r\n");
  std::vector<std::u16string> values;
  ::testing::internal::CaptureStderr();
  ReadNumberedSection(ini_, u"LIST", [&](const std::u16string& value) { values.push_back(value); });
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(values, (std::vector<std::u16string>{u"a", u"c"}));
  EXPECT_NE(log.find("[LIST] 02:"), std::string::npos) << log;
}

TEST_F(KivIniTest, OpeningAgainClosesTheEarlierFile) {
  const auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  WriteUtf16("INI/other.ini", u"[O]\r\nK=other\r\n");
  OpenText(u"[A]\r\nK=a\r\n");
  ASSERT_GE(ini_.MoveSection(u"A"), 0);
  // Counted with one file open: the platform may keep descriptors of its own (a drive's root).
  const auto withOneOpen = openFiles();
  ASSERT_EQ(ini_.Open(u"\\KIV\\INI\\other.ini"), 1);
  EXPECT_EQ(openFiles(), withOneOpen);
  EXPECT_EQ(std::u16string(ini_.GetCurrentSection()), u"");
  ASSERT_GE(ini_.MoveSection(u"O"), 0);
  EXPECT_EQ(Value(u"K"), u"other");
}

TEST_F(KivIniTest, ReaderWithoutAFile) {
  std::u16string value = u"unchanged";
  EXPECT_EQ(ini_.GetValue(u"K", u"default", value), 0);  // counts as found: callers test Open
  EXPECT_EQ(value, u"");
  EXPECT_EQ(ini_.MoveSection(u"A"), 0);
  EXPECT_EQ(ini_.Close(), 0);
  EXPECT_EQ(ini_.Open(u"\\KIV\\INI\\missing.ini"), 0);
}

}  // namespace
}  // namespace kiv::app
