// The parts of request handling that need no server: terminators, request text, fields, the
// client allow-list, the append folders and the day log.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../../platform/tests/temp_machine.h"
#include "kivdb/append_roots.h"
#include "kivdb/client_filter.h"
#include "kivdb/day_log.h"
#include "kivdb/request_reader.h"
#include "platform/codepage/codepage.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace kiv::db {
namespace {

using namespace std::string_literals;

// A zero second byte marks the request as UTF-16, which ends only at a zero pair on an even
// offset; otherwise a single NUL ends it. "TIME_GET\0" has 'I' second, so one NUL is enough, while
// "T\0I\0\0" still lacks the other half of its pair. The s suffix keeps the embedded NULs, which a
// plain literal would cut off.
TEST(RequestTerminator, TheSecondByteTellsWhichTerminatorEndsTheRequest) {
  const struct {
    std::string bytes;
    bool ends;
  } cases[] = {
      {"", false},
      {"T"s, false},
      {"TIME_GET"s, false},
      {"TIME_GET\0"s, true},
      {"T\0I\0"s, false},
      {"T\0I\0\0"s, false},        // a NUL low byte is not yet a 16-bit NUL
      {"T\0I\0\0\0"s, true},
      {"T\0\0\x01\0\0"s, true},    // U+0100 then NUL: the pair at odd offset 1-2 does not count
      {"T\0\0\x01"s, false},
      {"X\0"s, false},             // one ANSI character and its NUL read as UTF-16
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(HoldsTerminator(c.bytes), c.ends);
  }
}

// The ANSI code page is set for the conversions here and put back with 0 at the end, so that 932
// does not carry over into later tests.
TEST(RequestText, AnsiIsConvertedFromTheCodePageAndBothFormsEndAtTheirNul) {
  kiv::codepage::UseAnsi(932);
  EXPECT_EQ(RequestText("TIME_GET\0rest"s), u"TIME_GET");
  // 8F A4 and 95 69 are two-byte characters in code page 932. The trail byte 69 is also ASCII 'i',
  // so converting byte by byte would give a different text.
  EXPECT_EQ(RequestText("A\t\x8f\xa4\x95\x69\0"s), u"A\t\u5546\u54c1");
  EXPECT_EQ(RequestText(kiv::utf16le::ToBytes(u"A\t\u5546") + "\0\0B\0"s), u"A\t\u5546");
  EXPECT_EQ(RequestText("X"s), u"X");  // an odd last byte: the zero-filled buffer completes it
  kiv::codepage::UseAnsi(0);
}

// Field 2 is empty between two tabs and field 4 lies past the last tab; both read as an empty
// string, so the result alone does not tell them apart.
TEST(RequestText, FieldsExistUpToTheLastTab) {
  const std::u16string text = u"CMD\tconn\t\tlast";
  EXPECT_EQ(RequestField(text, 0), u"CMD");
  EXPECT_EQ(RequestField(text, 1), u"conn");
  EXPECT_EQ(RequestField(text, 2), u"");
  EXPECT_EQ(RequestField(text, 3), u"last");
  EXPECT_EQ(RequestField(text, 4), u"");
}

TEST(ClientFilter, ListedNetworksAndLoopbackByItsSetting) {
  const struct {
    std::u16string allow;
    bool loopback;
    std::uint32_t address;
    bool allowed;
  } cases[] = {
      {u"10.1.0.0/16", true, 0x0A01FF01u, true},
      {u"10.1.0.0/16", true, 0x0A02FF01u, false},
      {u"10.1.0.0/16", true, 0x7F000001u, true},
      {u"10.1.0.0/16", false, 0x7F000001u, false},
      {u"192.0.2.7, 198.51.100.0/24", false, 0xC0000207u, true},
      {u"192.0.2.7, 198.51.100.0/24", false, 0xC0000208u, false},
      {u"192.0.2.7, 198.51.100.0/24", false, 0xC6336401u, true},
      {u"0.0.0.0/0", false, 0x01020304u, true},
  };
  for (const auto& c : cases) {
    ClientFilter filter;
    EXPECT_TRUE(filter.Load(c.allow, c.loopback));
    EXPECT_EQ(filter.Allows(c.address), c.allowed) << ::testing::PrintToString(c.allow) << " " << c.address;
  }
}

// An unreadable list allows nothing but what could be read: never every client.
TEST(ClientFilter, UnreadableItemsAreLeftOutNotWidened) {
  ClientFilter filter;
  // A prefix length above 32 makes the item unreadable. Load reports this with false, yet the
  // filter can still be asked and then refuses.
  EXPECT_FALSE(filter.Load(u"10.0.0.0/33, nonsense", false));
  EXPECT_TRUE(filter.Networks().empty());
  EXPECT_FALSE(filter.Allows(0x0A000001u));
}

class AppendRoots : public kiv::testing::TempMachine {};

// C:\data\append is root_/C/data/append on disk. Letter case is ignored, ".." is resolved before
// comparing, and the match ends at a folder boundary, so "appendix" does not pass as "append". The
// root itself is not a file below it.
TEST_F(AppendRoots, OnlyFilesBelowARootCountEvenThroughDotsAndLinks) {
  MakeDir("C/data/append/sub");
  MakeDir("C/secret");
  // Both links sit inside the root but lead to C/secret, so a comparison of path text alone would
  // accept them.
  std::filesystem::create_directory_symlink(root_ / "C/secret", root_ / "C/data/append/link");
  std::filesystem::create_symlink(root_ / "C/secret/s.txt", root_ / "C/data/append/file-link.txt");
  const std::vector<std::u16string> roots{u"C:\\data\\append"};
  const struct {
    std::u16string path;
    bool inside;
  } cases[] = {
      {u"C:\\data\\append\\a.txt", true},
      {u"C:\\DATA\\Append\\sub\\b.txt", true},
      {u"C:\\data\\append\\sub\\..\\c.txt", true},
      {u"C:\\data\\append\\..\\x.csv", false},
      {u"C:\\data\\appendix\\a.txt", false},
      {u"C:\\data\\append", false},
      {u"C:\\data\\append\\link\\s.txt", false},
      {u"C:\\data\\append\\file-link.txt", false},
      {u"C:\\..\\..\\etc\\passwd", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsInsideAppendRoots(c.path, roots), c.inside) << ::testing::PrintToString(kiv::utf16le::ToBytes(c.path));
  }
  // Without roots nothing is inside, even a path that the table above accepts.
  EXPECT_FALSE(IsInsideAppendRoots(u"C:\\data\\append\\a.txt", {}));
}

class DayLog : public kiv::testing::TempMachine {
 protected:
  std::vector<std::filesystem::path> DayLogFiles() {
    std::vector<std::filesystem::path> files;
    // With the error code, a folder that cannot be opened counts as holding no files instead of
    // throwing.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "C/Log", ec)) files.push_back(entry.path());
    return files;
  }
  // Returns the first file found without its UTF-16LE byte order mark, or an empty text when the
  // folder has no file.
  std::u16string LogText() {
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "C/Log")) {
      const std::string bytes = Content(std::filesystem::relative(entry.path(), root_));
      EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
      return kiv::utf16le::FromBytes(std::string_view(bytes).substr(2));
    }
    return {};
  }
};

