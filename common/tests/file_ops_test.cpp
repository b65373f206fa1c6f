/*
 * Runs the file helpers against a temporary machine whose drive C: is the folder C below the
 * test's root. Fixtures are written and read back through host paths, while the helpers get
 * Windows paths, so both views of the same files are compared. Beyond plain results the tests fix
 * what happens to read-only files, symbolic links, folders that match a pattern and empty or
 * missing paths, and what is left on disk after a failure.
 */
#include "common/file_ops.h"

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "common/date.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace kiv::cmn;
using kiv::cmn::testing::ReadBytes;
using kiv::cmn::testing::WriteBytes;

class FileOpsTest : public kiv::testing::TempMachine {
 protected:
  fs::path Host(std::u16string_view below) const {
    std::string p(below.begin(), below.end());
    for (char& c : p) {
      if (c == '\\') c = '/';
    }
    return root_ / "C" / p;
  }
  void Write(std::u16string_view path, const std::string& bytes) const { WriteBytes(Host(path), bytes); }
  std::string Read(std::u16string_view path) const { return ReadBytes(Host(path)); }
  // Looks at the entry itself without following links, so a link whose target is gone still counts
  // as present.
  bool Exists(std::u16string_view path) const { return fs::exists(fs::symlink_status(Host(path))); }
  static win::DWORD Attributes(const std::u16string& windowsPath) {
    return win::GetFileAttributes(windowsPath.c_str());
  }
  static bool ReadOnly(const std::u16string& windowsPath) {
    return (Attributes(windowsPath) & win::FILE_ATTRIBUTE_READONLY) != 0;
  }
};

