/*
 * Drives the exported Sys calls and the SLD1: driver against a temporary machine, then compares
 * the device state and the journal with what the calls should have left there. SetUp resets the
 * device, so each test begins with default state and an empty journal although they share one
 * machine root. Some tests switch to a second machine and back, which shows what the device itself
 * has kept rather than what the process remembers.
 */
#include "termsys/termsys.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../../../platform/tests/temp_machine.h"
#include "platform/base/lasterror.h"
#include "platform/devices/device.h"
#include "platform/devices/device_manager.h"
#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "termsys/device.h"
#include "termsys/status.h"

namespace {

using kiv::termsys::JournalEntry;

// On the test program's terminal machine, with a fresh device: the status bar is looked up among
// the machine's windows, and the message layer stays with the machine it first used.
class TermSysTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    root_ = kiv::testing::SharedMachineRoot();
    UseWithIni("[machine]\nkind=terminal\n");
    // Comes after the machine is chosen, because the reset applies to the device of the machine in
    // use.
    kiv::termsys::Reset();
  }
  // Overrides the base class so that the shared root stays in place for the next test; the reset
  // in SetUp does the separating.
  void TearDown() override {}
};

TEST_F(TermSysTest, JournalKeepsEveryActionInOrderAndQueriesStayOut) {
  // The first value is 0x70 and the other fifteen are zero; only the first one should turn up in
  // the journal and the state.
  std::array<win::DWORD, 16> record{0x70};
  SysSetUserDefineKeyState(0);
  SysSetNormalUserDefineKey(20, record.data());
  SysSetUserDefineKey(3, 21, record.data());
  // A query in the middle of the actions: the expected journal below has no line for it.
  SysGetInputMode();
  SysPlayBuzzer(4, 2000, 100);
  SysPlayVibrator(4, 1, 100, 0);
  SysStopBuzzer();
  // The machine's ini text has no [terminal] section and so names no restart program; the call
  // counts the reset and returns.
  SysSoftReset();

  const std::vector<JournalEntry> expected{
      {"SysSetUserDefineKeyState", {0}}, {"SysSetNormalUserDefineKey", {20, 0x70}},
      {"SysSetUserDefineKey", {3, 21, 0x70}}, {"SysPlayBuzzer", {4, 2000, 100}},
      {"SysPlayVibrator", {4, 1, 100, 0}}, {"SysStopBuzzer", {}}, {"SysSoftReset", {}}};
  EXPECT_EQ(kiv::termsys::Journal(), expected);

  const auto state = kiv::termsys::State();
  EXPECT_EQ(state.normalUserKeys.at(20), 0x70u);
  EXPECT_EQ(state.userKeys.at({3, 21}), 0x70u);
  // The buzzer was stopped, the vibrator was not: its flag is still set because playing has no end
  // of its own in the state.
  EXPECT_FALSE(state.buzzerOn);
  EXPECT_TRUE(state.vibratorOn);
  EXPECT_EQ(state.softResets, 1u);
}

TEST_F(TermSysTest, SettersChangeWhatGettersReport) {
  SysSetInputMode(4);
  EXPECT_EQ(SysGetInputMode(), 4u);

  // The getter answers 0 for active, so this also checks that power-off is active on a fresh
  // device.
  EXPECT_EQ(SysGetPowerOff(), 0u);  // active
  SysDisablePowerOff();
  EXPECT_NE(SysGetPowerOff(), 0u);
  SysEnablePowerOff();
  EXPECT_EQ(SysGetPowerOff(), 0u);

  SysDisableWLAN();
  EXPECT_EQ(SysGetWLAN(), 0u);
  EXPECT_EQ(SysEnableWLAN(), 1u);
  EXPECT_NE(SysGetWLAN(), 0u);

  win::DWORD value = 0;
  SysSetBLBattery(42);
  SysGetBLBattery(&value);
  EXPECT_EQ(value, 42u);
}

