// Start-up, swing presets and calibration, diagnostics and power, against the hardware
// stand-in.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <iterator>

#include "calibration.h"
#include "driver_fixture.h"
#include "eeprom/eeprom.h"
#include "lzrhw/lzrhw.h"
#include "platform/base/handles.h"
#include "platform/devices/device_manager.h"
#include "platform/files/files.h"
#include "platform/named/events.h"
#include "platform/named/mappings.h"
#include "platform/process/debug_output.h"
#include "platform/registry/registry.h"
#include "platform/windows/keyboard.h"

namespace kiv::lzr::testing {
namespace {

std::uint32_t C(Code code) { return static_cast<std::uint32_t>(code); }

constexpr std::array<const char16_t*, 12> kSwingNames{u"OnHi1", u"OffHi1", u"OnLo1", u"OffLo1", u"OnHi2", u"OffHi2",
                                                      u"OnLo2", u"OffLo2", u"OnHi3", u"OffHi3", u"OnLo3", u"OffLo3"};

class Hardware : public LaserDriver {
 protected:
  // The swing set when a session opens with SWING = preset.
  std::string SessionSwing(std::uint32_t preset) {
    EXPECT_TRUE(Open());
    LzrOptions o = DefaultLzrOptions();
    o.swing = preset;
    SetOptions(o);
    kiv::lzrhw::ClearActions();
    EXPECT_EQ(OpenSession(0), kOk);
    for (const std::string& a : kiv::lzrhw::Actions())
      if (a.starts_with("SetSwing")) return a;
    return {};
  }
};

TEST_F(Hardware, NoLaserOrHardwareNotReadyLeavesNoDriver) {
  SetLaserWord(0x102);  // low byte 2: no laser
  EXPECT_FALSE(Open());
  SetLaserWord(1);
  kiv::lzrhw::SetInitResult(7);
  EXPECT_FALSE(Open());
  kiv::lzrhw::SetInitResult(0);
  EXPECT_TRUE(Open());
}

TEST_F(Hardware, SwingPresetsComeAllFromTheRegistryOrAllFromTheEeprom) {
  std::array<win::BYTE, 64> eeprom{};
  for (std::size_t i = 0; i < 12; ++i) eeprom[4 * i] = static_cast<win::BYTE>(100 + i);
  eeprom[106 - 54] = 1;  // the laser word lies inside the 64 bytes read
  ASSERT_TRUE(kiv::eeprom::Write(54, eeprom));
  for (std::size_t i = 0; i < 11; ++i) SetLaserValue(kSwingNames[i], 500 + i);
  EXPECT_EQ(SessionSwing(2), "SetSwing 1 104 105 106 107") << "eleven values: all from the EEPROM";
  Close();
  kiv::devices::UnloadDrivers();
  SetLaserValue(kSwingNames[11], 511);
  EXPECT_EQ(SessionSwing(3), "SetSwing 1 508 509 510 511");
  Close();
  kiv::devices::UnloadDrivers();
  EXPECT_EQ(SessionSwing(0), "SetSwing 0 0 0 0 0");
}

TEST_F(Hardware, TheEventIsNamedAsTheRegistrySaysAndTheMappingHoldsTheDefaults) {
  SetLaserText(u"EventName", u"");
  const LzrSettingsImage defaults{DefaultLzrOptions(), {}};
  std::filesystem::create_directories(SettingsFolder());
  std::ofstream(SettingsFolder() / "LZRDRV.ini", std::ios::binary) << "[Read Mode Option]\r\nREADMODE=3\r\n";
  ASSERT_TRUE(Open());
  const win::HANDLE event = win::OpenEvent(win::EVENT_ALL_ACCESS, win::FALSE, u"LZRScanningEvent");
  EXPECT_NE(event, 0u);
  win::CloseHandle(event);
  const win::HANDLE mapping = win::OpenFileMapping(win::FILE_MAP_READ, win::FALSE, u"LZRFileMapping");
  ASSERT_NE(mapping, 0u);
  const void* view = win::MapViewOfFile(mapping, win::FILE_MAP_READ, 0, 0, sizeof(LzrSettingsImage));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::memcmp(view, &defaults, sizeof defaults), 0) << "the defaults, not the loaded settings";
  EXPECT_EQ(Options().readMode, 3);
  win::UnmapViewOfFile(view);
  win::CloseHandle(mapping);
  Close();
  kiv::devices::UnloadDrivers();

