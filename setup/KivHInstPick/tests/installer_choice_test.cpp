#include "installer_choice.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/base/lasterror.h"
#include "platform/registry/registry.h"
#include "temp_machine.h"

namespace kiv::setup {
namespace {

TEST(InstallerChoice, PicksTheBuildByPlatformFamily) {
  struct Case {
    std::optional<std::u16string> name;
    std::u16string_view installer;
  };
  const Case cases[] = {
      {u"NELVO ZK107 CE5.00", kInstallerArmv4},
      {u"NELVO ZK107 CE7.00", kInstallerArmv5},
      {u"NELVO ZK106 CE5.00", kInstallerArmv4},
      {u"NELVO ZK106 CE7", kInstallerArmv5},
      {u"NELVO ZK103", kInstallerArmv4},
      {u"NELVO ZK105 CE7.00", kInstallerArmv4},  // CE7 counts only for the 106 and 107 families
      {u"NELVO ZK104 CE5.00", kInstallerArmv5},
      {u"nelvo zk103", kInstallerArmv5},         // compared case-sensitively
      {u"NELVO ZK10", kInstallerArmv5},          // shorter than a family prefix
      {u"Other CE7", kInstallerArmv5},
      {u"", kInstallerArmv5},
      {std::nullopt, kInstallerArmv5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InstallerFor(c.name), c.installer) << (c.name ? std::string(c.name->begin(), c.name->end()) : "none");
  }
}

class PlatformNameTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
  }
  void SetName(win::DWORD type, const std::u16string& value) {
    win::HKEY key = 0;
    win::DWORD disposition = 0;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"Platform", 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                                  &key, &disposition),
              win::ERROR_SUCCESS);
    win::RegSetValueEx(key, u"Name", 0, type, reinterpret_cast<const win::BYTE*>(value.c_str()),
                       static_cast<win::DWORD>((value.size() + 1) * 2));
    win::RegCloseKey(key);
  }
};

TEST_F(PlatformNameTest, ReadsTheNameOrNothing) {
  EXPECT_EQ(ReadPlatformName(), std::nullopt);  // no Platform key
  SetName(win::REG_SZ, u"NELVO ZK107 CE5.00");
  EXPECT_EQ(ReadPlatformName(), u"NELVO ZK107 CE5.00");
  SetName(win::REG_SZ, std::u16string(127, u'x'));  // 254 bytes and the terminator do not fit 255
  EXPECT_EQ(ReadPlatformName(), std::nullopt);
  SetName(win::REG_SZ, std::u16string(126, u'x'));
  EXPECT_EQ(ReadPlatformName(), std::u16string(126, u'x'));
  SetName(win::REG_BINARY, u"NELVO ZK103");
  EXPECT_EQ(ReadPlatformName(), std::nullopt);
}

}  // namespace
}  // namespace kiv::setup

namespace kiv::setup {
namespace {

class LauncherRunTest : public PlatformNameTest {};

// The launcher as a program: the chosen build starts from the staging folder, with no command
// line, and the launcher answers 1; without a staged build it answers 0.
TEST_F(LauncherRunTest, StartsTheChosenBuildFromTheStagingFolder) {
  // The mark is written beside its place and renamed there: it appears whole.
  const std::string stub =
      "#!/bin/sh\nmark=\"$KIV_ROOT/started-$(basename \"$0\")\"\necho \"$#\" > \"$mark.part\" && mv \"$mark.part\" \"$mark\"\n";
  for (const char* name : {"KivHInstArmv4.exe", "KivHInstArmv5.exe"}) {
    MakeFile(std::string("device/Temp/KivSetup/") + name, stub);
    std::filesystem::permissions(root_ / "device/Temp/KivSetup" / name, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
  }
  SetName(win::REG_SZ, u"NELVO ZK107 CE5.00");
  const std::string run = "KIV_ROOT='" + root_.string() + "' '" KIV_HINSTPICK "'";
  EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), 1);
  // The launcher does not wait: give the started build a moment to leave its mark.
  const auto mark = root_ / "started-KivHInstArmv4.exe";
  for (int i = 0; i < 500 && !std::filesystem::exists(mark); ++i) usleep(10000);
  EXPECT_EQ(Content("started-KivHInstArmv4.exe"), "0\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / "started-KivHInstArmv5.exe"));

  std::filesystem::remove_all(root_ / "device/Temp/KivSetup");
  EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), 0);
}

}  // namespace
}  // namespace kiv::setup
