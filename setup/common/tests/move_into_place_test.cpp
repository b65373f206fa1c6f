#include "setup/move_into_place.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/files/files.h"
#include "temp_machine.h"

namespace kiv::setup {
namespace {

namespace fs = std::filesystem;

class MoveIntoPlaceTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    MakeDir("device/Windows");
    MakeDir("device/Inst");
  }

  // Contents of the three files (none: absent).
  struct Files {
    std::optional<std::string> installed, target, parked;
    bool operator==(const Files&) const = default;
  };

  void Put(const Files& files) {
    if (files.installed) MakeFile("device/Inst/x.dll", *files.installed);
    if (files.target) MakeFile("device/Windows/x.dll", *files.target);
    if (files.parked) MakeFile("device/Windows/x.dll.ZurApp", *files.parked);
  }

  Files Read() {
    auto read = [&](const char* path) -> std::optional<std::string> {
      if (!fs::exists(root_ / path)) return std::nullopt;
      return Content(path);
    };
    return {read("device/Inst/x.dll"), read("device/Windows/x.dll"), read("device/Windows/x.dll.ZurApp")};
  }

  win::BOOL Run() { return MoveIntoPlace(u"\\Inst\\x.dll", u"\\Windows\\x.dll", u"\\Windows\\x.dll.ZurApp"); }

  static std::string Describe(const Files& f) {
    auto one = [](const std::optional<std::string>& s) { return s ? *s : std::string("-"); };
    return "installed=" + one(f.installed) + " target=" + one(f.target) + " parked=" + one(f.parked);
  }
};

TEST_F(MoveIntoPlaceTest, EndsWithTheNewFileInPlaceFromEveryStateARunCanLeave) {
  const auto none = std::nullopt;
  struct Case {
    const char* what;
    Files before;
    bool result;
    Files after;
  };
  const Case cases[] = {
      {"fresh", {"new", none, none}, true, {none, "new", none}},
      {"replace", {"new", "old", none}, true, {none, "new", none}},
      {"killed after parking", {"new", none, "old"}, true, {none, "new", none}},
      {"killed before the clean-up, installed again", {"new", "newer?", "old"}, true, {none, "new", none}},
      {"nothing to install", {none, "old", none}, false, {none, "old", none}},
      {"nothing to install, old parked", {none, none, "old"}, false, {none, "old", none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "device/Inst");
    fs::remove_all(root_ / "device/Windows");
    MakeDir("device/Inst");
    MakeDir("device/Windows");
    Put(c.before);
    EXPECT_EQ(Run(), c.result ? win::TRUE : win::FALSE);
    const Files after = Read();
    EXPECT_EQ(after, c.after) << Describe(after);
  }
}

TEST_F(MoveIntoPlaceTest, AnOpenFileRefusingTheMoveLosesNothing) {
  struct Case {
    const char* what;
    const char16_t* open;
  };
  const Case cases[] = {{"target open", u"\\Windows\\x.dll"}, {"installed file open", u"\\Inst\\x.dll"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "device/Windows");
    MakeDir("device/Windows");
    Put({"new", "old", std::nullopt});
    const win::HANDLE file = win::CreateFile(c.open, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                             win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
    ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(Run(), win::FALSE);
    EXPECT_NE(win::GetLastError(), 0u);
    win::CloseHandle(file);
    EXPECT_EQ(Read(), (Files{"new", "old", std::nullopt})) << Describe(Read());
  }
}

TEST_F(MoveIntoPlaceTest, RemovesAFolderAndItsEmptyParentsOnly) {
  MakeDir("device/Temp/Pack/Stage");
  MakeFile("device/Temp/other.txt");
  EXPECT_TRUE(RemoveFolderAndEmptyParents(u"\\Temp\\Pack\\Stage"));
  EXPECT_FALSE(fs::exists(root_ / "device/Temp/Pack"));
  EXPECT_TRUE(fs::exists(root_ / "device/Temp/other.txt"));

  MakeFile("device/Temp/Full/kept.txt");
  EXPECT_FALSE(RemoveFolderAndEmptyParents(u"\\Temp\\Full"));
  EXPECT_TRUE(fs::exists(root_ / "device/Temp/Full/kept.txt"));
}

}  // namespace
}  // namespace kiv::setup