TEST_F(DayLog, PendingLinesFollowTheNextEntryWithCrLfAndMaskedPasswords) {
  MakeDir("C/Log");
  CKivDBLog log;
  log.SetFolder(u"C:\\Log");
  log.AddLog(u"m_odbc.Connect( %s)=%d\n", u"Driver={X};UID=a;PWD=top secret;", 8103);
  log.AddLog(u"a\r\nb\rc");
  // AddLog only collects text here; the file appears with the WriteLog that follows.
  EXPECT_TRUE(DayLogFiles().empty());
  log.WriteLog(u"%s", u"upload");
  const std::u16string text = LogText();
  // The first 19 characters of the entry are skipped unchecked. Each pending text follows with one
  // leading tab and a CRLF at its end, whether or not it brought its own "\n"; the breaks inside
  // "a\r\nb\rc" stay as they were.
  EXPECT_EQ(text.substr(19), u" upload\r\n\tm_odbc.Connect( Driver={X};UID=a;PWD=****;)=8103\r\n\ta\r\nb\rc\r\n");
  EXPECT_TRUE(log.Pending().empty());
}

// A password at the end of a connection string has no ';' after it: the mask must stop at the
// line end, or the next lines run into the masked one.
TEST_F(DayLog, APasswordWithoutSemicolonKeepsTheLinesApart) {
  MakeDir("C/Log");
  CKivDBLog log;
  log.SetFolder(u"C:\\Log");
  log.AddLog(u"m_odbc.Connect( %s)=%d\n", u"Driver={X};UID=a;PWD=top secret", 8103);
  log.AddLog(u"----- %u ms -----\n", 3u);
  log.WriteLog(u"upload PWD=%s", u"hidden");
  log.WriteLog(u"%s", u"next");
  const std::u16string text = LogText();
  EXPECT_EQ(text.find(u"secret"), std::u16string::npos);
  EXPECT_EQ(text.find(u"hidden"), std::u16string::npos);
  // With no ';' the mask swallows the rest of the line, including ")=8103", but leaves the CRLF
  // and the next pending line intact.
  EXPECT_NE(text.find(u" upload PWD=****\r\n\tm_odbc.Connect( Driver={X};UID=a;PWD=****\r\n\t----- 3 ms -----\r\n"),
            std::u16string::npos)
      << kiv::text::Utf16ToUtf8(text);
  EXPECT_NE(text.find(u" next\r\n"), std::u16string::npos);
}

TEST_F(DayLog, AnUnopenableFileKeepsThePendingTextAndALongOneGoesOutByItself) {
  CKivDBLog log;
  log.SetFolder(u"C:\\Missing");
  log.AddLog(u"kept");
  log.WriteLog(u"entry");
  // The failed write keeps the earlier pending line, already with its tab, but does not add
  // "entry" to it.
  EXPECT_EQ(log.Pending(), u"\tkept");
  MakeDir("C/Log");
  log.SetFolder(u"C:\\Log");
  const std::u16string line(1000, u'x');
  while (DayLogFiles().empty()) log.AddLog(u"%s\n", line.c_str());
  // The flush comes once the limit is passed, so the text may exceed it by about one added line:
  // 1000 characters plus tab and line end, within the 1100 allowed.
  EXPECT_LE(LogText().size(), CKivDBLog::kPendingFlushChars + 1100);
  EXPECT_TRUE(log.Pending().empty());
}

}  // namespace
}  // namespace kiv::db
