#include "bezel/status_sources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bezel_test_support.h"
#include "termsys/termsys.h"

namespace {

using kiv::termsys::DeviceState;

class BezelStatusSources : public bezel::testing::TerminalMachine {};

TEST_F(BezelStatusSources, SignalStrengthGivesPercentAndLevel) {
  struct Case {
    const char* rssi;
    int percent;
    int level;
  };
  const Case cases[] = {
      {"-45", 90, 4}, {"-80", 20, 1}, {"-100", 0, 1}, {"-90", 0, 1}, {"-78", 24, 1}, {"-77", 26, 2},
      {"-65", 50, 3}, {"-53", 74, 3}, {"-52", 76, 4}, {"-30", 100, 4}, {"-91", 0, 1},
  };
  for (const Case& c : cases) {
    kiv::termsys::Configure([&](DeviceState& s) { ASSERT_TRUE(kiv::termsys::ApplySetting(s, "wlanRssi", c.rssi)); });
    int percent = -1;
    EXPECT_EQ(Bezel_GetWlanLevel(&percent), c.level) << c.rssi;
    EXPECT_EQ(percent, c.percent) << c.rssi;
  }
}

TEST_F(BezelStatusSources, NoAddressNoDriverOrNoReadingGiveLevelZero) {
  struct Case {
    const char* setting;
    const char* value;
    std::u16string_view address;
  };
  const Case cases[] = {
      {"wlanAddress", "", u""},
      {"wlanAddress", "0.0.0.0", u""},
      {"wlanDriver", "0", u"NOTDRIVER"},
      {"wlanRssi", "none", u"192.168.0.20"},
  };
  for (const Case& c : cases) {
    kiv::termsys::Reset();
    kiv::termsys::Configure([&](DeviceState& s) { ASSERT_TRUE(kiv::termsys::ApplySetting(s, c.setting, c.value)); });
    int percent = -1;
    EXPECT_EQ(Bezel_GetWlanLevel(&percent), 0) << c.setting;
    EXPECT_EQ(percent, 0) << c.setting;
    EXPECT_EQ(Bezel_GetWlanAddress(), c.address) << c.setting;
  }
}

TEST_F(BezelStatusSources, BatteryLevelFromPowerAndPercent) {
  struct Case {
    const char* externalPower;
    const char* percent;
    int level;
  };
  const Case cases[] = {
      {"1", "10", 0}, {"1", "none", 0}, {"0", "0", 1},   {"0", "24", 1},   {"0", "25", 2},  {"0", "49", 2},
      {"0", "50", 3}, {"0", "74", 3},   {"0", "75", 4}, {"0", "100", 4}, {"0", "101", 5}, {"0", "none", 5},
  };
  for (const Case& c : cases) {
    kiv::termsys::Configure([&](DeviceState& s) {
      ASSERT_TRUE(kiv::termsys::ApplySetting(s, "externalPower", c.externalPower));
      ASSERT_TRUE(kiv::termsys::ApplySetting(s, "batteryPercent", c.percent));
    });
    EXPECT_EQ(Bezel_GetBatteryLevel(), c.level) << c.externalPower << " " << c.percent;
  }
}

TEST_F(BezelStatusSources, KeyIconFollowsTheInputMode) {
  const std::pair<win::DWORD, int> cases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 4}, {4, 1}, {5, 2}, {6, 0}, {10, 5}, {11, 0}};
  for (const auto& [mode, frame] : cases) {
    SysSetInputMode(mode);
    EXPECT_EQ(Bezel_GetKeyIcon(), frame) << mode;
  }
}

TEST_F(BezelStatusSources, CardsArePresentWhenTheirFolderIsOrNoneIsNamed) {
  EXPECT_EQ(Bezel_IsSdReady(), 1);
  EXPECT_EQ(Bezel_IsCfReady(), 1);
  kiv::termsys::Configure([](DeviceState& s) {
    s.systemNames[4] = u"\\SD Card";
    s.systemNames[2] = u"\\CF Card";
  });
  EXPECT_EQ(Bezel_IsSdReady(), 0);
  EXPECT_EQ(Bezel_IsCfReady(), 0);
  std::filesystem::create_directories(root_ / "device/SD Card");
  EXPECT_EQ(Bezel_IsSdReady(), 1);
  EXPECT_EQ(Bezel_IsCfReady(), 0);
}

}  // namespace
