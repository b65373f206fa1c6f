#include "lzrhw/lzrhw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "../../../platform/tests/temp_machine.h"
#include "lzrhw/scene.h"
#include "platform/clock/clock.h"
#include "platform/windows/keyboard.h"

namespace {

using kiv::lzrhw::Scan;
using kiv::lzrhw::Scene;

class LzrHwTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    kiv::lzrhw::Reset();
    kiv::keyboard::Reset();
  }
  void TearDown() override {
    kiv::lzrhw::Reset();
    kiv::keyboard::Reset();
    kiv::clock::UseReal();
    TempMachine::TearDown();
  }

  // One scan as the driver takes it: factor, then the widths.
  static std::pair<win::DWORD, std::vector<win::DWORD>> Take() {
    win::DWORD factor = 0, count = 0;
    LSCHwGetIntFact(&factor);
    LSCHwGetPulseCount(&count);
    std::vector<win::DWORD> widths(count);
    LSCHwGetBarData(widths.data());
    return {factor, widths};
  }
};

TEST_F(LzrHwTest, ScenePlaysItsScansInTurnThenBlanksAtThePeriod) {
  kiv::clock::UseVirtual(true);
  Scene scene;
  scene.periodMs = 20;
  scene.scans = kiv::lzrhw::Sweeps({10, 20, 30}, 2);
  scene.scans.push_back(kiv::lzrhw::Noise(5, 7));
  kiv::lzrhw::Play(scene);
  LSCHwLaserOn();

  const std::uint64_t start = kiv::clock::NowMs();
  EXPECT_EQ(Take(), (std::pair<win::DWORD, std::vector<win::DWORD>>{1, {10, 20, 30}}));
  EXPECT_EQ(Take(), (std::pair<win::DWORD, std::vector<win::DWORD>>{2, {30, 20, 10}}));
  EXPECT_EQ(Take().second.size(), 5u);
  EXPECT_EQ(Take(), (std::pair<win::DWORD, std::vector<win::DWORD>>{1, {4000}}));  // past the end
  EXPECT_EQ(kiv::clock::NowMs() - start, 80u) << "one scan per period";
  EXPECT_EQ(kiv::lzrhw::ScansDelivered(), 4u);
}

// A scene played from another thread reaches a scan that sleeps waiting for the next one at
// once (time stands still here: a missed wake-up would leave the scan asleep), and a scene
// replaced before any scan took it is never played.
TEST_F(LzrHwTest, AWaitingScanGetsTheSceneJustPlayedAndNeverAReplacedOne) {
  kiv::clock::UseVirtual(false);
  LSCHwLaserOn();
  std::promise<std::pair<win::DWORD, std::vector<win::DWORD>>> taken;
  auto result = taken.get_future();
  std::thread scan([&] { taken.set_value(Take()); });
  // Asleep by now, normally: the scene has nothing, and the next blank is a period away.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Scene played;
  played.scans = kiv::lzrhw::Sweeps({10, 20, 30}, 1);
  kiv::lzrhw::Play(played);
  const bool woken = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!woken) kiv::clock::Advance(1000);  // lets the scan go: the test has failed
  scan.join();
  ASSERT_TRUE(woken);
  EXPECT_EQ(result.get(), (std::pair<win::DWORD, std::vector<win::DWORD>>{1, {10, 20, 30}}));
  EXPECT_EQ(kiv::lzrhw::ScansDelivered(), 1u);

  Scene replaced;
  replaced.scans = kiv::lzrhw::Sweeps({1, 2, 3}, 1);
  kiv::lzrhw::Play(replaced);
  kiv::lzrhw::Play(played);
  EXPECT_EQ(kiv::lzrhw::ScansDelivered(), 0u) << "a scene just played has delivered nothing";
  EXPECT_EQ(Take(), (std::pair<win::DWORD, std::vector<win::DWORD>>{1, {10, 20, 30}}));
}

