/*
 * Checks how settings are written on the terminal, byte for byte. Each test seeds or omits
 * `_System.ini` on the host, writes through the terminal path and compares the whole file, since a
 * write rebuilds all of it as UTF-16LE with CRLF line ends. Further tests cover refused input, a
 * write that fails midway and several threads writing at once. Writer and reader match keys
 * differently, which one test fixes as expected behaviour.
 */
#include "common/profile_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "../test_support.h"
#include "common/profile_reader.h"

namespace kiv::cmn {
namespace {

constexpr const char16_t* kFile = u"\\INI\\_System.ini";

class TerminalSettingsWriter : public kiv::testing::TempMachine {
 protected:
  // The base class comes first because the later steps build on its temporary machine. `device` is
  // the terminal's root, so `\INI\_System.ini` and `Host()` name the same file.
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    MakeDir("device/INI");
  }

  std::filesystem::path Host() const { return root_ / "device" / "INI" / "_System.ini"; }
  std::string Bytes() const { return testing::ReadBytes(Host()); }
  void Seed(std::u16string_view text) { testing::WriteBytes(Host(), testing::Utf16LeBytes(text)); }
};

TEST_F(TerminalSettingsWriter, CreatesAMissingFile) {
  EXPECT_EQ(WritePrivateProfileString(u"SYSTEM", u"GROUP", u"001", kFile), 1);
  // The length is given because the literal holds NULs: 2 bytes of byte order mark and 21
  // characters of 2 bytes make 44. In `\0000` the escape takes three digits and the last `0` is
  // text. A new file starts right at the header, unlike an empty existing one, which gets a blank
  // line first.
  EXPECT_EQ(Bytes(), std::string("\xFF\xFE[\0S\0Y\0S\0T\0E\0M\0]\0\r\0\n\0G\0R\0O\0U\0P\0=\0000\0000\0001\0\r\0\n\0", 44));
}

struct RewriteCase {
  const char* name;
  std::u16string before;
  const char16_t* section;
  const char16_t* key;
  const char16_t* value;
  std::u16string after;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of `RewriteCase`; it
// prints the name instead of the raw bytes.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class TerminalSettingsRewrite : public TerminalSettingsWriter, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(TerminalSettingsRewrite, ProducesTheExpectedBytes) {
  const RewriteCase& c = GetParam();
  Seed(c.before);
  EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, kFile), 1);
  EXPECT_EQ(Bytes(), testing::Utf16LeBytes(c.after));
}

// A key line counts only if it starts with the exact key and `=`, and a header only if it matches
// in case too. All matching lines are replaced, also in a repeated section. A new key goes
// directly before the next header, after any blank lines, or at the end. The names become test
// names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalSettingsRewrite,
    ::testing::Values(
        RewriteCase{"ReplacesInPlaceAndEndsEveryLineWithCrLf",
                    u";comment\n[A]\n\nK=old\nX=1\r\n[B]\nK=b",
                    u"A", u"K", u"new",
                    u";comment\r\n[A]\r\n\r\nK=new\r\nX=1\r\n[B]\r\nK=b\r\n"},
        RewriteCase{"NewKeyGoesBeforeTheNextHeader",
                    u"[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n",
                    u"A", u"K", u"v",
                    u"[A]\r\nX=1\r\n\r\nK=v\r\n[B]\r\nY=2\r\n"},
        RewriteCase{"NewKeyAtTheEndOfTheLastSection",
                    u"[A]\r\nX=1",
                    u"A", u"K", u"v",
                    u"[A]\r\nX=1\r\nK=v\r\n"},
        RewriteCase{"MissingSectionIsAppended",
                    u"[A]\r\nX=1\r\n",
                    u"B", u"K", u"v",
                    u"[A]\r\nX=1\r\n\r\n[B]\r\nK=v\r\n"},
        RewriteCase{"EmptyFileGetsABlankLineFirst",
                    u"",
                    u"B", u"K", u"v",
                    u"\r\n[B]\r\nK=v\r\n"},
        RewriteCase{"EveryKeyLineOfTheSectionIsReplaced",
                    u"[A]\r\nK=1\r\nK=2\r\n[A]\r\nK=3\r\n",
                    u"A", u"K", u"v",
                    u"[A]\r\nK=v\r\nK=v\r\n[A]\r\nK=v\r\n"},
        RewriteCase{"HeaderAndKeyCompareExactly",
                    u"[a]\r\nK=1\r\n[A]\r\nk=1\r\nK =1\r\n",
                    u"A", u"K", u"v",
                    u"[a]\r\nK=1\r\n[A]\r\nk=1\r\nK =1\r\nK=v\r\n"},
        RewriteCase{"KeyPrefixMustEndWithEquals",
                    u"[A]\r\nKEY=1\r\n",
                    u"A", u"K", u"v",
                    u"[A]\r\nKEY=1\r\nK=v\r\n"},
        RewriteCase{"LongLinesStayWhole",
                    u"[A]\r\nL=" + std::u16string(5000, u'x') + u"[A]\r\n",
                    u"A", u"K", u"v",
                    u"[A]\r\nL=" + std::u16string(5000, u'x') + u"[A]\r\nK=v\r\n"}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return info.param.name; });

