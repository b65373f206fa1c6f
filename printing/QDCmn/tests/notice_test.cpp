#include <string>
#include <vector>

#include "notice_schedule.h"
#include "platform/clock/clock.h"
#include "qdcmn_fixture.h"
#include "termsys/device.h"

namespace {

using qdcmn::NoticeChannel;

// The pattern as "tick:channel+" / "tick:channel-" steps.
std::vector<std::string> Steps(const QdNoticePattern& pattern) {
  std::vector<std::string> steps;
  int tick = 0;
  const char* names[] = {"led", "buz", "vib"};
  qdcmn::RunNotice(pattern, {[&](NoticeChannel c, bool on) {
                               steps.push_back(std::to_string(tick) + ":" + names[static_cast<int>(c)] +
                                               (on ? "+" : "-"));
                             },
                             [&] { ++tick; }});
  steps.push_back("end:" + std::to_string(tick));
  return steps;
}

struct NoticeCase {
  const char* name;
  QdNoticePattern pattern;
  std::vector<std::string> steps;
};

const std::vector<std::string> kAllOff{"0:led-", "0:buz-", "0:vib-"};

std::vector<std::string> AfterOff(std::vector<std::string> steps) {
  steps.insert(steps.begin(), kAllOff.begin(), kAllOff.end());
  return steps;
}

TEST_F(QdcmnTest, NoticePatternsTickByTick) {
  const NoticeCase cases[] = {
      {"three beeps of two ticks, pauses of two",
       {0, 0, 0, 0, 0, 0, 0, 0, 120, 80, 2000, 3},
       AfterOff({"0:buz+", "2:buz-", "4:buz+", "6:buz-", "8:buz+", "10:buz-", "end:10"})},
      {"no off time: one burst of count x on",
       {0, 0, 0, 0, 0, 100, 0, 3, 0, 0, 0, 0},
       AfterOff({"0:vib+", "6:vib-", "end:6"})},
      {"on time capped at 4000 ms",
       {0, 9000, 100, 1, 1, 0, 0, 0, 0, 0, 0, 0},
       AfterOff({"0:led+", "80:led-", "end:80"})},
      {"LED of an invalid colour and buzzer at 0 Hz stay off",
       {0, 100, 100, 2, 7, 0, 0, 0, 100, 100, 0, 2},
       AfterOff({"end:0"})},
      {"on time rounding to no tick disables",
       {0, 0, 0, 0, 0, 24, 50, 2, 0, 0, 0, 0},
       AfterOff({"end:0"})},
      {"channels side by side",
       {0, 50, 50, 2, 2, 0, 0, 0, 100, 0, 1000, 1},
       AfterOff({"0:led+", "0:buz+", "1:led-", "2:led+", "2:buz-", "3:led-", "end:3"})},
  };
  for (const NoticeCase& c : cases) EXPECT_EQ(Steps(c.pattern), c.steps) << c.name;
}

TEST_F(QdcmnTest, NoticePlayDrivesTheDevice) {
  kiv::termsys::Reset();
  kiv::clock::UseVirtual(true);
  const QdNoticePattern pattern{0, 100, 100, 1, 2, 0, 0, 0, 50, 0, 2000, 1};
  const std::uint64_t start = kiv::clock::NowMs();
  EXPECT_EQ(QDNotice_Play(&pattern), 1);
  EXPECT_EQ(kiv::clock::NowMs() - start, 100u);
  using E = kiv::termsys::JournalEntry;
  const std::vector<E> expected{
      {"SysSetLED", {0, 1, 0, 0}},        {"SysStopBuzzer", {}},       {"SysStopVibrator", {}},
      {"SysSetLED", {11, 1, 255, 0}},     {"SysPlayBuzzer", {4, 2000, 5000}},
      {"SysStopBuzzer", {}},              {"SysSetLED", {0, 1, 0, 0}},
  };
  EXPECT_EQ(kiv::termsys::Journal(), expected);
  kiv::clock::UseReal();
}

}  // namespace
