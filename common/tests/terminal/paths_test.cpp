/*
 * Pins down the terminal's path rules: joining, splitting, finding the file name and finding the
 * program's folder. Paths are handled as plain text, so `..` and doubled backslashes survive. The
 * functions don't agree on separators: splitting accepts both slashes, while the file name search
 * knows only the backslash. The last test needs a temporary machine set up as a terminal.
 */
#include "common/paths.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../path_buffer.h"
#include "../test_support.h"
#include "platform/machine/machine.h"
#include "platform/process/module.h"
#include "platform/process/process.h"

namespace {

using namespace kiv::cmn;
using kiv::cmn::testing::PathBuffer;

TEST(PathJoinTest, OneBackslashBetweenAndNothingResolved) {
  struct Case {
    const char16_t* folder;
    const char16_t* name;
    std::u16string expected;
  };
  const std::u16string longest(250, u'n');  // "\\Kiv\\Bin\\" and this: 259 characters
  const std::u16string tooLong(251, u'n');
  // A backslash is added unless the folder already ends with one, even after an empty folder. One
  // at the start of the name is kept, which gives `\Kiv\\abs`. 259 characters and the NUL fill 260
  // places; with 260 characters the result is empty.
  const Case cases[] = {
      {u"", u"a.ini", u"\\a.ini"},
      {u"\\Kiv\\", u"a.ini", u"\\Kiv\\a.ini"},
      {u"\\Kiv\\Bin", u"..\\INI", u"\\Kiv\\Bin\\..\\INI"},
      {u"\\Kiv", u"\\abs", u"\\Kiv\\\\abs"},
      {u"\\Kiv", u"", u"\\Kiv\\"},
      {u"\\Kiv\\Bin", longest.c_str(), u"\\Kiv\\Bin\\" + longest},
      {u"\\Kiv\\Bin", tooLong.c_str(), u""},  // would not fit
  };
  for (const Case& c : cases) {
    // The old content shows that a join that doesn't fit clears the buffer, while the call still
    // returns the buffer's address.
    PathBuffer out(u"stale");
    EXPECT_EQ(Kiv_PathJoin(out.data, c.folder, c.name), out.data);
    EXPECT_EQ(out.Text(), c.expected);
  }
}

TEST(PathJoinTest, AddPathAndPathCombineJoinOnTheTerminal) {
  PathBuffer path(u"\\Kiv\\Bin");
  AddPath(path.data, u"..\\%s", u"INI");
  EXPECT_EQ(path.Text(), u"\\Kiv\\Bin\\..\\INI");
  // The `%d` arrives as an argument and must come through as text, not be formatted a second time.
  AddPath(path.data, u"%s", u"100%d.ini");
  EXPECT_EQ(path.Text(), u"\\Kiv\\Bin\\..\\INI\\100%d.ini");
  std::u16string text = u"\\Kiv\\";
  EXPECT_EQ(std::u16string(Kiv_PathCombine(text, u"HTOUT")), u"\\Kiv\\HTOUT");
}

TEST(SplitPathTest, TheTerminalRule) {
  struct Case {
    std::u16string path, folder, name, extension;
  };
  // The folder runs through the last slash of either kind and keeps it; the extension is what
  // follows the last dot after that, without the dot.
  const Case cases[] = {
      {u"\\Kiv\\INI\\App.ini", u"\\Kiv\\INI\\", u"App", u"ini"},
      {u"\\Kiv\\INI\\arc.tar.gz", u"\\Kiv\\INI\\", u"arc.tar", u"gz"},
      {u"App.ini", u"App.ini", u"App.ini", u"ini"},  // no folder: the whole path is folder and name
      {u"App", u"App", u"App", u""},
      {u"/Kiv/App.ini", u"/Kiv/", u"App", u"ini"},
      {u"\\Kiv/x\\App", u"\\Kiv/x\\", u"App", u""},
      {u"\\Kiv.1\\App", u"\\Kiv.1\\", u"App", u""},  // the folder's dot is no extension
      {u"\\Kiv\\", u"\\Kiv\\", u"", u""},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    // `drive` starts as `x` to prove that it is emptied, as these paths have no drive.
    std::u16string drive = u"x", folder, name, extension;
    _tsplitpath(c.path, &drive, &folder, &name, &extension);
    EXPECT_EQ(drive, u"");
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(extension, c.extension);
    _tsplitpath(c.path, nullptr, nullptr, &name, nullptr);  // outputs are optional
    EXPECT_EQ(name, c.name);
  }
}

TEST(PathFindFileNameTest, OnlyABackslashSeparatesOnTheTerminal) {
  EXPECT_EQ(std::u16string(Kiv_PathFindFileName(u"\\Kiv\\Bin\\Kiv.exe")), u"Kiv.exe");
  EXPECT_EQ(std::u16string(Kiv_PathFindFileName(u"Kiv/Bin.exe")), u"Kiv/Bin.exe");
}

}  // namespace

namespace {

// The test program lies in the device tree of a terminal whose device root is the build folder.
using GetModulePathTest = kiv::testing::TempMachine;

TEST_F(GetModulePathTest, CutAtTheLastBackslash) {
  // Linking the parent of the program's folder as the device root makes the program appear under
  // `\bin\`, so the build folder has to be named `bin`.
  std::filesystem::create_directory_symlink(kiv::process::ProgramFolder().parent_path(), root_ / "device");
  UseWithIni("[machine]\nkind=terminal\n");
  char16_t full[win::MAX_PATH] = {};
  const win::DWORD length = win::GetModuleFileName(0, full, win::MAX_PATH);
  ASSERT_EQ(std::u16string(full).substr(0, 5), u"\\bin\\");
  char16_t folder[win::MAX_PATH] = u"stale";
  // The return value is the length of the full module path, not of the shorter folder text left in
  // the buffer.
  EXPECT_EQ(kiv::cmn::GetModulePath(folder), length);
  EXPECT_EQ(std::u16string(folder), u"\\bin");
}

}  // namespace