// Scenes played one after another while a scan runs are taken whole: every scan delivered is a
// scan of one scene, never one freed or half replaced.
TEST_F(LzrHwTest, ScenesPlayedWhileScansRunAreTakenWhole) {
  LSCHwLaserOn();
  constexpr win::DWORD kScenes = 300;
  std::atomic<bool> done{false};
  int torn = 0, scans = 0;
  std::thread scan([&] {
    while (!done.load()) {
      const auto [factor, widths] = Take();
      ++scans;
      if (widths.empty() || widths == std::vector<win::DWORD>{4000}) continue;  // between scenes
      if (widths.size() != 8 || std::count(widths.begin(), widths.end(), widths[0]) != 8) ++torn;
    }
  });
  for (win::DWORD i = 1; i <= kScenes; ++i) {
    Scene scene;
    scene.scans = kiv::lzrhw::Sweeps(std::vector<std::uint32_t>(8, i), 3);
    kiv::lzrhw::Play(std::move(scene));
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  done = true;
  scan.join();
  EXPECT_EQ(torn, 0);
  EXPECT_GT(scans, 0);
}

// The time of a scene's first scan belongs to that scene: none before a scan takes it, none
// for a scene that has no scans, none carried over from the scene before.
TEST_F(LzrHwTest, FirstScanTimeIsTheLastPlayedScenesOwn) {
  using Clock = std::chrono::steady_clock;
  LSCHwLaserOn();
  Scene scene;
  scene.scans = kiv::lzrhw::Sweeps({10, 20, 30}, 2);
  kiv::lzrhw::Play(scene);
  EXPECT_FALSE(kiv::lzrhw::FirstScanTaken()) << "played, not yet taken";
  const Clock::time_point before = Clock::now();
  Take();
  const Clock::time_point after = Clock::now();
  Take();  // the second scan leaves the first's time
  const auto first = kiv::lzrhw::FirstScanTaken();
  ASSERT_TRUE(first);
  EXPECT_GE(first->at, before);
  EXPECT_LE(first->at, after);
  EXPECT_GE(first->cpu, 0) << "the CPU the scan ran on";

  kiv::lzrhw::Play(Scene{});
  Take();  // a blank: the empty scene has no first scan
  EXPECT_FALSE(kiv::lzrhw::FirstScanTaken());
  kiv::lzrhw::Play(scene);
  EXPECT_FALSE(kiv::lzrhw::FirstScanTaken()) << "the scene before's time is not this one's";
  Take();
  ASSERT_TRUE(kiv::lzrhw::FirstScanTaken());
  EXPECT_GE(kiv::lzrhw::FirstScanTaken()->at, after);
}

TEST_F(LzrHwTest, TriggersHappenBeforeTheirScanAndErrorsAreReported) {
  Scene scene;
  scene.scans = {kiv::lzrhw::Blank(), Scan{{}, 3}, Scan{{}, 1, true}};
  scene.triggers = {{0, 0x87, true}, {2, 0x87, false}};
  kiv::lzrhw::Play(scene);
  EXPECT_NE(win::GetAsyncKeyState(0x87), 0) << "a press at scan 0 happens when the scene starts";
  LSCHwLaserOn();
  win::DWORD factor = 0;
  EXPECT_EQ(LSCHwGetIntFact(&factor), 0u);
  EXPECT_EQ(LSCHwGetIntFact(&factor), 0u);
  EXPECT_EQ(factor, 3u);
  EXPECT_NE(win::GetAsyncKeyState(0x87), 0);
  EXPECT_EQ(LSCHwGetIntFact(&factor), 5u);
  EXPECT_EQ(win::GetAsyncKeyState(0x87), 0) << "released before scan 2";
}

TEST_F(LzrHwTest, SettingsAreRecordedAndTheLogIsARing) {
  LSCHwLaserOn();
  LSCHwSetBlink(2);
  LSCHwSetSwing(1, 0, 0, 5, 9);
  LSCHwSetGainControl(3);
  LSCHwLaserResumeOff();
  LSCHwLaserOff();
  EXPECT_EQ(kiv::lzrhw::Actions(), (std::vector<std::string>{"LaserOn", "SetBlink 2", "SetSwing 1 0 0 5 9",
                                                             "SetGain 3", "ResumeOff", "LaserOff"}));
  std::array<win::DWORD, 5> swing{};
  LSCHwGetSwing(swing.data());
  EXPECT_EQ(swing, (std::array<win::DWORD, 5>{1, 0, 0, 5, 9}));
  EXPECT_TRUE(kiv::lzrhw::Current().suspended);

  for (win::DWORD i = 0; i < 257; ++i) LSCHwWriteLog(i, 100 + i, 1, 2, 3, 4, 5, 6);
  std::array<win::DWORD, 8> entry{};
  ASSERT_EQ(LSCHwReadLog(0, entry.data()), 0u);
  EXPECT_EQ(entry, (std::array<win::DWORD, 8>{256, 356, 1, 2, 3, 4, 5, 6})) << "the 257th entry wrote over the first";
  ASSERT_EQ(LSCHwReadLog(255, entry.data()), 0u);
  EXPECT_EQ(entry[0], 255u);
  EXPECT_EQ(LSCHwReadLog(256, entry.data()), 1u);
}

TEST_F(LzrHwTest, CalibrationChartShowsTheSameGroupsInBothDirections) {
  const Scan forward = kiv::lzrhw::CalibrationChart(1);
  const Scan backward = kiv::lzrhw::CalibrationChart(2);
  ASSERT_EQ(forward.widths.size(), 50u);
  EXPECT_EQ(std::vector<std::uint32_t>(forward.widths.rbegin(), forward.widths.rend()), backward.widths);
  EXPECT_EQ(backward.factor, 2u);
}

}  // namespace