  SetLaserText(u"EventName", u"ReadDone");
  ASSERT_TRUE(Open());
  const win::HANDLE named = win::OpenEvent(win::EVENT_ALL_ACCESS, win::FALSE, u"ReadDone");
  EXPECT_NE(named, 0u);
  win::CloseHandle(named);
}

struct CalibrationCase {
  const char* name;
  std::vector<kiv::lzrhw::Scan> scans;  // the first two set the timing counts
  bool held;
  std::uint32_t result;
};

TEST_F(Hardware, CalibrationFindsTheChartInBothDirections) {
  auto chart1 = kiv::lzrhw::CalibrationChart(1);
  auto chart2 = kiv::lzrhw::CalibrationChart(2);
  chart1.timingCount = chart2.timingCount = 1021;
  kiv::lzrhw::Scan error;
  error.factor = 3;
  const CalibrationCase cases[] = {
      {"no key held: over at once", {chart1, chart2}, false, 1},
      {"one direction only", {chart1, chart1, chart1, chart1}, true, 1},
      {"a scanner error", {chart1, chart2, error}, true, 3},
      {"both directions", {chart1, chart2, chart1, chart2}, true, 0},
  };
  ASSERT_TRUE(Open());
  for (const CalibrationCase& c : cases) {
    SCOPED_TRACE(c.name);
    kiv::lzrhw::ClearActions();
    kiv::lzrhw::Scene scene;
    scene.scans = c.scans;
    if (c.held) scene.triggers = {{0, 0x87, true}, {c.scans.size(), 0x87, false}};
    kiv::lzrhw::Play(scene);
    const Bytes out = Request(C(Code::CalibrateSwing), {}, 68);
    EXPECT_EQ(WordAt(out, 64), c.result);
    EXPECT_FALSE(kiv::lzrhw::Current().beamOn);
    kiv::keyboard::DeviceKey(0x87, false);
    if (c.result != 0) continue;
    const auto actions = kiv::lzrhw::Actions();
    EXPECT_NE(std::find(actions.begin(), actions.end(), "SetSwing 1 0 871 0 871"), actions.end())
        << "a timing count of 1021 narrows to 871";
    // Direction 2 sees the chart one element later (after the margin, the mirrored groups
    // reversed start with a narrow element).
    const std::array<std::uint32_t, 12> expected{2040, 4400, 2000, 4360, 2440, 4000, 2400, 3960, 2840, 3600, 2800, 3560};
    std::array<std::uint32_t, 12> presets{};
    std::memcpy(presets.data(), out.data(), 48);
    EXPECT_EQ(presets, expected);
  }
  Close();
  kiv::devices::UnloadDrivers();
  EXPECT_EQ(SessionSwing(2), "SetSwing 1 0 0 0 0") << "a new load takes the presets from the registry again";
}

TEST_F(Hardware, SavedCalibrationGoesToTheRegistry) {
  ASSERT_TRUE(Open());
  kiv::lzrhw::Scene scene;
  scene.scans = {kiv::lzrhw::CalibrationChart(1), kiv::lzrhw::CalibrationChart(2), kiv::lzrhw::CalibrationChart(1),
                 kiv::lzrhw::CalibrationChart(2)};
  scene.triggers = {{0, 0x87, true}, {4, 0x87, false}};
  kiv::lzrhw::Play(scene);
  EXPECT_EQ(Result(C(Code::SaveCalibration)), 0);
  Close();
  kiv::devices::UnloadDrivers();
  EXPECT_EQ(SessionSwing(1), "SetSwing 1 2040 4400 2000 4360");
}

TEST_F(Hardware, ChartSearchStaysInsideTheScan) {
  const auto chart = kiv::lzrhw::CalibrationChart(1);
  std::uint32_t index = 99;
  EXPECT_EQ(kiv::lzrmw::FindCalibrationPattern(chart.widths.data(), 10, &index), 1);
  EXPECT_EQ(index, 99u);
  EXPECT_EQ(kiv::lzrmw::FindCalibrationPattern(chart.widths.data(), 0, &index), 1);
  // The last group's last element is free: 49 elements starting at 1 hold the chart exactly.
  EXPECT_EQ(kiv::lzrmw::FindCalibrationPattern(chart.widths.data(), 49, &index), 0);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(kiv::lzrmw::FindCalibrationPattern(chart.widths.data(), 48, &index), 1);
}

TEST_F(Hardware, LogDumpsWriteBothLogs) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(Result(C(Code::DumpLogs)), kOk);
  EXPECT_EQ(std::filesystem::file_size(Host(u"\\LzrLog.dat")), 256u * 32);
  EXPECT_EQ(std::filesystem::file_size(Host(u"\\DecodeLog.dat")), 512u * 16);
  std::ifstream log(Host(u"\\LzrLog.dat"), std::ios::binary);
  std::uint32_t firstEvent = 0;
  log.read(reinterpret_cast<char*>(&firstEvent), 4);
  EXPECT_EQ(firstEvent, 1u) << "start-up's first trace";