TEST_F(FileOpsTest, SetReadOnlyFileChangesOnlyThatBit) {
  Write(u"Kiv\\a.ini", "x");
  EXPECT_EQ(SetReadOnlyFile(u"C:\\Kiv\\missing.ini", 1), 0);
  // The hidden bit is there to show that setting and clearing read-only leaves the other
  // attributes alone.
  ASSERT_TRUE(win::SetFileAttributes(u"C:\\Kiv\\a.ini", win::FILE_ATTRIBUTE_HIDDEN));
  EXPECT_NE(SetReadOnlyFile(u"C:\\Kiv\\a.ini", 1), 0);
  EXPECT_EQ(Attributes(u"C:\\Kiv\\a.ini"), win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_READONLY);
  EXPECT_NE(SetReadOnlyFile(u"C:\\Kiv\\a.ini", 0), 0);
  EXPECT_EQ(Attributes(u"C:\\Kiv\\a.ini"), win::FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(FileOpsTest, SwitchFileReplacesAReadOnlyTargetAndCleansUp) {
  Write(u"Kiv\\App.ini", "old");
  Write(u"Kiv\\App.ini.org", "older backup");
  Write(u"Kiv\\App.ini.tmp", "new");
  // Both the target and a backup from an earlier switch are read-only; neither may block the
  // switch, and no .tmp or .org remains after it.
  ASSERT_TRUE(SetReadOnlyFile(u"C:\\Kiv\\App.ini", 1));
  ASSERT_TRUE(SetReadOnlyFile(u"C:\\Kiv\\App.ini.org", 1));
  EXPECT_EQ(SwitchFile(u"C:\\Kiv\\App.ini.tmp", u"C:\\Kiv\\App.ini"), 1);
  EXPECT_EQ(Read(u"Kiv\\App.ini"), "new");
  EXPECT_FALSE(Exists(u"Kiv\\App.ini.tmp"));
  EXPECT_FALSE(Exists(u"Kiv\\App.ini.org"));
}

TEST_F(FileOpsTest, SwitchFileFailsWithoutTouchingAnything) {
  // No target: the new file stays and no target appears.
  Write(u"Kiv\\App.ini.tmp", "new");
  EXPECT_EQ(SwitchFile(u"C:\\Kiv\\App.ini.tmp", u"C:\\Kiv\\App.ini"), 0);
  EXPECT_EQ(Read(u"Kiv\\App.ini.tmp"), "new");
  EXPECT_FALSE(Exists(u"Kiv\\App.ini"));
  // No new file: the target keeps its content and no backup is left.
  Write(u"Kiv\\Other.ini", "kept");
  // The target exists here but its replacement does not, so the result must be 0 with the old
  // content still under its own name and no .org beside it.
  EXPECT_EQ(SwitchFile(u"C:\\Kiv\\Missing.tmp", u"C:\\Kiv\\Other.ini"), 0);
  EXPECT_EQ(Read(u"Kiv\\Other.ini"), "kept");
  EXPECT_FALSE(Exists(u"Kiv\\Other.ini.org"));
}

TEST_F(FileOpsTest, SwitchFileNeverLeavesAMomentWithoutTheTarget) {
  Write(u"Kiv\\App.ini", "0");
  std::atomic<bool> done{false};
  std::atomic<int> missing{0};
  // Polls the target for as long as the switches run; a single look that finds no file is counted
  // as a failure.
  std::thread watcher([&] {
    while (!done) {
      if (win::GetFileAttributes(u"C:\\Kiv\\App.ini") == win::INVALID_FILE_ATTRIBUTES) ++missing;
    }
  });
  for (int i = 1; i <= 300; ++i) {
    // A successful switch uses up the .tmp file, so each round writes a new one.
    Write(u"Kiv\\App.ini.tmp", std::to_string(i));
    ASSERT_EQ(SwitchFile(u"C:\\Kiv\\App.ini.tmp", u"C:\\Kiv\\App.ini"), 1);
  }
  // The flag must be set before the join, since the watcher ends on nothing else.
  done = true;
  watcher.join();
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(Read(u"Kiv\\App.ini"), "300");
}

TEST_F(FileOpsTest, DeleteFolderTakesMatchingFilesOnly) {
  Write(u"Out\\a.txt", "a");
  // The upper-case ending shows that patterns ignore case.
  Write(u"Out\\b.TXT", "b");
  Write(u"Out\\c.dat", "c");
  Write(u"Out\\sub.txt\\d.txt", "d");  // a folder matching the pattern, with a file inside
  Write(u"Keep\\target.txt", "t");
  fs::create_symlink(Host(u"Keep\\target.txt"), Host(u"Out\\link.txt"));
  ASSERT_TRUE(SetReadOnlyFile(u"C:\\Out\\a.txt", 1));
  // With a read-only target, the checks below also show that removing the link does not clear the
  // attribute on the file behind it.
  ASSERT_TRUE(SetReadOnlyFile(u"C:\\Keep\\target.txt", 1));

  EXPECT_EQ(Kiv_DeleteFolder(u"C:\\Out", u"*.txt"), 1);
  EXPECT_FALSE(Exists(u"Out\\a.txt"));
  EXPECT_FALSE(Exists(u"Out\\b.TXT"));
  EXPECT_FALSE(Exists(u"Out\\link.txt"));
  EXPECT_TRUE(Exists(u"Out\\c.dat"));
  EXPECT_TRUE(Exists(u"Out\\sub.txt\\d.txt"));
  EXPECT_EQ(Read(u"Keep\\target.txt"), "t");  // a link goes, never what it points at
  EXPECT_TRUE(ReadOnly(u"C:\\Keep\\target.txt"));

  // A missing folder counts as already emptied and gives 1.
  EXPECT_EQ(Kiv_DeleteFolder(u"C:\\Missing", u"*.txt"), 1);
  EXPECT_EQ(Kiv_DeleteFolder(u"", u"*.dat"), 1);  // never the current folder
  EXPECT_TRUE(Exists(u"Out\\c.dat"));
}

TEST_F(FileOpsTest, CopyFindFileCopiesMatchingFilesOverReadOnlyOnes) {
  Write(u"Src\\a.txt", "a");
  Write(u"Src\\b.txt", "new b");
  Write(u"Src\\c.dat", "c");
  Write(u"Src\\sub.txt\\d.txt", "d");
  Write(u"Keep\\target.txt", "t");
  fs::create_symlink(Host(u"Keep\\target.txt"), Host(u"Src\\link.txt"));
  Write(u"Dst\\b.txt", "old b");
  // The copy has to get past the read-only attribute of an existing file with the same name.
  ASSERT_TRUE(SetReadOnlyFile(u"C:\\Dst\\b.txt", 1));

  // Folders and links that match the pattern are passed over without turning the result into a
  // failure.
  EXPECT_EQ(Kiv_CopyFindFile(u"C:\\Src", u"*.txt", u"C:\\Dst"), 1);
  EXPECT_EQ(Read(u"Dst\\a.txt"), "a");
  EXPECT_EQ(Read(u"Dst\\b.txt"), "new b");
  EXPECT_FALSE(Exists(u"Dst\\c.dat"));
  EXPECT_FALSE(Exists(u"Dst\\sub.txt"));
  EXPECT_FALSE(Exists(u"Dst\\link.txt"));

  // No matching file is a success, not an error.
  EXPECT_EQ(Kiv_CopyFindFile(u"C:\\Src", u"*.none", u"C:\\Dst"), 1);
}

TEST_F(FileOpsTest, CopyFindFileStopsAtTheFirstFailure) {
  Write(u"Src\\a.txt", "a");
  Write(u"Src\\b.txt", "b");
  // A file cannot replace this folder, so copying a.txt fails; b.txt must then not arrive,
  // although nothing stands in its way.
  fs::create_directories(Host(u"Dst\\a.txt"));  // a folder where the first copy should go
  EXPECT_EQ(Kiv_CopyFindFile(u"C:\\Src", u"*.txt", u"C:\\Dst"), 0);
  EXPECT_FALSE(Exists(u"Dst\\b.txt"));
  EXPECT_EQ(Kiv_CopyFindFile(u"C:\\Src", u"*.txt", u"C:\\NoSuchFolder"), 0);
  EXPECT_EQ(Kiv_CopyFindFile(u"C:\\Src", u"b.txt", u""), 0);  // never into the current folder
}

// Day logs dated exactly the kept number of days ago stay; one day older go; other names too.
TEST_F(FileOpsTest, DeleteOverDayFileKeepsTheLastDaysOnly) {
  // Going through day numbers lets the subtraction cross month and year ends, which it could not
  // do on yyyymmdd values.
  const std::int32_t today = KivDate_DateToJulius(KivDate_GetToday());
  const auto dated = [&](std::int32_t daysAgo) {
    return kiv::text::Utf8ToUtf16(std::to_string(KivDate_JuliusToDate(today - daysAgo)) + "_KivDB.log");
  };
  // 7 and 8 are the two sides of the limit passed below: a log exactly 7 days old stays, one of 8
  // days goes.
  for (const std::int32_t daysAgo : {0, 7, 8, 30}) Write(u"Log\\" + dated(daysAgo), "x");
  Write(u"Log\\notes.txt", "x");
  // Eight letters match the eight question marks but are no date; such a file is deleted, while
  // notes.txt stays because it does not match the pattern.
  Write(u"Log\\abcdefgh_KivDB.log", "x");
  EXPECT_EQ(DeleteOverDayFile(u"C:\\Log", u"????????_KivDB.log", 7), 1);
  EXPECT_TRUE(Exists(u"Log\\" + dated(0)));
  EXPECT_TRUE(Exists(u"Log\\" + dated(7)));
  EXPECT_FALSE(Exists(u"Log\\" + dated(8)));
  EXPECT_FALSE(Exists(u"Log\\" + dated(30)));
  EXPECT_FALSE(Exists(u"Log\\abcdefgh_KivDB.log"));
  EXPECT_TRUE(Exists(u"Log\\notes.txt"));
}

}  // namespace
