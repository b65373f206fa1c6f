/*
 * Holds a settings snapshot, read once and then queried in memory, against the reader functions
 * that go to the file on each call. Every combination of file text, encoding, section, key and
 * buffer size is asked of both, and the answers must agree, so the reader itself defines what is
 * right. A second test shows where the two part on purpose: the snapshot keeps the old content
 * after the file changes.
 */
#include "common/settings_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/profile_reader.h"
#include "platform/codepage/codepage.h"
#include "platform/text/text.h"
#include "test_support.h"

namespace kiv::cmn {
namespace {

constexpr const char16_t* kFile = u"C:\\cfg\\Snap.ini";

// Files where the indexed snapshot could part from the scan: repeated and broken headers, lines
// longer than a piece (as headers, keys and values, in and out of the section), line ends inside
// lines, first matches across regions.
std::vector<std::u16string> Files() {
  // The filler puts the text behind it at index 4095 of the same line. A lookup that took that
  // spot for the start of a line could see a key or header there, so `K=hidden` and the first
  // `[App]` after `[Other]` probe exactly this.
  const std::u16string piece(4095, u'p');
  // 5000 characters overflow the 4096 buffer but not the 8192 one, so both cut and roomy answers
  // are compared.
  const std::u16string longValue(5000, u'v');
  return {
      u"[App]\r\n  Name \t=  Kiv  \r\nK=\"  q  \"\r\n[aPP]\r\nName=second\r\n",
      u"K=before\r\n[App] \r\nK=1\r\n [App]\r\nK=2\r\n[App]\r\nK=3\r\nK=4\r\n",
      u"[App]\r\nA=1\r\n[X]\r\nK=0\r\n[App]\r\nK=2\r\n[app]\r\nK=3\r\n",
      u"[App]\rK=1\r\n[App]\r\nK=ab\rcd\n=empty\r\n;K=c\r\n",
      u"[App]\r\nLong=" + longValue + u"\r\nK=after\r\n",
      u"[App]\r\n" + piece + u"K=hidden\r\nK=shown\r\n",
      u"[App]\r\n" + std::u16string(100, u' ') + u"K=" + longValue + u"\r\nK=short\r\n",
      u"[Other]\r\n" + piece + u"[App]\r\nK=wrong\r\n[App]\r\nK=right\r\n",
      u"[App" + std::u16string(4100, u' ') + u"]\r\nK=long header\r\n[App]\r\nK=short header\r\n",
      u"[" + std::u16string(4090, u'S') + u"]\r\nK=in long section\r\n",
      u"[App]\r\nK=" + std::u16string(4200, u'x') + u"\r\n[App]\r\nK=again\r\n",
      u"[設定]\r\n名前=値　\r\n[Ａｐｐ]\r\nＫ=full width\r\n",
      u"",
  };
}

class SettingsSnapshotTest : public kiv::testing::TempMachine {};

TEST_F(SettingsSnapshotTest, FindsWhatTheReaderFindsInEveryFileAndMode) {
  const std::vector<const char16_t*> sections{u"App", u"app", u"Other", u"X", u"設定", u"ａｐｐ",
                                              u"Missing", u"App " /* never a header */};
  const std::vector<const char16_t*> keys{u"K", u"k", u"Name", u"Long", u"A", u"", u";K", u"名前", u"ｋ", u"None"};
  const std::u16string longSection(4090, u'S');
  for (const std::u16string& text : Files()) {
    for (const bool wide : {true, false}) {
      // The 8-bit form in the machine's code page (932): double-byte characters and all.
      const std::string bytes = wide ? testing::Utf16LeBytes(text) : kiv::codepage::Utf16ToAnsi(text);
      testing::WriteBytes(root_ / "C" / "cfg" / "Snap.ini", bytes);
      const SettingsSnapshot snapshot = SettingsSnapshot::Read(kFile);
      std::vector<const char16_t*> allSections = sections;
      // Only the pointer is stored, so `longSection` has to outlive the loops that use it.
      allSections.push_back(longSection.c_str());
      for (const char16_t* section : allSections) {
        for (const char16_t* key : keys) {
          for (const std::int32_t size : {1, 5, 256, 4096, 8192}) {
            SCOPED_TRACE(kiv::text::Utf16ToUtf8(text.substr(0, 40)) + (wide ? " wide " : " 8-bit ") +
                         kiv::text::Utf16ToUtf8(section).substr(0, 20) + "/" + kiv::text::Utf16ToUtf8(key) + " " +
                         std::to_string(size));
            // Both buffers start full of `#` without a NUL, so building the strings below relies
            // on each call terminating its output, even at size 1. The comparison ends at the
            // first NUL and ignores what lies behind it.
            std::vector<char16_t> expected(static_cast<std::size_t>(size) + 1, u'#'), actual = expected;
            EXPECT_EQ(snapshot.GetString(section, key, actual.data(), size, u"DEF"),
                      GetPrivateProfileStringW(section, key, expected.data(), size, u"DEF", kFile));
            EXPECT_EQ(std::u16string(actual.data()), std::u16string(expected.data()));
            EXPECT_EQ(snapshot.GetStringWhole(section, key, actual.data(), size, u"DEF"),
                      GetPrivateProfileStringWholeW(section, key, expected.data(), size, u"DEF", kFile));
            EXPECT_EQ(std::u16string(actual.data()), std::u16string(expected.data()));
          }
          // This stands outside the size loop because a number needs no buffer; 7 is the answer
          // expected from both when they fall back to the default.
          EXPECT_EQ(snapshot.GetLong(section, key, 7), GetPrivateProfileLong(section, key, 7, kFile));
        }
      }
    }
  }
}

TEST_F(SettingsSnapshotTest, KeepsWhatTheFileHeldWhenItWasRead) {
  testing::WriteBytes(root_ / "C" / "cfg" / "Snap.ini", testing::Utf16LeBytes(u"[App]\r\nK=old\r\n"));
  const SettingsSnapshot snapshot = SettingsSnapshot::Read(kFile);
  testing::WriteBytes(root_ / "C" / "cfg" / "Snap.ini", testing::Utf16LeBytes(u"[App]\r\nK=new\r\n"));
  EXPECT_EQ(snapshot.FindPiece(u"App", u"K"), u"old");

  const SettingsSnapshot missing = SettingsSnapshot::Read(u"C:\\cfg\\Missing.ini");
  char16_t out[8];
  // The return value is 0 although the default has been copied to the buffer, so a caller can't
  // take it as the length of the text there.
  EXPECT_EQ(missing.GetString(u"App", u"K", out, 8, u"dflt"), 0);
  EXPECT_EQ(std::u16string(out), u"dflt");
}

}  // namespace
}  // namespace kiv::cmn
