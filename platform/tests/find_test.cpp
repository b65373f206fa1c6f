/*
 * Checks folder listing with FindFirstFile, FindNextFile and FindClose: which names a pattern
 * matches, in what order, what data an entry carries, and how listing behaves while files are
 * deleted or symbolic links are present. The fixture fills C/Data with names of mixed case and
 * differing extensions, and List runs a whole search and returns the names or the error. A search
 * handle must be closed with FindClose once FindFirstFile has succeeded. The last test deletes a
 * tree with links in it and checks that nothing beyond the links' targets outside the drive is
 * harmed.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/base/lasterror.h"
#include "temp_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace win;

class Find : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    MakeFile("C/Data/a.txt", "12345");
    MakeFile("C/Data/B.TXT");
    MakeFile("C/Data/noext");
    MakeFile("C/Data/c.tar.gz");
    MakeDir("C/Data/sub");
  }

  // The names FindFirstFile/FindNextFile give, or "!<error>" when FindFirstFile fails.
  static std::vector<std::string> List(const char16_t* pattern) {
    WIN32_FIND_DATA data;
    const HANDLE h = FindFirstFile(pattern, &data);
    // The error code becomes the single list entry, so a table row can expect a failure in the
    // same form as names: "!2" is file not found, "!3" path not found, "!5" access denied.
    if (h == INVALID_HANDLE_VALUE) return {"!" + std::to_string(GetLastError())};
    std::vector<std::string> names;
    // FindFirstFile has already filled in the first entry, so it is taken before asking for the
    // next.
    do names.push_back(Narrow(data.cFileName));
    while (FindNextFile(h, &data));
    // FindNextFile returns false for the end and for a failure alike; only this code shows that
    // the list is complete.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  }

  // Keeps only the low byte of each character, which is enough for the plain ASCII names used
  // here.
  static std::string Narrow(const char16_t* s) {
    std::string out;
    for (; *s != u'\0'; ++s) out += static_cast<char>(*s);
    return out;
  }
};

struct FindCase {
  const char16_t* pattern;
  std::vector<std::string> names;
};

TEST_F(Find, PatternsAsWindows) {
  // Names come in an order that ignores case, after the dot entries. "*.*" also matches names
  // without a dot, while "*." matches only those. A folder named without a wildcard yields the
  // folder itself, not its content, and a trailing backslash leaves no name to match.
  const std::vector<FindCase> cases = {
      {u"C:\\Data\\*", {".", "..", "a.txt", "B.TXT", "c.tar.gz", "noext", "sub"}},
      {u"C:\\Data\\*.*", {".", "..", "a.txt", "B.TXT", "c.tar.gz", "noext", "sub"}},
      {u"C:/data/*.TXT", {"a.txt", "B.TXT"}},
      {u"C:\\Data\\*.", {".", "..", "noext", "sub"}},
      {u"C:\\Data\\?.txt", {"a.txt", "B.TXT"}},
      {u"C:\\Data\\*.gz", {"c.tar.gz"}},
      {u"C:\\Data\\NOEXT", {"noext"}},
      {u"C:\\data", {"Data"}},
      {u"C:\\*", {"Data"}},  // a drive's root has no "." and ".."
      {u"C:\\Data\\x*", {"!2"}},
      {u"C:\\Data\\", {"!2"}},
      {u"C:\\None\\*", {"!3"}},
      {u"C:\\..\\*", {"!5"}},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.pattern), c.names) << Narrow(c.pattern);
}

TEST_F(Find, RelativePatternsUseTheCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDirectory(u"C:\\Data"));
  EXPECT_EQ(List(u"*.txt"), (std::vector<std::string>{"a.txt", "B.TXT"}));
  // "C:" without a backslash means the current directory of that drive, not its root.
  EXPECT_EQ(List(u"C:*.gz"), (std::vector<std::string>{"c.tar.gz"}));
  // The folder is empty, so only the dot entries appear.
  EXPECT_EQ(List(u"sub\\*"), (std::vector<std::string>{".", ".."}));
}

TEST_F(Find, DataOfEntries) {
  ASSERT_TRUE(SetFileAttributes(u"C:\\Data\\a.txt", FILE_ATTRIBUTE_READONLY));
  WIN32_FIND_DATA data;
  const HANDLE h = FindFirstFile(u"C:\\Data\\a.*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_READONLY);  // SetFileAttributes cleared ARCHIVE
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_NE(kiv::filetime::Ticks(data.ftLastWriteTime), 0u);
  EXPECT_EQ(data.cAlternateFileName[0], u'\0');
  EXPECT_FALSE(FindNextFile(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  // A second close must be refused, as the first one ended the handle.
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  const HANDLE dir = FindFirstFile(u"C:\\Data\\SUB", &data);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(dir);
}

TEST_F(Find, TerminalFoldersHaveNoDotEntries) {
  UseWithIni("[machine]\nkind=terminal\n");
  // On a terminal the host folder "device" is the root, so this file is \FlashDisk\app.ini there.
  MakeFile("device/FlashDisk/app.ini");
  EXPECT_EQ(List(u"\\FlashDisk\\*"), (std::vector<std::string>{"app.ini"}));
  EXPECT_EQ(List(u"\\*"), (std::vector<std::string>{"FlashDisk"}));
}

TEST_F(Find, EntriesAreASnapshot) {
  WIN32_FIND_DATA data;
  const HANDLE h = FindFirstFile(u"C:\\Data\\*.txt", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Deleting while listing, as the system's folder cleaners do, skips nothing.
  std::vector<std::string> seen;
  do {
    seen.push_back(Narrow(data.cFileName));
    EXPECT_TRUE(DeleteFile((u"C:\\Data\\" + std::u16string(data.cFileName)).c_str()));
  } while (FindNextFile(h, &data));
  FindClose(h);
  EXPECT_EQ(seen, (std::vector<std::string>{"a.txt", "B.TXT"}));
}

// A tree delete written as the system's programs write it: list, descend into folders,
// delete files, remove the emptied folder.
void DeleteTree(const std::u16string& folder) {
  WIN32_FIND_DATA data;
  const HANDLE h = FindFirstFile((folder + u"\\*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::u16string name = data.cFileName;
    // The dot entries name this folder and its parent, so descending into them would never end.
    // The continue still runs the loop's condition and so moves on to the next entry.
    if (name == u"." || name == u"..") continue;
    const std::u16string path = folder + u"\\" + name;
    // A link out of the drive is listed without DIRECTORY, so it takes the other branch and is
    // removed as a link, not entered.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      DeleteTree(path);
      RemoveDirectory(path.c_str());
    } else {
      // DeleteFile refuses read-only files, so the mark is cleared first.
      SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFile(path.c_str());
    }
  } while (FindNextFile(h, &data));
  FindClose(h);
}

TEST_F(Find, TreeWalksNeverFollowLinksOutOfTheRoot) {
  const fs::path outside = MakeFile("outside/precious.txt", "keep");
  MakeFile("C/Tree/inner/file.txt");
  MakeFile("C/Tree/target.txt", "t");
  // Four kinds of link: to a folder outside the drive, back to a folder above itself, to a file
  // inside, and to a file outside.
  fs::create_directory_symlink(root_ / "outside", root_ / "C/Tree/inner/out");
  fs::create_directory_symlink(root_ / "C/Tree", root_ / "C/Tree/loop");
  fs::create_symlink(root_ / "C/Tree/target.txt", root_ / "C/Tree/file.lnk");
  fs::create_symlink(outside, root_ / "C/Tree/precious.lnk");

  WIN32_FIND_DATA data;
  HANDLE h = FindFirstFile(u"C:\\Tree\\inner\\out", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The link must be marked as a reparse point and not as a folder, or a tree delete would descend
  // into it.
  EXPECT_EQ(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            FILE_ATTRIBUTE_REPARSE_POINT);
  FindClose(h);
  h = FindFirstFile(u"C:\\Tree\\file.lnk", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // target.txt holds the single byte "t", so the size is that of the target and not of the link.
  EXPECT_EQ(data.nFileSizeLow, 1u);  // a link to a file inside is listed as that file
  FindClose(h);

  // Opening through a link out of the root fails; nothing outside is touched.
  EXPECT_EQ(CreateFile(u"C:\\Tree\\inner\\out\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, 0),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetFileAttributes(u"C:\\Tree\\precious.lnk", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(CopyFile(u"C:\\Tree\\precious.lnk", u"C:\\Tree\\stolen.txt", FALSE));

  // DeleteTree empties the folder but leaves it standing. The removal after it works only if every
  // entry, links included, is gone.
  DeleteTree(u"C:\\Tree");
  EXPECT_TRUE(RemoveDirectory(u"C:\\Tree"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(fs::file_size(outside), 4u);
  EXPECT_TRUE(fs::exists(root_ / "outside"));
  EXPECT_FALSE(fs::exists(root_ / "C/Tree"));
}

}  // namespace
