// Uploaded records appended to files: the merged copy swapped in, update numbers of the
// placeholder's width, byte-order marks, and targets confined to the append folders.
#include "kivdb/file_append.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <regex>

#include "../../../platform/tests/temp_machine.h"
#include "platform/files/files.h"
#include "platform/text/utf16le.h"

namespace kiv::db {
namespace {

using namespace std::string_literals;

class FileAppendTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    MakeDir("C/data/append");
    MakeDir("C/Kiv");
  }
  std::vector<std::string> FilesIn(const std::string& relative) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / relative)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Wide(std::u16string_view text) { return kiv::utf16le::ToBytes(text); }

  CKivDBLog log_;
  std::int32_t ok_ = -1;
  std::int32_t err_ = -1;
};

TEST_F(FileAppendTest, NarrowLinesPassThroughByteForByteAndTheDataFileGoes) {
  MakeFile("C/data/append/t.txt", "old\r\n");
  MakeFile("C/Kiv/d.txt", "A\x82\xa0\xff\r\nB\tC\r\n");
  EXPECT_EQ(AppendFile(log_, u"C:\\data\\append\\t.txt", u"C:\\Kiv\\d.txt", u"", ok_, err_), 0);
  EXPECT_EQ(Content("C/data/append/t.txt"), "old\r\nA\x82\xa0\xff\r\nB\tC\r\n");
  EXPECT_EQ(ok_, 2);
  EXPECT_EQ(err_, 0);
  EXPECT_EQ(FilesIn("C/data/append"), std::vector<std::string>{"t.txt"});  // no temporary left
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Kiv/d.txt"));
}

TEST_F(FileAppendTest, ModeWStartsTheTargetAnew) {
  MakeFile("C/data/append/t.txt", "old\r\n");
  MakeFile("C/Kiv/d.txt", "new\r\n");
  EXPECT_EQ(AppendFile(log_, u"C:\\data\\append\\t.txt", u"C:\\Kiv\\d.txt", u"w", ok_, err_), 0);
  EXPECT_EQ(Content("C/data/append/t.txt"), "new\r\n");
}

TEST_F(FileAppendTest, WideTargetInAMissingFolderKeepsOneByteOrderMark) {
  MakeFile("C/Kiv/d.txt", "\xFF\xFE"s + Wide(u"\u5546\r\nx\r\n"));
  EXPECT_EQ(AppendFileW(log_, u"C:\\data\\append\\new\\deep\\t.txt", u"C:\\Kiv\\d.txt", u"", ok_, err_), 0);
  EXPECT_EQ(Content("C/data/append/new/deep/t.txt"), "\xFF\xFE"s + Wide(u"\u5546\r\nx\r\n"));
  EXPECT_EQ(ok_, 2);
}

TEST_F(FileAppendTest, ThePlaceholderBecomesOneNumberOfItsWidthPerLine) {
  MakeFile("C/Kiv/d.txt", "a|$UPDATE_NUMBER          |$UPDATE_NUMBER          |\r\nb|$UPDATE_NUMBER          |\r\n");
  EXPECT_EQ(AppendFile(log_, u"C:\\data\\append\\t.txt", u"C:\\Kiv\\d.txt", u"", ok_, err_), 0);
  const std::string text = Content("C/data/append/t.txt");
  const std::regex line(R"(a\|(\d{8}_\d{6}_\d{3}_\d{4})\|(\d{8}_\d{6}_\d{3}_\d{4})\|\r\nb\|(\d{8}_\d{6}_\d{3}_\d{4})\|\r\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(text, match, line)) << text;
  EXPECT_EQ(match[1], match[2]);
  EXPECT_NE(match[1], match[3]);
}

TEST_F(FileAppendTest, UploadTargetsOutsideTheAppendFoldersOrInUseAreRefused) {
  const AppendUpload upload{log_, true, u"C:\\Kiv", {u"C:\\data\\append"}, {}};
  const struct {
    std::string arg1;
    std::int32_t result;
  } cases[] = {
      {"C:\\data\\append\\ok.txt", 0},
      {"C:\\data\\append\\..\\escape.txt", kAppendFailed},
      {"C:\\Kiv\\KivDB.ini", kAppendFailed},
      {"C:\\data\\append\\locked.txt", kAppendInUse},
  };
  MakeFile("C/data/append/locked.txt", "x\r\n");
  ASSERT_TRUE(win::SetFileAttributes(u"C:\\data\\append\\locked.txt", win::FILE_ATTRIBUTE_READONLY));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg1);
    MakeFile("C/Kiv/up.hdr", "[DATA]\r\nEND=1\r\nCMD=FILE_APPEND\r\nARG1=" + c.arg1 + "\r\nARG2=\r\n");
    MakeFile("C/Kiv/up.txt", "row\r\n");
    EXPECT_EQ(FileAppend(upload, u"C:\\Kiv\\up.hdr", u"C:\\Kiv\\up.txt", ok_, err_), c.result);
  }
  EXPECT_EQ(Content("C/data/append/ok.txt"), "row\r\n");
  EXPECT_EQ(Content("C/data/append/locked.txt"), "x\r\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/data/escape.txt"));
  EXPECT_NE(log_.Pending().find(u"Refused FILE_APPEND( C:\\data\\append\\..\\escape.txt)"), std::u16string::npos);
}

}  // namespace
}  // namespace kiv::db

namespace kiv::db {
namespace {

// Faults the appends once had, one row each.
TEST_F(FileAppendTest, EachAppendFaultIsMended) {
  // Mode "w" with a missing data file emptied the target.
  MakeFile("C/data/append/t.txt", "keep\r\n");
  EXPECT_EQ(AppendFile(log_, u"C:\\data\\append\\t.txt", u"C:\\Kiv\\missing.txt", u"w", ok_, err_), kAppendFailed);
  EXPECT_EQ(Content("C/data/append/t.txt"), "keep\r\n");
  EXPECT_EQ(FilesIn("C/data/append"), std::vector<std::string>{"t.txt"});

  // A UTF-16 data file without a byte-order mark lost its first character.
  MakeFile("C/data/append/w.txt", "\xFF\xFE"s + Wide(u"one\r\n"));
  MakeFile("C/Kiv/d.txt", Wide(u"two\r\n"));
  EXPECT_EQ(AppendFileW(log_, u"C:\\data\\append\\w.txt", u"C:\\Kiv\\d.txt", u"", ok_, err_), 0);
  EXPECT_EQ(Content("C/data/append/w.txt"), "\xFF\xFE"s + Wide(u"one\r\ntwo\r\n"));

  // The swap left a moment without the target: a reader looking all the while always finds it.
  std::atomic<bool> appending{true};
  std::atomic<int> missing{0};
  std::thread reader([&] {
    while (appending) missing += std::filesystem::exists(root_ / "C/data/append/t.txt") ? 0 : 1;
  });
  for (int i = 0; i < 50; ++i) {
    MakeFile("C/Kiv/d.txt", "line\r\n");
    ASSERT_EQ(AppendFile(log_, u"C:\\data\\append\\t.txt", u"C:\\Kiv\\d.txt", u"", ok_, err_), 0);
  }
  appending = false;
  reader.join();
  EXPECT_EQ(missing, 0);
}

}  // namespace
}  // namespace kiv::db
