#include "common/paths.h"

#include <string>

#include <gtest/gtest.h>

#include "path_buffer.h"
#include "platform/machine/machine.h"
#include "platform/process/module.h"
#include "platform/process/process.h"
#include "test_support.h"

namespace {

using namespace kiv::cmn;
using kiv::cmn::testing::PathBuffer;

TEST(PathRenameExtensionTest, OnlyADotInTheFileNameCounts) {
  struct Case {
    std::u16string path, extension, expected;
    int result;
  };
  const std::u16string longFolder(250, u'd');
  const Case cases[] = {
      {u"C:\\Kiv\\App.txt", u".ini", u"C:\\Kiv\\App.ini", 1},
      {u"C:\\Kiv\\arc.tar.gz", u".z", u"C:\\Kiv\\arc.tar.z", 1},
      {u"C:\\Kiv\\.hidden", u".bak", u"C:\\Kiv\\.bak", 1},
      {u"App.txt", u"", u"App", 1},
      {u"C:\\Kiv\\App", u".ini", u"C:\\Kiv\\App", 0},
      {u"C:\\Kiv.1\\App", u".ini", u"C:\\Kiv.1\\App", 0},  // the folder's dot is not the file's
      {u"\\Kiv.1/App", u".ini", u"\\Kiv.1/App", 0},
      {u"C:\\" + longFolder + u"\\a.b", u".longer", u"C:\\" + longFolder + u"\\a.b", 0},  // would not fit
  };
  for (const Case& c : cases) {
    PathBuffer path(c.path);
    EXPECT_EQ(Kiv_PathRenameExtension(path.data, c.extension.c_str()), c.result)
        << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(path.Text(), c.expected);
  }
}

TEST(PathQuoteSpacesTest, QuotesABlankUnlessTooLong) {
  struct Case {
    std::u16string path, expected;
  };
  const std::u16string x256(256, u'x');
  const Case cases[] = {
      {u"C:\\Program Files\\Kiv.exe", u"\"C:\\Program Files\\Kiv.exe\""},
      {u"C:\\Kiv\\Kiv.exe", u"C:\\Kiv\\Kiv.exe"},
      {u"\"a b\"", u"\"\"a b\"\""},                                // quotes already there are not looked for
      {u"a " + x256.substr(1), u"\"a " + x256.substr(1) + u"\""},  // 259 characters: fits
      {u"a " + x256, u"a " + x256},                                // 260 would not fit
  };
  for (const Case& c : cases) {
    PathBuffer path(c.path);
    Kiv_PathQuoteSpaces(path.data);
    EXPECT_EQ(path.Text(), c.expected);
  }
}

TEST(AddPathTest, FormatsANameAndCombinesIt) {
  PathBuffer path(u"C:\\Kiv");
  EXPECT_EQ(AddPath(path.data, u"%s", u"ja"), path.data);
  EXPECT_EQ(path.Text(), u"C:\\Kiv\\ja");
  AddPath(path.data, u"%03d_%03d.rst", 1, 20);
  EXPECT_EQ(path.Text(), u"C:\\Kiv\\ja\\001_020.rst");

  struct Case {
    std::u16string start, name, expected;
  };
  const Case cases[] = {
      {u"C:\\Kiv\\Bin", u"..\\INI", u"C:\\Kiv\\INI"},
      {u"C:\\Kiv\\", u"a.txt", u"C:\\Kiv\\a.txt"},
      {u"C:\\Kiv", u"D:\\Other\\b.txt", u"D:\\Other\\b.txt"},
      {u"C:\\Kiv", u"100%s%d.txt", u"C:\\Kiv\\100%s%d.txt"},  // a name is an argument, never a format
      {u"C:\\Kiv", std::u16string(259, u'n'), u""},           // the joined path would not fit
      {u"C:\\Kiv", std::u16string(260, u'n'), u""},           // the name alone would not fit
  };
  for (const Case& c : cases) {
    PathBuffer p(c.start);
    AddPath(p.data, u"%s", c.name.c_str());
    EXPECT_EQ(p.Text(), c.expected);
  }
}

TEST(PathCombineTest, CombinesATextInPlace) {
  std::u16string path = u"C:\\Kiv\\Bin";
  EXPECT_EQ(std::u16string(Kiv_PathCombine(path, u"..\\HTOUT")), u"C:\\Kiv\\HTOUT");
  EXPECT_EQ(path, u"C:\\Kiv\\HTOUT");
  path = u"C:\\" + std::u16string(300, u'x');
  Kiv_PathCombine(path, u"a");
  EXPECT_EQ(path, u"");
}

TEST(PathFindFileNameTest, PartAfterTheLastSeparator) {
  EXPECT_EQ(std::u16string(Kiv_PathFindFileName(u"C:\\Kiv\\Bin\\Kiv.exe")), u"Kiv.exe");
  EXPECT_EQ(std::u16string(Kiv_PathFindFileName(u"Kiv.exe")), u"Kiv.exe");
  char16_t buffer[] = u"C:\\Kiv\\a.txt";
  *Kiv_PathFindFileName(buffer) = u'\0';  // the usual way to keep the folder
  EXPECT_EQ(std::u16string(buffer), u"C:\\Kiv\\");
}

// The test program lies on drive C: of a machine whose C: is the build folder.
using GetModulePathTest = kiv::testing::TempMachine;

TEST_F(GetModulePathTest, ExecutableFolderWithoutItsBackslash) {
  UseWithIni("[machine]\nkind=PC\n[drives]\nC=" + kiv::process::ProgramFolder().parent_path().string() + "\n");
  char16_t full[win::MAX_PATH] = {};
  const win::DWORD length = win::GetModuleFileName(0, full, win::MAX_PATH);
  ASSERT_EQ(std::u16string(full).substr(0, 7), u"C:\\bin\\");
  char16_t folder[win::MAX_PATH] = u"stale";
  EXPECT_EQ(GetModulePath(folder), length);
  EXPECT_EQ(std::u16string(folder), u"C:\\bin");
}

}  // namespace