TEST_F(TermSysTest, ConfiguredIdentityAndCradleReachTheCallers) {
  kiv::termsys::Configure([](kiv::termsys::DeviceState& s) {
    s.deviceId = std::u16string(100, u'X');  // longer than the caller's buffer
    s.inIoBox = true;
    s.systemNames[1] = u"\\Storage";
    s.model = {9, 1, 2};
  });

  // Eight characters longer than the buffer the call assumes, and filled with a marker, so that a
  // write past index 63 would show.
  std::array<char16_t, 64 + 8> id{};
  id.fill(u'#');
  SysGetDeviceIDCode(id.data());
  EXPECT_EQ(std::u16string(id.data()), std::u16string(63, u'X'));
  EXPECT_EQ(id[64], u'#');  // nothing written past the 64-character buffer

  EXPECT_EQ(SysCheckIOBOX(0), 0u);

  std::array<char16_t, 260> folder{};
  EXPECT_EQ(SysGetSystemName(1, folder.data()), 1u);
  EXPECT_EQ(std::u16string(folder.data()), u"\\Storage");
  // The buffer still holds the name from selector 1, which makes the emptied first character below
  // a real check.
  EXPECT_EQ(SysGetSystemName(3, folder.data()), 0u);
  EXPECT_EQ(folder[0], u'\0');

  win::DWORD model = 0, second = 0, third = 0;
  EXPECT_EQ(SysGetModelName(&model, &second, &third, 0), 1u);
  EXPECT_EQ(model, 9u);
  EXPECT_EQ(third, 2u);
}

TEST_F(TermSysTest, StatusBarHearsOfModeChanges) {
  kiv::windows::WindowOptions options;
  options.className = u"NELVO_CLASS_BEZELBAR";
  options.title = u"NELVO_BEZELBAR";
  // The window must exist before the mode changes, since the setter looks it up by class name at
  // that moment.
  const win::HWND bar = kiv::windows::Create(options);
  ASSERT_NE(bar, 0u);
  // Counts on the fresh device being in another mode than 3; otherwise this call would change
  // nothing and post nothing.
  SysSetInputMode(3);
  SysSetInputMode(3);  // no change, no message
  win::MSG msg;
  ASSERT_TRUE(win::PeekMessage(&msg, bar, 0, 0, win::PM_REMOVE));
  EXPECT_EQ(msg.message, 0x906u);
  // The first peek removed its message, so a second one found here could only come from the
  // repeated call.
  EXPECT_FALSE(win::PeekMessage(&msg, bar, 0, 0, win::PM_REMOVE));
  win::DestroyWindow(bar);
}

