/*
 * Checks the settings the library keeps for the terminal itself: local name and security, pass
 * key, channel map, wake-on and connection parameters. Each test sets a value through a RadioLib
 * call and reads it back through the matching getter, or through its effect on the registry, on
 * bonding or on the stack's journal. Refused values are tried as well, and several tests check
 * that the earlier setting survives them. The fixture's world supplies the local address and name
 * and two devices, of which only one has a pass key.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/registry/registry_key.h"
#include "radio_machine.h"

namespace {

using radio::testing::Device;
using radio::testing::LibraryMachine;

class Settings : public LibraryMachine {
 protected:
  // The world must be written before the library starts, since the local address and name read
  // back in the first test come from it.
  void SetUp() override {
    LibraryMachine::SetUp();
    World("[local]\naddress=00:80:c8:0a:0b:0c\nname=HT-1\n"
          "[device printer]\naddress=00:11:22:33:44:01\npasskey=1234\n"
          "[device open]\naddress=00:11:22:33:44:02\n");
    ASSERT_EQ(RadioLib_Initialize(), 0u);
  }
  // A missing value reads as 0, which has no bits set.
  win::DWORD Discoverability() {
    return kiv::registry::OwnedKey::Open(win::HKEY_CURRENT_USER, u"Software\\RXBT\\RX_UIF_SETTINGS")
        .Dword(u"DISCOVERABILITY")
        .value_or(0);
  }
};

TEST_F(Settings, LocalInfoRoundTripsAndIsRegisteredInOneRecord) {
  RadioLocalInfo info{};
  ASSERT_EQ(RadioLib_GetLocalInfo(&info), 0u);
  // The world file gives the address in lower case; the library reports it in upper case.
  EXPECT_EQ(std::u16string(info.address), u"00:80:C8:0A:0B:0C");
  EXPECT_EQ(std::u16string(info.name), u"HT-1");
  // Five characters are the four of the name and its terminator.
  std::copy_n(u"端末ＨＴ", 5, info.name);
  info.majorClass = 1;
  info.minorClass = 3;
  info.serviceClass = 0x20;
  info.deviceMode = 3;
  info.authentication = 1;
  info.encryption = 0;
  ASSERT_EQ(RadioLib_SetLocalInfo(&info), 0u);
  RadioLocalInfo read{};
  ASSERT_EQ(RadioLib_GetLocalInfo(&read), 0u);
  EXPECT_EQ(std::u16string(read.name), u"端末ＨＴ");
  EXPECT_EQ(read.authentication, 1u);
  EXPECT_EQ(read.encryption, 0u);
  EXPECT_EQ(read.minorClass, 3u);
  // Writes the current settings to the LocalInfo key. The restart further down depends on this
  // step.
  ASSERT_EQ(RadioLib_RegisterLocalInfo(), 0u);
  const auto stored = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE,
                                                   u"SOFTWARE\\NELVO\\Bluetooth\\RadioLib\\LocalInfo");
  EXPECT_EQ(stored.Text(u"LocalName"), u"端末ＨＴ");
  EXPECT_EQ(stored.Dword(u"Authentication"), 1u);

  std::fill(std::begin(info.name), std::end(info.name), u'x');  // no room for a terminator
  EXPECT_EQ(RadioLib_SetLocalInfo(&info), radio::kInvalidArgument);
  // The stored settings come back at the next start.
  ASSERT_EQ(RadioLib_DeInitialize(), 0u);
  ASSERT_EQ(RadioLib_Initialize(), 0u);
  ASSERT_EQ(RadioLib_GetLocalInfo(&read), 0u);
  // The name from before the refused call is back, so the name without a terminator was not
  // stored.
  EXPECT_EQ(std::u16string(read.name), u"端末ＨＴ");
}

// Bonding takes the pass key as the stack's fixed PIN; the key reaches no file of the machine.
TEST_F(Settings, PassKeys) {
  // trustPrinter is the result of bonding with the printer, whose own key in the world is 1234.
  struct Case {
    const char16_t* key;
    win::DWORD result;
    bool discoverableWithKey;
    win::DWORD trustPrinter;
  };
  const auto printer = Device(u"00:11:22:33:44:01");
  // A key of 17 characters and one with a letter outside ASCII are refused. "9999" is accepted as
  // a key but does not match the printer's, so only "1234" bonds. An empty text and null both
  // succeed and leave no key set.
  for (const Case& c : std::array<Case, 6>{{{u"12345678901234567", radio::kInvalidArgument, false, 0xB00005},
                                            {u"12\u00e934", radio::kInvalidArgument, false, 0xB00005},
                                            {u"9999", 0, true, 0xB00005},
                                            {u"1234", 0, true, 0},
                                            {u"", 0, false, 0xB00005},
                                            {nullptr, 0, false, 0xB00005}}}) {
    SCOPED_TRACE(c.key == nullptr ? "null" : kiv::text::Utf16ToUtf8(c.key));
    // Each row starts without a key, so no row depends on the one before it.
    RadioLib_SetPassKey(u"");
    EXPECT_EQ(RadioLib_SetPassKey(c.key), c.result);
    // Bit 0x8 is set only while a key is in force; a refused key leaves it clear.
    EXPECT_EQ((Discoverability() & 0x8) != 0, c.discoverableWithKey);
    EXPECT_EQ(RadioLib_TrustDevice(&printer, u"COM6"), c.trustPrinter);
  }
  // A device without a pass key bonds with nothing.
  RadioLib_SetPassKey(u"1234");
  const auto open = Device(u"00:11:22:33:44:02");
  EXPECT_EQ(RadioLib_TrustDevice(&open, u"COM6"), 0xB00005u);
  for (const char* file : {"rt_api/journal.log", "registry/HKEY_LOCAL_MACHINE.reg", "registry/HKEY_CURRENT_USER.reg"})
    EXPECT_EQ(Content(file).find("1234"), std::string::npos) << file;
}

TEST_F(Settings, ChannelMaps) {
  std::array<std::uint8_t, 10> map{};
  win::DWORD status = 9;
  // 20 channels: 72-78 in byte 0 and 13 of the rest; then one fewer.
  const std::array<std::uint8_t, 10> twenty{0x7F, 0xFF, 0x0F, 0, 0, 0, 0, 0, 0, 0x01};
  // 0x0F becomes 0x07, which drops one channel: 7 + 8 + 3 + 1 = 19, one below the 20 that are
  // accepted.
  const std::array<std::uint8_t, 10> nineteen{0x7F, 0xFF, 0x07, 0, 0, 0, 0, 0, 0, 0x01};
  // This map has 24 bits set, enough by count, but the top bit of byte 0 lies above channel 78,
  // the last one there is.
  const std::array<std::uint8_t, 10> highBit{0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    win::DWORD mode;
    const std::uint8_t* map;
    win::DWORD result;
    win::DWORD status;
  };
  // The rows build on each other: after the second one sets mode 2, the three refused calls must
  // leave both that mode and its map as they were. Mode 3 is refused even with a good map.
  for (const Case& c : std::array<Case, 6>{{{1, nullptr, 0, 1},
                                            {2, twenty.data(), 0, 2},
                                            {2, nineteen.data(), radio::kInvalidArgument, 2},
                                            {2, highBit.data(), radio::kInvalidArgument, 2},
                                            {3, twenty.data(), radio::kInvalidArgument, 2},
                                            {0, nullptr, 0, 0}}}) {
    EXPECT_EQ(RadioLib_SetAFHStatus(c.mode, c.map), c.result) << c.mode;
    // The filler makes sure that a map equal to the expected one was written by this call and is
    // not left from the row before.
    map.fill(0xAA);
    ASSERT_EQ(RadioLib_GetAFHStatus(&status, map.data()), 0u);
    EXPECT_EQ(status, c.status) << c.mode;
    if (c.status == 2) {
      EXPECT_EQ(map, twenty);
    }
  }
  // The stack got the map with channels 0-7 first.
  const auto journal = kiv::rtapi::Journal();
  // The bytes reach the stack in reverse order: the caller's first byte, 7F, comes last, and its
  // last byte, 01, comes first.
  EXPECT_NE(std::find(journal.begin(), journal.end(), "rx_set_afh_host_channel_classification(01 00 00 00 00 00 00 0F FF 7F)"),
            journal.end());
}

TEST_F(Settings, WakeOnAndConnectionParameters) {
  // The 9s are none of the expected values, so a getter that wrote nothing would be noticed.
  win::DWORD wake = 9, mode = 9, interlaced = 9;
  EXPECT_EQ(RadioLib_SetWakeOnStatus(2), radio::kInvalidArgument);
  ASSERT_EQ(RadioLib_SetWakeOnStatus(1), 0u);
  ASSERT_EQ(RadioLib_GetWakeOnStatus(&wake), 0u);
  EXPECT_EQ(wake, 1u);
  ASSERT_EQ(RadioLib_SetConnectionParameter(2, 1), 0u);
  ASSERT_EQ(RadioLib_GetConnectionParameter(&mode, &interlaced), 0u);
  EXPECT_EQ(mode, 2u);
  EXPECT_EQ(interlaced, 1u);
  // With mode 0 the second argument is not kept: 7 is accepted, yet the getter then gives 0.
  ASSERT_EQ(RadioLib_SetConnectionParameter(0, 7), 0u);
  ASSERT_EQ(RadioLib_GetConnectionParameter(&mode, &interlaced), 0u);
  EXPECT_EQ(interlaced, 0u);
  // Both outputs are required; a null for one of them is an invalid argument.
  EXPECT_EQ(RadioLib_GetConnectionParameter(&mode, nullptr), radio::kInvalidArgument);
}

}  // namespace
