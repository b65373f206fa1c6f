// kivtermsys sets the device of a machine from outside: what it sets reaches the TermSys calls
// of this process, and what this process did is read back from its journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../common/tests/test_support.h"
#include "termsys/device.h"
#include "termsys/termsys.h"

namespace {

class KivtermsysTest : public kiv::testing::TempMachine {
 protected:
  // The machine is made a terminal before Reset, so each test starts from a fresh device with an
  // empty journal.
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    kiv::termsys::Reset();
  }

  // Returns what the tool printed. The tests judge a "set" by the device state it leaves.
  std::string Run(std::vector<std::string> args) {
    const std::string program = (std::filesystem::canonical("/proc/self/exe").parent_path() / "kivtermsys").string();
    args.insert(args.begin(), {program, "--root", root_.string()});
    return kiv::cmn::testing::RunAndCapture(args);
  }
};

TEST_F(KivtermsysTest, SettingsFromOutsideReachTheProgramsAndTheJournalComesBack) {
  Run({"set", "inIoBox=1", "model=9,1,2", "inputMode=3", "systemName.1=\\Storage", "deviceId=KIVT0000042"});
  EXPECT_EQ(SysCheckIOBOX(0), 0u);
  win::DWORD model = 0, second = 0, third = 0;
  SysGetModelName(&model, &second, &third, 0);
  EXPECT_EQ(model, 9u);
  EXPECT_EQ(third, 2u);
  EXPECT_EQ(SysGetInputMode(), 3u);
  char16_t folder[260] = {};
  SysGetSystemName(1, folder);
  EXPECT_EQ(std::u16string(folder), u"\\Storage");

  SysPlayBuzzer(4, 2000, 100);
  SysSetFnKeyOperation(0x1C7F);
  // 0x1C7F is 7295 in the journal's decimal form. The exact comparison also shows that the reading
  // calls above, such as SysGetInputMode, leave no entry.
  EXPECT_EQ(Run({"journal"}), "SysPlayBuzzer 4 2000 100\nSysSetFnKeyOperation 7295\n");
  const std::string shown = Run({"show"});
  EXPECT_NE(shown.find("fnKeyOperation=7295\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("deviceId=KIVT0000042\n"), std::string::npos) << shown;

  Run({"journal", "--clear"});
  EXPECT_TRUE(kiv::termsys::Journal().empty());
}

// The valid inIoBox=1 stands before the bad setting, so a tool that applied settings one by one
// would leave it true. The list covers an unknown name, wrong types, missing parts and values just
// out of range, such as 256 and -1 for batteryPercent.
TEST_F(KivtermsysTest, ABadSettingSetsNothing) {
  for (const char* bad : {"nosuch=1", "inIoBox=yes", "model=9,1", "defaultKey.33=300", "userKey.3=112", "inputMode",
                          "batteryPercent=256", "batteryPercent=-1", "wlanRssi=-", "wlanDriver=2"}) {
    SCOPED_TRACE(bad);
    Run({"set", "inIoBox=1", bad});
    EXPECT_FALSE(kiv::termsys::State().inIoBox);
  }
}

}  // namespace
