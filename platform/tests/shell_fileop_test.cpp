/*
 * Deletes files through SHFileOperation on a temporary machine and checks the result on disk. With
 * FOF_ALLOWUNDO a file moves to Trash with a record of its origin; without it the file is gone.
 */
#include "platform/files/shell_fileop.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_machine.h"

namespace {

using kiv::testing::TempMachine;

class ShellFileOpTest : public TempMachine {
 protected:
  // Returns the operation's own code, 0 for success.
  int Delete(const std::u16string& name, win::WORD flags) {
    std::u16string list = name;
    list.push_back(0);  // the list ends with an empty name
    win::SHFILEOPSTRUCTW op;
    op.wFunc = win::FO_DELETE;
    op.pFrom = list.c_str();
    op.fFlags = flags;
    return win::SHFileOperation(&op);
  }
};

TEST_F(ShellFileOpTest, RecycledFilesKeepTheirContentAndOrigin) {
  MakeFile("C/Data/a.txt", "first");
  ASSERT_EQ(Delete(u"C:\\Data\\a.txt", win::FOF_ALLOWUNDO | win::FOF_NOCONFIRMATION | win::FOF_SILENT), 0);
  MakeFile("C/Data/a.txt", "second");
  // The other spelling finds the same file, and since a.txt is already in Trash, the second copy
  // becomes a.txt.2.
  ASSERT_EQ(Delete(u"C:\\data\\A.TXT", win::FOF_ALLOWUNDO), 0);

  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Data/a.txt"));
  EXPECT_EQ(Content("Trash/files/a.txt"), "first");
  EXPECT_EQ(Content("Trash/files/a.txt.2"), "second");
  const std::string info = Content("Trash/info/a.txt.2.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
  EXPECT_NE(info.find((root_ / "C/Data/a.txt").string()), std::string::npos) << info;
  EXPECT_NE(info.find("\nDeletionDate="), std::string::npos);
}

TEST_F(ShellFileOpTest, DeleteForGoodTakesWholeFoldersButNotLinkTargets) {
  MakeFile("C/outside/keep.txt", "kept");
  MakeFile("C/Tree/sub/x.txt", "x");
  // A delete that followed this link would also remove keep.txt outside the tree.
  std::filesystem::create_directory_symlink(root_ / "C/outside", root_ / "C/Tree/link");
  ASSERT_EQ(Delete(u"C:\\Tree", win::FOF_NOCONFIRMATION | win::FOF_SILENT), 0);
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Tree"));
  EXPECT_EQ(Content("C/outside/keep.txt"), "kept");
  EXPECT_FALSE(std::filesystem::exists(root_ / "Trash"));
}

TEST_F(ShellFileOpTest, MissingNamesAndOtherOperationsFail) {
  EXPECT_EQ(Delete(u"C:\\nothing.txt", win::FOF_ALLOWUNDO), 2);
  win::SHFILEOPSTRUCTW op;
  op.wFunc = win::FO_COPY;
  // The written \0 and the literal's own terminator together end the list, so the failure comes
  // from FO_COPY.
  op.pFrom = u"C:\\x\0";
  EXPECT_EQ(win::SHFileOperation(&op), 1);
}

}  // namespace
