// A scan started and at once stopped, closed, started again or pressed again: whoever asks
// second finds the scan the first one started, and the beam is off when a stop or close returns.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>

#include "driver_fixture.h"
#include "lzrhw/lzrhw.h"
#include "lzrhw/scene.h"
#include "platform/windows/keyboard.h"

namespace kiv::lzr::testing {
namespace {

constexpr std::uint8_t kTrigger = 0x87;
constexpr int kRounds = 100;
constexpr std::uint32_t kStopEndEvent = 38;  // the driver's log entry as a stop returns
constexpr win::DWORD kLogEntries = 256;

std::uint32_t C(Code code) { return static_cast<std::uint32_t>(code); }

bool BeamOn() { return kiv::lzrhw::Current().beamOn; }

// A stop has returned since the hardware log was last emptied.
bool StopReturned() {
  for (win::DWORD i = 0; i < kLogEntries; ++i) {
    std::array<win::DWORD, 8> entry{};
    LSCHwReadLog(i, entry.data());
    if (entry[0] == kStopEndEvent) return true;
  }
  return false;
}

void PressAndRelease() {
  kiv::keyboard::DeviceKey(kTrigger, true);
  kiv::keyboard::DeviceKey(kTrigger, false);
}

class ScanHandover : public LaserDriver {
 public:
  using LaserDriver::OpenSession;
  using LaserDriver::Result;

 protected:
  void SetUp() override {
    LaserDriver::SetUp();
    ASSERT_TRUE(Open());
  }

  void Session(std::uint8_t readMode) {
    LzrOptions o = DefaultLzrOptions();
    o.readMode = readMode;
    o.scanTime = 9;
    SetOptions(o);
    ASSERT_EQ(OpenSession(notes_.window()), kOk);
  }

  // Nothing runs any more: a new program scan starts and stops.
  void ExpectIdle() {
    EXPECT_EQ(Result(C(Code::StartProgramScan), Words({0})), kOk) << "a scan of the round still runs";
    Result(C(Code::StopScan));
    EXPECT_FALSE(BeamOn());
  }

 public:
  Notifications notes_;
};

struct HandoverCase {
  const char* name;
  std::uint8_t readMode;
  std::function<void(ScanHandover&)> round;  // ends with the beam expected off
};

void PrintTo(const HandoverCase& c, std::ostream* os) { *os << c.name; }

// Two presses at once in a mode where a press stops the scan; the second one's stop returns.
void PressTwice(ScanHandover&) {
  kiv::lzrhw::Reset();
  PressAndRelease();
  PressAndRelease();
  ASSERT_TRUE(WaitUntil(StopReturned, 5000)) << "the second press did not stop";
}

const HandoverCase kCases[] = {
    {"StartStop", 0,
     [](ScanHandover& t) {
       EXPECT_EQ(t.Result(C(Code::StartProgramScan), Words({0})), kOk);
       EXPECT_EQ(t.Result(C(Code::StopScan)), kOk);
     }},
    {"StartClose", 0,
     [](ScanHandover& t) {
       EXPECT_EQ(t.Result(C(Code::StartProgramScan), Words({0})), kOk);
       EXPECT_EQ(t.Result(C(Code::CloseSession)), kOk);
       EXPECT_FALSE(BeamOn()) << "scanning without a session";
       ASSERT_EQ(t.OpenSession(t.notes_.window()), kOk);
     }},
    {"StartTwice", 0,
     [](ScanHandover& t) {
       EXPECT_EQ(t.Result(C(Code::StartProgramScan), Words({0})), kOk);
       EXPECT_EQ(t.Result(C(Code::StartProgramScan), Words({0})), kScanRunning);
       EXPECT_EQ(t.Result(C(Code::StopScan)), kOk);
     }},
    {"TriggerTwiceModeThree", 3, PressTwice},
    {"TriggerTwiceModeFive", 5, PressTwice},
};

class Handover : public ScanHandover, public ::testing::WithParamInterface<HandoverCase> {};

TEST_P(Handover, TheSecondRequestFindsTheScanTheFirstStarted) {
  const HandoverCase& c = GetParam();
  Session(c.readMode);
  for (int i = 0; i < kRounds && !HasFailure(); ++i) {
    SCOPED_TRACE(i);
    c.round(*this);
    EXPECT_FALSE(BeamOn()) << "the beam is on after the stop returned";
    ExpectIdle();
  }
  Result(C(Code::CloseSession));
}

INSTANTIATE_TEST_SUITE_P(Rows, Handover, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HandoverCase>& info) { return std::string(info.param.name); });

// The driver unloads while a scan it was just asked for has not begun: the unload ends.
TEST_F(ScanHandover, UnloadRightAfterAStartEnds) {
  for (int i = 0; i < 20 && !HasFailure(); ++i) {
    SCOPED_TRACE(i);
    Session(0);
    EXPECT_EQ(Result(C(Code::StartProgramScan), Words({0})), kOk);
    Close();
    kiv::devices::UnloadDrivers();
    EXPECT_FALSE(BeamOn());
    ASSERT_TRUE(Open());
  }
}

}  // namespace
}  // namespace kiv::lzr::testing