TEST_F(TermSysTest, EachMachineHasItsOwnDeviceKeptWholeBetweenCalls) {
  kiv::termsys::Configure([](kiv::termsys::DeviceState& s) {
    s.inIoBox = true;
    s.defaultKeys.erase(33);  // an entry taken out stays out
    s.systemNames[2] = u"\\CF Card";
  });
  // A setter after Configure: the settings made there must survive the change of one other field.
  SysSetInputMode(4);
  const kiv::termsys::DeviceState kept = kiv::termsys::State();
  EXPECT_EQ(kept.inputMode, 4u);
  EXPECT_EQ(kept.defaultKeys.count(33), 0u);
  EXPECT_EQ(kept.systemNames.at(2), u"\\CF Card");

  // A second machine knows nothing of the first one's device.
  std::string other = (std::filesystem::temp_directory_path() / "kiv-termsys-other-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the path has to be a writable string and not a
  // temporary.
  ASSERT_NE(::mkdtemp(other.data()), nullptr);
  kiv::machine::Use(other);
  EXPECT_EQ(kiv::termsys::State(), kiv::termsys::DeviceState{});
  EXPECT_TRUE(kiv::termsys::Journal().empty());
  // Back on the first machine before the other folder is removed, so the machine in use never
  // loses its folder.
  kiv::machine::Use(root_);
  EXPECT_EQ(kiv::termsys::State(), kept);
  std::filesystem::remove_all(other);
}

// Settings are changed in the process's parsed state: what the device keeps is read back by a view
// that parses it afresh (another machine and back), so a change the process only made in its own
// copy shows here. A key bound to 0 is a new entry although 0 is what an unbound key reads.
TEST_F(TermSysTest, SettingsAskedForAgainAreJournalledAndTheDeviceKeepsEveryChange) {
  const std::array<win::DWORD, 16> unbound{0};
  SysDisableWLAN();
  SysSetInputMode(4);
  // The same mode again changes no state but has to appear in the journal a second time.
  SysSetInputMode(4);
  SysEnableCardDetect(1);
  SysSetNormalUserDefineKey(20, unbound.data());
  // The first call adds key 20 with value 0 and the second finds it there; both are journalled.
  SysSetNormalUserDefineKey(20, unbound.data());

  std::string other = (std::filesystem::temp_directory_path() / "kiv-termsys-other-XXXXXX").string();
  ASSERT_NE(::mkdtemp(other.data()), nullptr);
  kiv::machine::Use(other);
  EXPECT_EQ(kiv::termsys::State(), kiv::termsys::DeviceState{});
  kiv::machine::Use(root_);
  std::filesystem::remove_all(other);

  const kiv::termsys::DeviceState kept = kiv::termsys::State();
  EXPECT_EQ(kept.inputMode, 4u);
  // The count is checked first because at() throws for a missing key, and because value 0 alone
  // would not prove that an entry exists.
  ASSERT_EQ(kept.normalUserKeys.count(20), 1u);
  EXPECT_EQ(kept.normalUserKeys.at(20), 0u);
  EXPECT_FALSE(kept.wlanOn);
  // Starts from the defaults and takes over just the three changes, so the comparison also catches
  // a field changed by accident.
  kiv::termsys::DeviceState expected;
  expected.inputMode = 4;
  expected.normalUserKeys[20] = 0;
  expected.wlanOn = false;
  EXPECT_EQ(kept, expected);  // card detection keeps no state
  const std::vector<JournalEntry> journal{{"SysDisableWLAN", {}},
                                          {"SysSetInputMode", {4}},
                                          {"SysSetInputMode", {4}},
                                          {"SysEnableCardDetect", {1}},
                                          {"SysSetNormalUserDefineKey", {20, 0}},
                                          {"SysSetNormalUserDefineKey", {20, 0}}};
  EXPECT_EQ(kiv::termsys::Journal(), journal);
}

TEST_F(TermSysTest, ALongJournalIsKeptWholeAndInOrder) {
  // More lines than the shared mapping holds: the older ones move to the journal file.
  constexpr win::DWORD kCalls = 30000;
  std::vector<JournalEntry> expected;
  // The nine letters of the name alone make 270000 bytes over 30000 calls, more than the 262144 of
  // the mapped journal, so at least one spill happens. The rising first argument makes a lost,
  // doubled or misplaced line visible.
  for (win::DWORD i = 0; i < kCalls; ++i) {
    SysSetLED(i, 1, 2, 3);
    expected.push_back({"SysSetLED", {i, 1, 2, 3}});
  }
  EXPECT_EQ(kiv::termsys::Journal(), expected);
  EXPECT_EQ(kiv::termsys::State().ledColour, kCalls - 1);

  // Both the mapped lines and the journal file must be gone: a file left behind would put old
  // lines before the new one.
  kiv::termsys::ClearJournal();
  SysStopBuzzer();
  EXPECT_EQ(kiv::termsys::Journal(), (std::vector<JournalEntry>{{"SysStopBuzzer", {}}}));
}

TEST_F(TermSysTest, DefaultKeysAnswerOnlyForTheTriggerIndexes) {
  // Starts at a value that neither answer should leave: index 33 must write a nonzero key, index 2
  // must write 0.
  win::BYTE key = 0xFF;
  EXPECT_EQ(SysGetDefaultKey(33, &key), 1u);
  EXPECT_NE(key, 0);
  EXPECT_EQ(SysGetDefaultKey(2, &key), 0u);
  EXPECT_EQ(key, 0);
}

TEST_F(TermSysTest, SystemDriverRequestsJoinTheJournal) {
  win::HKEY key = 0;
  // The driver is found through this registry key, so prefix and library name have to be there
  // before SLD1: is opened.
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\SysDrv", 0, nullptr, 0,
                                win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            win::ERROR_SUCCESS);
  const std::u16string prefix = u"SLD", dll = u"TermSys.dll";
  // Sizes are in bytes and include the terminator: three letters and a zero make 4 units, or 8
  // bytes. The library name below has 11 characters and so takes 24.
  win::RegSetValueEx(key, u"Prefix", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(prefix.c_str()), 8);
  win::RegSetValueEx(key, u"Dll", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(dll.c_str()),
                     static_cast<win::DWORD>(2 * (dll.size() + 1)));
  win::RegCloseKey(key);

  const win::HANDLE sld = win::CreateFile(u"SLD1:", 0, 0, nullptr, win::OPEN_EXISTING, 0x80, 0);
  ASSERT_NE(sld, win::INVALID_HANDLE_VALUE) << win::GetLastError();
  const std::array<win::DWORD, 4> led{64, 4, 1, 3};
  const std::array<win::DWORD, 5> buzzer{4, 0, 0, 0, 0};
  win::DWORD returned = 0;
  // 16 bytes are four words, which follow the request code in the journal entry.
  EXPECT_TRUE(win::DeviceIoControl(sld, 0xA01, const_cast<win::DWORD*>(led.data()), 16, nullptr, 0, &returned, nullptr));
  // 20 bytes are five words; the trailing zeros count as data and must all be journalled.
  EXPECT_TRUE(win::DeviceIoControl(sld, 0x1001, const_cast<win::DWORD*>(buzzer.data()), 20, nullptr, 0, &returned,
                                   nullptr));
  // Without an in buffer there are no words, so the entry holds the code alone. This code is the
  // soft reset, which must also raise the count in the state.
  EXPECT_TRUE(win::DeviceIoControl(sld, 257, nullptr, 0, nullptr, 0, &returned, nullptr));
  win::CloseHandle(sld);
  kiv::devices::UnloadDrivers();

  const std::vector<JournalEntry> expected{{"SLD_IOControl", {0xA01, 64, 4, 1, 3}},
                                           {"SLD_IOControl", {0x1001, 4, 0, 0, 0, 0}},
                                           {"SLD_IOControl", {257}}};
  EXPECT_EQ(kiv::termsys::Journal(), expected);
  EXPECT_EQ(kiv::termsys::State().softResets, 1u);
}

