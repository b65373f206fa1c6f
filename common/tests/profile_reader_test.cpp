#include "common/profile_reader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/settings_snapshot.h"
#include "test_support.h"

namespace kiv::cmn {
namespace {

constexpr const char16_t* kFile = u"C:\\cfg\\Test.ini";

class SettingsReader : public kiv::testing::TempMachine {
 protected:
  void WriteUtf16(std::u16string_view text) { testing::WriteBytes(Host(), testing::Utf16LeBytes(text)); }
  std::filesystem::path Host() const { return root_ / "C" / "cfg" / "Test.ini"; }

  struct Read {
    int result;
    std::u16string value;
  };
  static Read Get(const char16_t* section, const char16_t* key, std::int32_t size = 256,
                  const char16_t* defaultText = u"DEF", const char16_t* file = kFile) {
    std::vector<char16_t> buffer(static_cast<std::size_t>(std::max(size, 1)) + 1, u'#');
    const int result = GetPrivateProfileStringW(section, key, buffer.data(), size, defaultText, file);
    return {result, buffer.data()};
  }
  static Read GetWhole(const char16_t* section, const char16_t* key, std::int32_t size = 256) {
    std::vector<char16_t> buffer(static_cast<std::size_t>(std::max(size, 1)) + 1, u'#');
    const int result = GetPrivateProfileStringWholeW(section, key, buffer.data(), size, u"DEF", kFile);
    return {result, buffer.data()};
  }
};

struct LookupCase {
  const char* name;
  std::u16string file;
  const char16_t* section;
  const char16_t* key;
  int result;
  std::u16string value;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class SettingsLookup : public SettingsReader, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(SettingsLookup, FindsWhatTheRulesSay) {
  const LookupCase& c = GetParam();
  WriteUtf16(c.file);
  const Read read = Get(c.section, c.key);
  EXPECT_EQ(read.result, c.result);
  EXPECT_EQ(read.value, c.value);
  const Read whole = GetWhole(c.section, c.key);
  EXPECT_EQ(whole.result, c.result);
  EXPECT_EQ(whole.value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLookup,
    ::testing::Values(
        LookupCase{"BlanksAroundKeyAndValue", u"[App]\r\n  Name \t=  Kiv Menu  \r\n", u"App", u"name", 1, u"Kiv Menu"},
        LookupCase{"QuotesKeepInnerBlanks", u"[App]\r\nK=\"  a b  \"\r\n", u"App", u"K", 1, u"  a b  "},
        LookupCase{"TwoQuotesAreEmpty", u"[App]\r\nK=\"\"\r\n", u"App", u"K", 1, u""},
        LookupCase{"InnerQuoteStays", u"[App]\r\nK=\"a\"b\"\r\n", u"App", u"K", 1, u"a\"b"},
        LookupCase{"OneQuoteStays", u"[App]\r\nK=\"\r\n", u"App", u"K", 1, u"\""},
        LookupCase{"HeaderWithTrailingBlank", u"[App] \r\nK=1\r\n", u"App", u"K", 0, u"DEF"},
        LookupCase{"HeaderWithLeadingBlank", u" [App]\r\nK=1\r\n", u"App", u"K", 0, u"DEF"},
        LookupCase{"HeaderCaseIgnored", u"[aPP]\r\nK=1\r\n", u"App", u"k", 1, u"1"},
        LookupCase{"KeyBeforeFirstHeader", u"K=0\r\n[App]\r\nX=1\r\n", u"App", u"K", 0, u"DEF"},
        LookupCase{"KeyInAnotherSection", u"[Other]\r\nK=0\r\n[App]\r\n", u"App", u"K", 0, u"DEF"},
        LookupCase{"LineWithoutEqualsSkipped", u"[App]\r\nK\r\nK=2\r\n", u"App", u"K", 1, u"2"},
        LookupCase{"LeadingEqualsMatchesEmptyKey", u"[App]\r\n=v\r\n", u"App", u"", 1, u"v"},
        LookupCase{"LeadingEqualsIsNoOtherKey", u"[App]\r\n=v\r\n", u"App", u"K", 0, u"DEF"},
        LookupCase{"SemicolonIsNoComment", u"[App]\r\n;K=c\r\n", u"App", u";K", 1, u"c"},
        LookupCase{"FirstKeyLineWins", u"[App]\r\nK=1\r\nK=2\r\n", u"App", u"K", 1, u"1"},
        LookupCase{"RepeatedSectionIsSearched", u"[App]\r\nA=1\r\n[X]\r\nK=0\r\n[App]\r\nK=2\r\n", u"App", u"K", 1, u"2"},
        LookupCase{"LastCrEndsTheLine", u"[App]\r\nK=ab\rcd\n", u"App", u"K", 1, u"ab"},
        LookupCase{"LfOnlyLines", u"[App]\nK=v\n", u"App", u"K", 1, u"v"},
        LookupCase{"LastLineWithoutLineEnd", u"[App]\r\nK=v", u"App", u"K", 1, u"v"},
        LookupCase{"EqualsInValue", u"[App]\r\nK=a=b\r\n", u"App", u"K", 1, u"a=b"},
        LookupCase{"JapaneseNamesAndValue", u"[設定]\r\n名前=値　\r\n", u"設定", u"名前", 1, u"値"},
        LookupCase{"EmptyFile", u"", u"App", u"K", 0, u"DEF"},
        LookupCase{"HeaderOnlyAtTheStartOfALine", u"[Other]\r\nX=a[App]\r\nK=0\r\n[App]\rK=1\r\n[App]\r\nK=2\r\n",
                   u"App", u"K", 1, u"2"},
        // U+4E0A and U+305B hold the bytes of LF and "[" in UTF-16LE.
        LookupCase{"CharactersHoldingLineEndBytes", u"[Other]\r\nせ=1\r\n[App]\r\nK=上せ\r\n", u"App", u"K", 1,
                   u"上せ"}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

// A settings name that is no regular file reads as a missing file, at once: a FIFO would make
// a blocking open wait for a writer for ever.
TEST_F(SettingsReader, WhatIsNoRegularFileReadsAsMissing) {
  std::filesystem::create_directories(Host().parent_path());
  ASSERT_EQ(::mkfifo(Host().c_str(), 0600), 0);
  EXPECT_EQ(Get(u"App", u"K").value, u"DEF");
  EXPECT_EQ(GetPrivateProfileLong(u"App", u"K", 7, kFile), 7);
  EXPECT_FALSE(SettingsSnapshot::Read(kFile).FindPiece(u"App", u"K").has_value());
  std::filesystem::remove(Host());
  std::filesystem::create_directories(Host());
  EXPECT_EQ(Get(u"App", u"K").result, 0);
}

TEST_F(SettingsReader, MissingFileGivesDefault) {
  const Read read = Get(u"App", u"K", 256, u"fallback", u"C:\\cfg\\Missing.ini");
  EXPECT_EQ(read.result, 0);
  EXPECT_EQ(read.value, u"fallback");
  EXPECT_EQ(Get(u"App", u"K", 256, nullptr, u"C:\\cfg\\Missing.ini").value, u"");
  EXPECT_EQ(Get(u"App", u"K", 256, u"d", nullptr).result, 0);
}

TEST_F(SettingsReader, BufferGetsAtMostSizeMinusOneCharacters) {
  WriteUtf16(u"[App]\r\nKey=0123456789\r\nPair=a\U00020000\r\n");
  EXPECT_EQ(Get(u"App", u"Key", 5).value, u"0123");
  EXPECT_EQ(Get(u"App", u"Missing", 3, u"default").value, u"de");
  EXPECT_EQ(Get(u"App", u"Key", 1).value, u"");
  EXPECT_EQ(Get(u"App", u"Pair", 3).value, u"a");  // never half of a surrogate pair

  char16_t untouched[2] = {u'#', 0};
  EXPECT_EQ(GetPrivateProfileStringW(u"App", u"Key", untouched, 0, u"x", kFile), 1);
  EXPECT_EQ(untouched[0], u'#');  // size 0 copies nothing
  EXPECT_EQ(GetPrivateProfileStringW(u"App", u"Key", nullptr, 10, u"x", kFile), 1);
}

TEST_F(SettingsReader, Utf8MarkBelongsToTheFirstLine) {
  testing::WriteBytes(Host(), "\xEF\xBB\xBF[App]\r\nK=1\r\n[Next]\r\nK=2\r\n");
  EXPECT_EQ(Get(u"App", u"K").result, 0);
  EXPECT_EQ(Get(u"Next", u"K").value, u"2");
}

TEST_F(SettingsReader, LongLinesAreReadInPiecesAndOnlyTheFirstCounts) {
  const std::u16string longValue(5000, u'v');
  // The pieces after the first 4095 characters of a line look like a header and a key line.
  const std::u16string fake = std::u16string(4095, u'x') + u"[App]";
  const std::u16string fakeKey = std::u16string(4095, u'y') + u"K=wrong";
  WriteUtf16(u"[App]\r\nLong=" + longValue + u"\r\n[Other]\r\n" + fake + u"\r\n" + fakeKey + u"\r\n");
  const Read read = Get(u"App", u"Long", 8000);
  EXPECT_EQ(read.result, 1);
  EXPECT_EQ(read.value, std::u16string(4095 - 5, u'v'));
  EXPECT_EQ(Get(u"App", u"K").result, 0);
}

TEST_F(SettingsReader, WholeLineReaderTakesLongValuesWhole) {
  const std::u16string longValue(5000, u'v');
  const std::u16string fake = std::u16string(4095, u'x') + u"[App]";
  WriteUtf16(u"[App]\r\nLong=" + longValue + u"\r\n" + fake + u"\r\nK=after\r\n");
  EXPECT_EQ(GetWhole(u"App", u"Long", 8000).value, longValue);
  EXPECT_EQ(GetWhole(u"App", u"Long", 4000).value, std::u16string(3999, u'v'));
  // The tail of a long line is part of it, never a header of its own.
  EXPECT_EQ(GetWhole(u"App", u"K").value, u"after");
}

// ANSI fixtures come from Python's cp932 codec.
TEST_F(SettingsReader, AnsiFileIsReadInTheCodePage) {
  const std::string bytes = testing::RunPython(
      "import sys\n"
      "sys.stdout.buffer.write('[表示]\\r\\n項目＝=ソフト ５\\\\\\r\\n名前=\"ｶﾅ 漢字\"\\r\\n'.encode('cp932'))\n");
  ASSERT_FALSE(bytes.empty()) << "python3 did not answer";
  testing::WriteBytes(Host(), bytes);
  EXPECT_EQ(Get(u"表示", u"項目＝").value, u"ソフト ５\\");
  EXPECT_EQ(Get(u"表示", u"名前").value, u"ｶﾅ 漢字");
}

// A line of two-byte characters longer than a piece: one character's bytes lie in two pieces.
TEST_F(SettingsReader, AnsiLongLineIsConvertedWhole) {
  const std::string bytes = testing::RunPython(
      "import sys\n"
      "sys.stdout.buffer.write(('[App]\\r\\nLong=x' + '\u30a2' * 3000 + '\\r\\n').encode('cp932'))\n");
  ASSERT_FALSE(bytes.empty()) << "python3 did not answer";
  testing::WriteBytes(Host(), bytes);
  EXPECT_EQ(GetWhole(u"App", u"Long", 8191).value, u"x" + std::u16string(3000, u'\u30a2'));
}

TEST_F(SettingsReader, LongValues) {
  WriteUtf16(u"[App]\r\nN=  -42abc\r\nL=abc\r\nE=\r\nBig=99999999999\r\n");
  EXPECT_EQ(GetPrivateProfileLong(u"App", u"N", 7, kFile), -42);
  EXPECT_EQ(GetPrivateProfileLong(u"App", u"L", 7, kFile), 0);
  EXPECT_EQ(GetPrivateProfileLong(u"App", u"E", 7, kFile), 0);
  EXPECT_EQ(GetPrivateProfileLong(u"App", u"Big", 7, kFile), 2147483647);
  EXPECT_EQ(GetPrivateProfileLong(u"App", u"Missing", -7, kFile), -7);
  EXPECT_EQ(GetPrivateProfileLong(u"App", u"N", 5, u"C:\\cfg\\Missing.ini"), 5);
}

}  // namespace
}  // namespace kiv::cmn