TEST_F(TerminalSettingsWriter, KeyWithBlanksStaysAndTheReaderStillFindsIt) {
  Seed(u"[A]\r\nK = old\r\n");
  EXPECT_EQ(WritePrivateProfileString(u"A", u"K", u"new", kFile), 1);
  EXPECT_EQ(Bytes(), testing::Utf16LeBytes(u"[A]\r\nK = old\r\nK=new\r\n"));
  char16_t value[16];
  // The reader ignores the blanks around the key and stops at the first match, so it returns `old`
  // although the new line is in the file. The 1 means success here, not the 3 characters copied.
  EXPECT_EQ(GetPrivateProfileString(u"A", u"K", value, 16, u"", kFile), 1);
  EXPECT_EQ(std::u16string(value), u"old");
}

// ANSI fixtures come from Python's cp932 codec.
TEST_F(TerminalSettingsWriter, RewritesAnAnsiFileAsUtf16) {
  // In code page 932 the second byte of both `表` and `ソ` is 0x5C, the backslash, so a conversion
  // that went byte by byte would break them. The four backslashes reach the file as one.
  const std::string ansi = testing::RunPython(
      "import sys\nsys.stdout.buffer.write('[表示]\\r\\n名前=ソフト\\\\ｶﾅ\\r\\n'.encode('cp932'))\n");
  ASSERT_FALSE(ansi.empty()) << "python3 did not answer";
  testing::WriteBytes(Host(), ansi);
  EXPECT_EQ(WritePrivateProfileString(u"表示", u"色", u"青", kFile), 1);
  EXPECT_EQ(Bytes(), testing::Utf16LeBytes(u"[表示]\r\n名前=ソフト\\ｶﾅ\r\n色=青\r\n"));
}

TEST_F(TerminalSettingsWriter, LongValueIsDecimalText) {
  EXPECT_EQ(WritePrivateProfileLong(u"A", u"N", -42, kFile), 1);
  EXPECT_EQ(GetPrivateProfileLong(u"A", u"N", 0, kFile), -42);
  EXPECT_EQ(Bytes(), testing::Utf16LeBytes(u"[A]\r\nN=-42\r\n"));
}

TEST_F(TerminalSettingsWriter, RefusesTextsThatWouldChangeTheFilesStructure) {
  Seed(u"[A]\r\nK=1\r\n");
  const std::string before = Bytes();
  // Written as it is, this value would end its line and open a section `[B]`.
  EXPECT_EQ(WritePrivateProfileString(u"A", u"K", u"1\r\n[B]", kFile), 0);
  EXPECT_EQ(WritePrivateProfileString(u"A", u"K=x", u"1", kFile), 0);
  EXPECT_EQ(WritePrivateProfileString(u"A", u"[K", u"1", kFile), 0);
  EXPECT_EQ(WritePrivateProfileString(u"A\nB", u"K", u"1", kFile), 0);
  EXPECT_EQ(WritePrivateProfileString(u"A", u"K", nullptr, kFile), 0);
  EXPECT_EQ(WritePrivateProfileString(nullptr, u"K", u"1", kFile), 0);
  // One comparison covers all six refusals, as any write among them would have changed the bytes.
  EXPECT_EQ(Bytes(), before);
}

// A file-size limit makes the write of the new content fail part-way.
TEST_F(TerminalSettingsWriter, FailedWriteLeavesTheFileWhole) {
  const std::u16string original = u"[A]\r\nK=" + std::u16string(200, u'o') + u"\r\n";
  Seed(original);
  const std::string before = Bytes();

  const std::u16string bigValue(4000, u'n');
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises `SIGXFSZ`, which ends the process by default; ignored, it lets the
  // write fail with an error instead.
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // The seeded file takes 420 bytes and fits, while the new content needs over 8000. Only the soft
  // limit is lowered, so it can be raised again without privileges.
  limited.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const int result = WritePrivateProfileString(u"A", u"K", bigValue.c_str(), kFile);
  // The limit holds for the whole process, so it is lifted before the checks, which may write
  // output of their own.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(result, 0);
  EXPECT_EQ(Bytes(), before);
  // Nothing but the settings file may remain in the folder, so a helper file from the failed write
  // would show up here.
  for (const auto& entry : std::filesystem::directory_iterator(Host().parent_path())) {
    EXPECT_EQ(entry.path().filename(), "_System.ini") << "left behind: " << entry.path();
  }
}

TEST_F(TerminalSettingsWriter, ConcurrentWritersLoseNoKey) {
  constexpr int kThreads = 4;
  constexpr int kKeysEach = 15;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int k = 0; k < kKeysEach; ++k) {
        // The thread gives the second letter and the counter the third, from `KAa` to `KDo`: 60
        // different keys. Each write carries over the rest of the file, so two overlapping writes
        // would lose a key unless they take turns.
        const std::u16string key = u"K" + std::u16string(1, static_cast<char16_t>(u'A' + t)) +
                                   std::u16string(1, static_cast<char16_t>(u'a' + k));
        WritePrivateProfileString(u"S", key.c_str(), u"1", kFile);
      }
    });
  }
  for (std::thread& w : writers) w.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeysEach; ++k) {
      const std::u16string key = u"K" + std::u16string(1, static_cast<char16_t>(u'A' + t)) +
                                 std::u16string(1, static_cast<char16_t>(u'a' + k));
      // The default 0 makes a lost key differ from the 1 that was written.
      EXPECT_EQ(GetPrivateProfileLong(u"S", key.c_str(), 0, kFile), 1);
    }
  }
}

}  // namespace
}  // namespace kiv::cmn
