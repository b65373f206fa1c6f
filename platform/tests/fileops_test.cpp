/*
 * Checks the Win32-style calls that copy, move, delete, create and name files and folders, along
 * with the host-side helpers WriteAllAtomic and ReadAll, against a temporary directory tree. A
 * test lays out files by host path under root_, calls the API with a Windows path such as
 * C:\Data\src.txt, then compares both sides: the result with GetLastError, and what the host's
 * file system holds. Drive C is the folder C under root_, and names are looked up without regard
 * to case. GetLastError is read straight after the failing call, because a later call may
 * overwrite it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>

#include "platform/files/files.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/files/pathstr.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace win;

class FileOps : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    MakeDir("C/Data");
  }

  // Sets access and modification time to a whole second far in the past, so that a preserved time
  // cannot be mistaken for the moment of the copy. The assertion ends only this helper when it
  // fails, not the test that called it.
  void SetModified(const fs::path& relative, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / relative).c_str(), times, 0), 0);
  }

  time_t Modified(const fs::path& relative) {
    // Zeroed first, so a failed stat returns 0 beside the recorded failure. EXPECT is needed here
    // because ASSERT cannot be used in a function that returns a value.
    struct stat st {};
    EXPECT_EQ(::stat((root_ / relative).c_str(), &st), 0);
    return st.st_mtim.tv_sec;
  }

  // Host names in a folder that are not the test's own: leftovers of temporary files.
  std::vector<std::string> Names(const fs::path& relative) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_ / relative)) names.push_back(e.path().filename().string());
    // The directory iterator promises no order, so the names are sorted by byte value, which puts
    // upper case before lower case.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FileOps, CopyKeepsTimeAndReadOnly) {
  MakeFile("C/Data/src.txt", "payload");
  SetModified("C/Data/src.txt", 946684800);
  // This replaces the whole attribute set, so the source no longer has ARCHIVE when it is copied.
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data\\src.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

  // TRUE means fail if the target exists; copy.txt does not, so the call goes through. The source
  // is found although its case differs on the host.
  ASSERT_TRUE(CopyFile(u"c:\\DATA\\SRC.TXT", u"C:\\Data\\copy.txt", TRUE));
  EXPECT_EQ(Content("C/Data/copy.txt"), "payload");
  EXPECT_EQ(Modified("C/Data/copy.txt"), 946684800);
  // READONLY and HIDDEN come from the source, while ARCHIVE is added by the copy itself.
  EXPECT_EQ(GetFileAttributes(u"C:\\Data\\copy.txt"),
            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(Names("C/Data"), (std::vector<std::string>{"copy.txt", "src.txt"}));
}

TEST_F(FileOps, CopyOverExistingFiles) {
  MakeFile("C/Data/src.txt", "new");
  MakeFile("C/Data/dst.txt", "old");
  // DST.txt finds the host's dst.txt, so it counts as existing even though a case-sensitive host
  // would allow both names side by side.
  EXPECT_FALSE(CopyFile(u"C:\\Data\\src.txt", u"C:\\Data\\DST.txt", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(Content("C/Data/dst.txt"), "old");

  ASSERT_TRUE(CopyFile(u"C:\\Data\\src.txt", u"C:\\Data\\DST.txt", FALSE));
  EXPECT_EQ(Content("C/Data/dst.txt"), "new");  // the existing name, replaced

  // Both names lead to the same file. The refusal has to come before the target is truncated, or
  // the source's content would be lost; the content check below would show that.
  EXPECT_FALSE(CopyFile(u"C:\\Data\\src.txt", u"C:\\Data\\SRC.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Content("C/Data/src.txt"), "new");

  EXPECT_FALSE(CopyFile(u"C:\\Data\\none.txt", u"C:\\Data\\x.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing source gives FILE_NOT_FOUND, a missing target folder PATH_NOT_FOUND, and a folder
  // given as the source ACCESS_DENIED.
  EXPECT_FALSE(CopyFile(u"C:\\Data\\src.txt", u"C:\\None\\x.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(CopyFile(u"C:\\Data", u"C:\\x", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Names("C/Data"), (std::vector<std::string>{"dst.txt", "src.txt"}));
}

TEST_F(FileOps, CopyRefusesASourceBeingWritten) {
  MakeFile("C/Data/log.txt", "log");
  // The writer lets others read and write, so the refusal comes from the copy's side, which does
  // not accept an open writer on its source. Once the handle is closed the same call succeeds.
  const HANDLE writer = CreateFile(u"C:\\Data\\log.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CopyFile(u"C:\\Data\\log.txt", u"C:\\Data\\copy.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(writer);
  EXPECT_TRUE(CopyFile(u"C:\\Data\\log.txt", u"C:\\Data\\copy.txt", FALSE));
}

TEST_F(FileOps, MoveNeverReplaces) {
  MakeFile("C/Data/a.txt", "a");
  MakeFile("C/Data/b.txt", "b");
  EXPECT_FALSE(MoveFile(u"C:\\Data\\a.txt", u"C:\\Data\\B.TXT"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // With no flags the Ex form refuses an existing target just as MoveFile does.
  EXPECT_FALSE(MoveFileEx(u"C:\\Data\\a.txt", u"C:\\Data\\b.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Content("C/Data/a.txt"), "a");
  EXPECT_EQ(Content("C/Data/b.txt"), "b");

  // The replaced file keeps the host spelling b.txt, not the B.TXT of the call, and now holds the
  // content of a.txt.
  ASSERT_TRUE(MoveFileEx(u"C:\\Data\\a.txt", u"C:\\Data\\B.TXT", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Names("C/Data"), (std::vector<std::string>{"b.txt"}));
  EXPECT_EQ(Content("C/Data/b.txt"), "a");

  EXPECT_FALSE(MoveFile(u"C:\\Data\\none.txt", u"C:\\Data\\x.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFile(u"C:\\Data\\b.txt", u"C:\\None\\x.txt"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileOps, MoveRenamesCaseFoldersAndAcrossFolders) {
  MakeFile("C/Data/name.txt", "n");
  // The target name finds the source itself here. A change of case alone must not be taken for an
  // existing target, and unlike a replacement it does change the spelling on the host.
  ASSERT_TRUE(MoveFile(u"C:\\Data\\name.txt", u"C:\\Data\\Name.TXT"));
  EXPECT_EQ(Names("C/Data"), (std::vector<std::string>{"Name.TXT"}));

  MakeDir("C/Other");
  ASSERT_TRUE(MoveFile(u"C:\\Data\\name.txt", u"C:\\Other\\moved.txt"));
  EXPECT_EQ(Content("C/Other/moved.txt"), "n");

  MakeFile("C/Data/Sub/inner.txt", "i");
  ASSERT_TRUE(MoveFile(u"C:\\Data\\Sub", u"C:\\Other\\Sub2"));
  EXPECT_EQ(Content("C/Other/Sub2/inner.txt"), "i");
  // An existing folder as the target is a clash, not a request to move the source into it.
  EXPECT_FALSE(MoveFile(u"C:\\Other\\Sub2", u"C:\\Other"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

// Another file system: drive D on tmpfs while C lies on the temporary folder's file system.
TEST_F(FileOps, MoveAcrossFileSystems) {
  // mkdtemp needs the six trailing X characters and overwrites them in place, so the string must
  // be writable.
  std::string shm = "/dev/shm/kiv-files-XXXXXX";
  if (::mkdtemp(shm.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
  struct stat a {}, b {};
  ::stat(shm.c_str(), &a);
  ::stat(root_.c_str(), &b);
  // On the same device a plain rename would work and the path under test would not run. The folder
  // is removed first because the skip returns from the test.
  if (a.st_dev == b.st_dev) {
    fs::remove_all(shm);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  // Maps drive D to the new folder, which has to happen before the first use of a D: path.
  UseWithIni("[drives]\nD=" + shm + "\n");
  MakeFile("C/Data/far.txt", "far");
  SetModified("C/Data/far.txt", 946684800);
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data\\far.txt", FILE_ATTRIBUTE_HIDDEN));

  // MoveFileEx without flags will not leave the file system. MoveFile will, and since a rename
  // cannot cross devices it has to copy the content, time and attributes and then remove the
  // source.
  EXPECT_FALSE(MoveFileEx(u"C:\\Data\\far.txt", u"D:\\far.txt", 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  ASSERT_TRUE(MoveFile(u"C:\\Data\\far.txt", u"D:\\far.txt"));
  EXPECT_FALSE(fs::exists(root_ / "C/Data/far.txt"));
  struct stat st {};
  ASSERT_EQ(::stat((fs::path(shm) / "far.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 946684800);
  const DWORD attributes = GetFileAttributes(u"D:\\far.txt");
  if (attributes != FILE_ATTRIBUTE_ARCHIVE) {  // tmpfs without user extended attributes loses HIDDEN
    // A move adds no ARCHIVE, unlike CopyFile, so HIDDEN stands alone where the attributes could
    // be stored.
    EXPECT_EQ(attributes, FILE_ATTRIBUTE_HIDDEN);
  }

  MakeFile("C/Data/back.txt", "b");
  // The move between file systems must not replace a target either, and the refused source stays
  // in place.
  EXPECT_FALSE(MoveFile(u"C:\\Data\\back.txt", u"D:\\far.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Content("C/Data/back.txt"), "b");

  // Only files cross file systems; even an empty folder is refused.
  MakeDir("C/Data/Folder");
  EXPECT_FALSE(MoveFile(u"C:\\Data\\Folder", u"D:\\Folder"));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  // This folder lies outside root_, so the test removes it itself.
  fs::remove_all(shm);
}

TEST_F(FileOps, DeleteFile) {
  MakeFile("C/Data/d.txt", "d");
  EXPECT_TRUE(DeleteFile(u"C:\\DATA\\D.TXT"));
  EXPECT_FALSE(fs::exists(root_ / "C/Data/d.txt"));
  EXPECT_FALSE(DeleteFile(u"C:\\Data\\d.txt"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFile(u"C:\\Data"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileOps, Folders) {
  EXPECT_FALSE(CreateDirectory(u"C:\\A\\B", nullptr));  // only the last level
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(CreateDirectory(u"C:\\A", nullptr));
  // A trailing backslash is accepted, and the parent "a" is found as the existing "A".
  ASSERT_TRUE(CreateDirectory(u"C:\\a\\B\\", nullptr));
  EXPECT_TRUE(fs::is_directory(root_ / "C/A/B"));
  EXPECT_FALSE(CreateDirectory(u"C:\\A\\b", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  MakeFile("C/A/B/f.txt");
  EXPECT_FALSE(RemoveDirectory(u"C:\\A\\B"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // Naming a file gives ERROR_DIRECTORY, which tells it apart from a folder that still has
  // entries.
  EXPECT_FALSE(RemoveDirectory(u"C:\\A\\B\\f.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  ASSERT_TRUE(DeleteFile(u"C:\\A\\B\\f.txt"));
  // The folder is already empty here, so the read-only mark is the only thing left that can cause
  // the refusal.
  ASSERT_TRUE(SetFileAttributes(u"C:\\A\\B", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(RemoveDirectory(u"C:\\A\\B"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributes(u"C:\\A\\B", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(RemoveDirectory(u"C:\\A\\B"));
  EXPECT_FALSE(RemoveDirectory(u"C:\\A\\B"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A drive's root cannot be removed.
  EXPECT_FALSE(RemoveDirectory(u"C:\\"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileOps, MakeSureDirectoryPathExistsStopsAtTheLastBackslash) {
  // Both missing levels are made in one call. What follows the last backslash is taken as a file
  // name and is not created.
  ASSERT_TRUE(MakeSureDirectoryPathExists("c:\\data\\New\\Deeper\\file.txt"));
  EXPECT_TRUE(fs::is_directory(root_ / "C/Data/New/Deeper"));  // "data" found as "Data"
  EXPECT_FALSE(fs::exists(root_ / "C/Data/New/Deeper/file.txt"));
  ASSERT_TRUE(MakeSureDirectoryPathExists("C:\\Data\\New\\Deeper\\"));
  // Without a backslash there is no folder to make, which counts as success.
  EXPECT_TRUE(MakeSureDirectoryPathExists("no folder"));

  MakeFile("C/Data/plain.txt");
  // A file in the middle of the path blocks it.
  EXPECT_FALSE(MakeSureDirectoryPathExists("C:\\Data\\plain.txt\\x\\"));
  // C is a folder directly under root_, so following ".." would create root_/escape on the host.
  // The call refuses instead of ignoring the step up.
  EXPECT_FALSE(MakeSureDirectoryPathExists("C:\\..\\escape\\"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(fs::exists(root_ / "escape"));
}

TEST_F(FileOps, TemporaryNames) {
  std::array<char16_t, MAX_PATH> folder{};
  // "C:\Temp\" has 8 characters, and success returns that length without the terminator. With a
  // buffer of only 3 the result is 9, the size needed including the terminator.
  ASSERT_EQ(GetTempPath(folder.size(), folder.data()), 8u);
  EXPECT_EQ(std::u16string(folder.data()), u"C:\\Temp\\");
  EXPECT_TRUE(fs::is_directory(root_ / "C/Temp"));
  EXPECT_EQ(GetTempPath(3, folder.data()), 9u);

  std::array<char16_t, MAX_PATH> name{};
  // The prefix is cut to three characters and the number written in hexadecimal: "kivx" and 0x1A2B
  // give kiv1A2B.tmp.
  EXPECT_EQ(GetTempFileName(u"C:\\Temp", u"kivx", 0x1A2B, name.data()), 0x1A2Bu);
  EXPECT_EQ(std::u16string(name.data()), u"C:\\Temp\\kiv1A2B.tmp");
  EXPECT_FALSE(fs::exists(root_ / "C/Temp/kiv1A2B.tmp"));  // a given number creates nothing

  // Zero asks for a free number. The file is created at once to reserve its name, so the second
  // call has to choose another.
  const UINT first = GetTempFileName(u"C:\\Temp\\", u"k", 0, name.data());
  ASSERT_NE(first, 0u);
  const std::u16string firstName(name.data());
  EXPECT_EQ(GetFileAttributes(firstName.c_str()), FILE_ATTRIBUTE_ARCHIVE);  // created, empty
  const UINT second = GetTempFileName(u"C:\\Temp\\", u"k", 0, name.data());
  EXPECT_NE(second, first);
  EXPECT_NE(std::u16string(name.data()), firstName);

  EXPECT_EQ(GetTempFileName(u"C:\\NoSuchFolder", u"k", 0, name.data()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

  // A terminal has no drive letters, so the path is "\Temp\" with 6 characters, and the host
  // folder "device" serves as its root.
  UseWithIni("[machine]\nkind=terminal\n");
  MakeDir("device");
  ASSERT_EQ(GetTempPath(folder.size(), folder.data()), 6u);
  EXPECT_EQ(std::u16string(folder.data()), u"\\Temp\\");
}

TEST_F(FileOps, PathFileExistsAndIsDirectory) {
  MakeFile("C/Data/f.txt");
  EXPECT_TRUE(PathFileExists(u"C:\\DATA\\F.txt"));
  EXPECT_FALSE(PathFileExists(u"C:\\Data\\g.txt"));
  // A folder yields the attribute bit, not TRUE, so callers must test for non-zero and not compare
  // with TRUE.
  EXPECT_EQ(PathIsDirectory(u"C:\\Data"), static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(PathIsDirectory(u"C:\\Data\\f.txt"), FALSE);
  EXPECT_EQ(PathIsDirectory(u"C:\\None"), FALSE);
}

TEST_F(FileOps, WriteAllAtomicReplacesAndKeepsTheFilesLook) {
  const fs::path file = MakeFile("C/Data/store.ini", "old");
  ::chmod(file.c_str(), 0640);
  // HIDDEN and the mode 0640 are both set beforehand, so a replacement that took default values
  // for either would be noticed below.
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data\\store.ini", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(kiv::files::WriteAllAtomic(file, "new content"));
  std::string bytes;
  ASSERT_TRUE(kiv::files::ReadAll(file, bytes));
  EXPECT_EQ(bytes, "new content");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(GetFileAttributes(u"C:\\Data\\store.ini"), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(Names("C/Data"), (std::vector<std::string>{"store.ini"}));

  // A file that did not exist gets ARCHIVE, and empty content is valid.
  ASSERT_TRUE(kiv::files::WriteAllAtomic(root_ / "C/Data/fresh.ini", ""));
  EXPECT_EQ(GetFileAttributes(u"C:\\Data\\fresh.ini"), FILE_ATTRIBUTE_ARCHIVE);

  // The refusal must leave the old content whole, so the mark has to be checked before anything is
  // replaced.
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data\\store.ini", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(kiv::files::WriteAllAtomic(file, "refused"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(kiv::files::ReadAll(file, bytes));
  EXPECT_EQ(bytes, "new content");

  EXPECT_FALSE(kiv::files::ReadAll(root_ / "C/Data/none.ini", bytes));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(kiv::files::WriteAllAtomic(root_ / "C/None/x.ini", "x"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