// The status bar's sources are settings of the device: set as text (the form kivtermsys and the run
// folder use), read back through the status calls, missing readings included.
TEST_F(TermSysTest, StatusSourcesComeFromTheDevicesSettings) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> settings;
    kiv::termsys::PowerStatus power;
    kiv::termsys::WlanStatus wlan;
  };
  // The first row gives the defaults, and the others name only what differs. The text "none"
  // stands for a missing reading and becomes an empty optional, while an empty address stays an
  // empty string.
  const Case cases[] = {
      {{}, {false, 100}, {true, u"192.168.0.20", -60}},
      {{{"externalPower", "1"}, {"batteryPercent", "none"}}, {true, std::nullopt}, {true, u"192.168.0.20", -60}},
      {{{"batteryPercent", "24"}, {"wlanRssi", "-100"}, {"wlanAddress", "10.1.2.3"}},
       {false, 24},
       {true, u"10.1.2.3", -100}},
      {{{"wlanDriver", "0"}, {"wlanRssi", "none"}, {"wlanAddress", ""}}, {false, 100}, {false, u"", std::nullopt}},
  };
  for (const Case& c : cases) {
    // Each row starts from the defaults again, so a setting of one row cannot leak into the next.
    kiv::termsys::Reset();
    kiv::termsys::Configure([&](kiv::termsys::DeviceState& s) {
      // A failed ASSERT_TRUE leaves only the lambda, not the test; the checks after it still run.
      for (const auto& [name, value] : c.settings) ASSERT_TRUE(kiv::termsys::ApplySetting(s, name, value)) << name;
    });
    const kiv::termsys::PowerStatus power = kiv::termsys::GetPowerStatus();
    EXPECT_EQ(power.externalPower, c.power.externalPower);
    EXPECT_EQ(power.batteryPercent, c.power.batteryPercent);
    const kiv::termsys::WlanStatus wlan = kiv::termsys::GetWlanStatus();
    EXPECT_EQ(wlan.driverOpens, c.wlan.driverOpens);
    EXPECT_EQ(wlan.address, c.wlan.address);
    EXPECT_EQ(wlan.rssiDbm, c.wlan.rssiDbm);
    // The kept text gives the same state back (a missing reading stays missing).
    kiv::termsys::DeviceState reread;
    const std::string text = kiv::termsys::StateText(kiv::termsys::State());
    std::string_view rest = text;
    while (!rest.empty()) {
      // Takes one line at a time and relies on a newline after each, the last one included.
      const std::size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      // The first equals sign divides name from value, so a value may contain further ones.
      const std::size_t equals = line.find('=');
      kiv::termsys::ApplySetting(reread, line.substr(0, equals), line.substr(equals + 1));
      rest = rest.substr(end + 1);
    }
    // Settings are applied to a default state, so a difference means that the text left something
    // out or wrote it in a form that reads back differently.
    EXPECT_EQ(reread, kiv::termsys::State()) << text;
  }
}

}  // namespace
