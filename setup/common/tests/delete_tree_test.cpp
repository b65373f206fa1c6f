#include "setup/delete_tree.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/handles.h"
#include "platform/files/files.h"
#include "temp_machine.h"

namespace kiv::setup {
namespace {

namespace fs = std::filesystem;

class DeleteTreeTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    MakeFile("device/App/WORK/data.txt", "d");
    MakeFile("device/App/WORK/locked.txt", "r");
    MakeFile("device/App/WORK/deep/inner.tmp", "i");
    MakeFile("device/App/top.tmp", "t");
    MakeFile("outside/keep.txt", "k");
    fs::create_directory_symlink(root_ / "outside", root_ / "device/App/WORK/linked");
    ASSERT_TRUE(win::SetFileAttributes(u"\\App\\WORK\\locked.txt", win::FILE_ATTRIBUTE_READONLY));
  }

  std::vector<TreeOpResult> Delete(std::u16string_view pattern, Folders folders) {
    std::vector<TreeOpResult> ops;
    DeleteTree(u"\\App", pattern, folders, [&](const TreeOpResult& r) { ops.push_back(r); });
    return ops;
  }
};

TEST_F(DeleteTreeTest, EmptiesTheTreeClearingReadOnlyAndKeepsWhatALinkLeadsTo) {
  const auto ops = Delete(u"*", Folders::Remove);
  EXPECT_TRUE(fs::exists(root_ / "device/App"));
  EXPECT_TRUE(fs::is_empty(root_ / "device/App"));
  EXPECT_EQ(Content("outside/keep.txt"), "k");
  for (const auto& op : ops) EXPECT_TRUE(op.result) << std::string(op.path.begin(), op.path.end());

  // The read-only file: its attribute cleared, then deleted, both seen by the observer.
  const std::u16string locked = u"\\App\\WORK\\locked.txt";
  std::vector<TreeOp> lockedOps;
  for (const auto& op : ops) {
    if (op.path == locked) lockedOps.push_back(op.op);
  }
  EXPECT_EQ(lockedOps, (std::vector<TreeOp>{TreeOp::ClearReadOnly, TreeOp::DeleteFile}));
  // A folder is removed after everything in it.
  EXPECT_EQ(ops.back().op, TreeOp::RemoveDirectory);
  EXPECT_EQ(ops.back().path, u"\\App\\WORK");
}

TEST_F(DeleteTreeTest, KeepingFoldersEmptiesOnlyMatchingFiles) {
  Delete(u"*.tmp", Folders::Keep);
  EXPECT_FALSE(fs::exists(root_ / "device/App/top.tmp"));
  // Folders are entered only when they match the pattern too.
  EXPECT_TRUE(fs::exists(root_ / "device/App/WORK/deep/inner.tmp"));
  Delete(u"*", Folders::Keep);
  EXPECT_TRUE(fs::is_directory(root_ / "device/App/WORK/deep"));
  EXPECT_TRUE(fs::is_empty(root_ / "device/App/WORK/deep"));
  EXPECT_EQ(Content("outside/keep.txt"), "k");
}

TEST_F(DeleteTreeTest, AnOpenFileFailsAloneAndTheWalkGoesOn) {
  const win::HANDLE open = win::CreateFile(u"\\App\\WORK\\data.txt", win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                           win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
  ASSERT_NE(open, win::INVALID_HANDLE_VALUE);
  const auto ops = Delete(u"*", Folders::Remove);
  win::CloseHandle(open);
  std::vector<std::u16string> failed;
  for (const auto& op : ops) {
    if (!op.result) {
      failed.push_back(op.path);
      EXPECT_NE(op.error, 0u);
    }
  }
  EXPECT_EQ(failed, (std::vector<std::u16string>{u"\\App\\WORK\\data.txt", u"\\App\\WORK"}));
  EXPECT_EQ(Content("device/App/WORK/data.txt"), "d");
  EXPECT_FALSE(fs::exists(root_ / "device/App/top.tmp"));
}

}  // namespace
}  // namespace kiv::setup