  std::filesystem::remove(Host(u"\\DecodeLog.dat"));
  std::filesystem::create_directories(Host(u"\\DecodeLog.dat"));  // cannot be written
  EXPECT_EQ(Result(C(Code::DumpLogs)), kFileNotAvailable);
  EXPECT_EQ(std::filesystem::file_size(Host(u"\\LzrLog.dat")), 256u * 32) << "the first file stays";
}

TEST_F(Hardware, ScanCaptureRecordsEachScanInItsForm) {
  ASSERT_TRUE(Open());
  kiv::lzrhw::Scene scene;
  kiv::lzrhw::Scan three;
  three.widths = {100, 200, 70000};
  three.barRecInfo = 9;
  scene.scans = {three, three};
  kiv::lzrhw::Play(scene);
  EXPECT_EQ(Result(C(Code::SetScanTestForm), Words({1})), kOk);
  const Bytes one = Request(C(Code::ScanTestCapture), Words({1}), 4 + 2188);
  EXPECT_EQ(WordAt(one, 0), 12u + 6 + 2 + 24 + 0 + 4);
  EXPECT_EQ(WordAt(one, 4 + 4), 3u);                  // elements
  EXPECT_EQ(one[4 + 12 + 4], 70000 & 0xFF) << "widths cut to 16 bits";
  EXPECT_EQ(WordAt(one, 4 + 20 + 4), 9u);             // the bar-recognition word after the timing count

  EXPECT_EQ(Result(C(Code::SetScanTestForm), Words({0})), kOk);
  const Bytes zero = Request(C(Code::ScanTestCapture), Words({1}), 4 + 4216);
  EXPECT_EQ(WordAt(zero, 0), 120u + 4 * 3);
  EXPECT_EQ(WordAt(zero, 4 + 116), 3u);
  EXPECT_EQ(WordAt(zero, 4 + 128), 70000u);
  EXPECT_FALSE(kiv::lzrhw::Current().beamOn);
}

TEST_F(Hardware, PowerCycleKeepsTheSwingAndResumesAProgramScan) {
  ASSERT_TRUE(Open());
  ASSERT_EQ(OpenSession(0), kOk);
  EXPECT_EQ(Result(C(Code::SetSwing), Words({1, 11, 22, 33, 44})), kOk);
  ASSERT_EQ(Result(C(Code::StartProgramScan), Words({0})), kOk);
  ASSERT_TRUE(WaitUntil([] { return kiv::lzrhw::Current().beamOn; }));
  kiv::lzrhw::ClearActions();
  kiv::devices::NotifyPower(false);
  LSCHwSetSwing(0, 0, 0, 0, 0);  // what the hardware forgets over a suspend
  kiv::devices::NotifyPower(true);
  const std::vector<std::string> expected{"ResumeOff", "SetSwing 0 0 0 0 0", "PowerUp", "SetSwing 1 11 22 33 44",
                                          "SetBarRecControl 1", "SetGain 0", "ResumeOn"};
  EXPECT_EQ(kiv::lzrhw::Actions(), expected);
  Result(C(Code::StopScan));
  EXPECT_EQ(Result(C(Code::CloseSession)), kOk);
  // The system's exception log reads the driver's session and power lines from the debug output.
  std::ifstream in(kiv::debugout::File(), std::ios::binary);
  const std::string lines(std::istreambuf_iterator<char>(in), {});
  std::size_t at = 0;
  for (const char* line : {"Excep@K,1,[LZR],Open,I\r\n", "Excep@K,1,[LZR],PowerDown,I\r\n",
                           "Excep@K,1,[LZR],PowerUp,I\r\n", "Excep@K,1,[LZR],Close,I\r\n"}) {
    at = lines.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << " missing or out of order in:\n" << lines;
  }
}

// The nice values of the process's threads, read from /proc.
std::vector<int> ThreadNiceValues() {
  std::vector<int> values;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "stat");
    const std::string stat(std::istreambuf_iterator<char>(in), {});
    // Fields after the command's closing parenthesis: state is field 3, nice field 19.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 19 && fields >> field; ++i) {
      if (i == 19) values.push_back(std::stoi(field));
    }
  }
  return values;
}

TEST_F(Hardware, TheScanningThreadRunsAboveTheOthers) {
  int mine = 0;
  {
    // Only a process allowed to raise a thread can show it.
    errno = 0;
    mine = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), mine - 1) != 0) GTEST_SKIP() << "not permitted";
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), mine);
  }
  const std::vector<int> before = ThreadNiceValues();
  const int lowest = std::min(mine, *std::min_element(before.begin(), before.end()));
  ASSERT_TRUE(Open());
  // The scanning thread raises itself as it begins.
  EXPECT_TRUE(WaitUntil([lowest] {
    const std::vector<int> after = ThreadNiceValues();
    return *std::min_element(after.begin(), after.end()) < lowest;
  }, 5000)) << "no thread of the driver runs raised";
}

}  // namespace
}  // namespace kiv::lzr::testing
