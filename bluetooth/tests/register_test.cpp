/*
 * Drives the library's device store through its RadioLib calls and, beside them, reads the
 * registry keys under one root to see what was stored. The fixture writes a world file and starts
 * the library; each test then registers the devices it needs, and the first one lands in Device1.
 * Registering, searching, deleting and setting a default work on the same entries, so the order of
 * calls within a test decides the expected results. One test edits the stored values by hand, and
 * another restarts the library with a changed setting.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/registry/registry_key.h"
#include "radio_machine.h"

namespace {

using radio::testing::Device;
using radio::testing::LibraryMachine;
using Key = kiv::registry::OwnedKey;

constexpr char16_t kRoot[] = u"SOFTWARE\\NELVO\\Bluetooth\\RadioLib";

class Register : public LibraryMachine {
 protected:
  // The base sets up the machine that the world file is written into, and the world is in place
  // before the library starts.
  void SetUp() override {
    LibraryMachine::SetUp();
    World("[device a]\naddress=00:11:22:33:44:01\nservices=1101:1\n"
          "[device b]\naddress=00:11:22:33:44:02\nservices=1101:4\n");
    ASSERT_EQ(RadioLib_Initialize(), 0u);
  }

  // A missing count reads as 0, so it looks the same here as a stored zero.
  win::DWORD DeviceNumber() { return Key::Open(win::HKEY_LOCAL_MACHINE, kRoot).Dword(u"DeviceNumber").value_or(0); }
  // The result is empty when the entry holds no address, which is how a test sees that a DeviceN
  // entry is gone.
  std::optional<std::u16string> AddressOf(const std::u16string& key) {
    return Key::Open(win::HKEY_LOCAL_MACHINE, std::u16string(kRoot) + u"\\" + key).Text(u"DeviceAddress");
  }
};

TEST_F(Register, SameAddressTwiceIsOneDevice) {
  auto printer = Device(u"00:11:22:33:44:01", u"Printer A");
  printer.profileCount = 2;
  printer.profiles[0] = 0x1101;
  printer.profiles[1] = 0x1105;
  ASSERT_EQ(RadioLib_RegisterDeviceInfo(&printer), 0u);
  // Ten characters are the nine of "Printer Z" and the terminator. The address stays the same, so
  // the second call replaces the entry and does not add one.
  std::copy_n(u"Printer Z", 10, printer.name);
  ASSERT_EQ(RadioLib_RegisterDeviceInfo(&printer), 0u);
  EXPECT_EQ(DeviceNumber(), 1u);
  // Two slots are offered although one match is expected, so a second entry for the address would
  // show up as a count of 2.
  RadioDeviceInfo found[2];
  win::DWORD count = 2;
  ASSERT_EQ(RadioLib_SearchDeviceInfo(found, &count, u"00:11:22:33:44:01"), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(std::u16string(found[0].name), u"Printer Z");
  EXPECT_EQ(found[0].profileCount, 2u);
  EXPECT_EQ(found[0].profiles[1], 0x1105);
}

// The three devices take entries 1 to 3. Deleting the first leaves a gap at Device1, and the
// fourth address fills it instead of going to Device4, so DeviceNumber is a count of devices and
// not the highest number in use.
TEST_F(Register, NumbersFreedByADeleteAreTakenFirst) {
  for (const char16_t* address : {u"00:11:22:33:44:01", u"00:11:22:33:44:02", u"00:11:22:33:44:03"}) {
    const auto device = Device(address, u"x");
    ASSERT_EQ(RadioLib_RegisterDeviceInfo(&device), 0u);
  }
  const auto first = Device(u"00:11:22:33:44:01");
  ASSERT_EQ(RadioLib_DeleteDeviceInfo(&first), 0u);
  EXPECT_EQ(DeviceNumber(), 2u);
  EXPECT_FALSE(AddressOf(u"Device1"));
  const auto fourth = Device(u"00:11:22:33:44:04");
  ASSERT_EQ(RadioLib_RegisterDeviceInfo(&fourth), 0u);
  EXPECT_EQ(AddressOf(u"Device1"), u"00:11:22:33:44:04");
  EXPECT_EQ(DeviceNumber(), 3u);
  // Deletion goes by address: Device1 exists again but now belongs to another device, so the first
  // address is no longer found.
  EXPECT_EQ(RadioLib_DeleteDeviceInfo(&first), radio::kNotRegistered);
}

TEST_F(Register, NameSearchesMatchTheBeginningWithCase) {
  for (const auto& [address, name] : std::array<std::pair<const char16_t*, const char16_t*>, 3>{
           {{u"00:11:22:33:44:01", u"Printer A"}, {u"00:11:22:33:44:02", u"printer C"}, {u"00:11:22:33:44:03", u"Printer B"}}}) {
    const auto device = Device(address, name);
    ASSERT_EQ(RadioLib_RegisterDeviceInfo(&device), 0u);
  }
  RadioDeviceInfo found[3];
  win::DWORD count = 3;
  // "Print" finds "Printer A" and "Printer B" but not "printer C", and the matches come in the
  // order of registration.
  ASSERT_EQ(RadioLib_SearchDeviceInfo(found, &count, u"Print"), 0u);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(std::u16string(found[0].name), u"Printer A");
  EXPECT_EQ(std::u16string(found[1].name), u"Printer B");
  // With no buffer the call only reports how many entries match: 2 for the prefix, and 3 when the
  // search text is null, which matches every entry.
  count = 0;
  EXPECT_EQ(RadioLib_SearchDeviceInfo(nullptr, &count, u"Print"), 0u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(RadioLib_SearchDeviceInfo(nullptr, &count, nullptr), 0u);
  EXPECT_EQ(count, 3u);
  // A count of 0 is accepted only together with a null buffer; with a real buffer it is an invalid
  // argument.
  count = 0;
  EXPECT_EQ(RadioLib_SearchDeviceInfo(found, &count, u"Print"), radio::kInvalidArgument);
}

TEST_F(Register, DefaultsOfProfiles) {
  const auto a = Device(u"00:11:22:33:44:01", u"A");
  const auto b = Device(u"00:11:22:33:44:02", u"B");
  EXPECT_EQ(RadioLib_SetDefaultDevice(&a, u"COM6"), radio::kNoDevice);  // nothing registered
  ASSERT_EQ(RadioLib_RegisterDeviceInfo(&a), 0u);
  // An unknown device gets a different result once the store holds something: kNotRegistered here,
  // against kNoDevice for the empty store above.
  EXPECT_EQ(RadioLib_SetDefaultDevice(&b, u"COM6"), radio::kNotRegistered);
  RadioDeviceInfo read{};
  EXPECT_EQ(RadioLib_GetDefaultDeviceInfo(&read, u"COM6"), radio::kNoDevice);
  ASSERT_EQ(RadioLib_SetDefaultDevice(&a, u"COM6"), 0u);
  ASSERT_EQ(RadioLib_GetDefaultDeviceInfo(&read, u"COM6"), 0u);
  EXPECT_EQ(std::u16string(read.address), u"00:11:22:33:44:01");
  const auto defaults = Key::Open(win::HKEY_LOCAL_MACHINE, std::u16string(kRoot) + u"\\DefaultDevice");
  EXPECT_EQ(defaults.Dword(u"RFCOMMChannel_COM6"), 1u);
  // A null device clears the default and removes its registry value. Clearing again gives
  // kNoDefault, as there is nothing left to clear.
  EXPECT_EQ(RadioLib_SetDefaultDevice(nullptr, u"COM6"), 0u);
  EXPECT_FALSE(defaults.Dword(u"RFCOMMChannel_COM6"));
  EXPECT_EQ(RadioLib_SetDefaultDevice(nullptr, u"COM6"), radio::kNoDefault);
  EXPECT_EQ(RadioLib_SetDefaultDevice(&a, u"COM7"), radio::kInvalidArgument);
  // Deleting a device takes its defaults with it.
  ASSERT_EQ(RadioLib_SetDefaultDevice(&a, u"PAN1"), 0u);
  ASSERT_EQ(RadioLib_DeleteDeviceInfo(&a), 0u);
  EXPECT_EQ(RadioLib_GetDefaultDeviceInfo(&read, u"PAN1"), radio::kNoDevice);
}

TEST_F(Register, AddressTextsAreChecked) {
  // In turn: a digit short, a digit too many, dashes for colons, a letter that is no hex digit,
  // and a text of the right 17 characters whose colons are misplaced, so checking the length alone
  // would let the last one pass.
  for (const char16_t* address : {u"00:11:22:33:44:5", u"00:11:22:33:44:555", u"00-11-22-33-44-55", u"00:11:22:33:44:5G",
                                  u"0011:22:33:44:555"}) {
    const auto device = Device(address);
    EXPECT_EQ(RadioLib_RegisterDeviceInfo(&device), radio::kInvalidArgument) << kiv::text::Utf16ToUtf8(address);
    EXPECT_EQ(RadioLib_DeleteDeviceInfo(&device), radio::kInvalidArgument);
  }
  // Hex digits in lower case are accepted.
  const auto lower = Device(u"0a:bb:cc:dd:ee:ff");
  EXPECT_EQ(RadioLib_RegisterDeviceInfo(&lower), 0u);
}

// A store that no longer keeps its count: the scan still ends, and stored lists never pass
// the record's slots.
TEST_F(Register, ADamagedStoreIsReadWithinItsBounds) {
  const auto a = Device(u"00:11:22:33:44:01", u"A");
  ASSERT_EQ(RadioLib_RegisterDeviceInfo(&a), 0u);
  const auto key = Key::Open(win::HKEY_LOCAL_MACHINE, kRoot);
  // The count now claims 40 devices while one entry exists. Searching for an unknown address must
  // still end with kNotRegistered.
  key.SetDword(u"DeviceNumber", 40);
  const auto unknown = Device(u"00:11:22:33:44:09");
  EXPECT_EQ(RadioLib_DeleteDeviceInfo(&unknown), radio::kNotRegistered);

  const auto device = Key::Open(win::HKEY_LOCAL_MACHINE, std::u16string(kRoot) + u"\\Device1");
  // The stored list claims 30 profiles, and its 60 bytes of 0x11 make 30 two-byte values of
  // 0x1111. The record takes 16 of them, so profiles[15] is the last one filled; the name of 200
  // characters is cut to 81.
  device.SetDword(u"ProfileNumber", 30);
  std::vector<std::uint8_t> many(60, 0x11);
  device.SetBinary(u"ProfileUUID", many);
  device.SetText(u"DeviceName", std::u16string(200, u'n'));
  RadioDeviceInfo read[1];
  win::DWORD count = 1;
  ASSERT_EQ(RadioLib_SearchDeviceInfo(read, &count, u"00:11:22:33:44:01"), 0u);
  EXPECT_EQ(read[0].profileCount, 16u);
  EXPECT_EQ(read[0].profiles[15], 0x1111);
  EXPECT_EQ(std::u16string(read[0].name).size(), 81u);
}

// A device that connects to us is registered when AutoRegisterMode is 1.
TEST_F(Register, ADeviceThatConnectsIsRegistered) {
  // The fixture has already started the library, so it is stopped first and started again with the
  // mode in the registry.
  RadioLib_DeInitialize();
  Key::Create(win::HKEY_LOCAL_MACHINE, kRoot).SetDword(u"AutoRegisterMode", 1);
  ASSERT_EQ(RadioLib_Initialize(), 0u);
  kiv::rtapi::InjectEvent(13, 13, kiv::rtapi::DeviceRecord(u"00:11:22:33:44:77", u"Scanner", 0x5A020C));
  // The event is drained before the status and the store are looked at, so both show its effect.
  kiv::rtapi::DrainEvents();
  win::DWORD status = 0;
  RadioLib_GetConnectionStatus(&status);
  EXPECT_EQ(status, 0x002u);
  RadioDeviceInfo found[1];
  win::DWORD count = 1;
  ASSERT_EQ(RadioLib_SearchDeviceInfo(found, &count, u"00:11:22:33:44:77"), 0u);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(std::u16string(found[0].name), u"Scanner");
  // The class 0x5A020C has the bytes 0x0C, 0x02 and 0x5A from low to high: 0x02 & 0x1F is 2, 0x0C
  // >> 2 is 3, and 0x5A << 3 is 0x2D0, to which 0x02 >> 5 adds nothing.
  EXPECT_EQ(found[0].majorClass, 0x02u);   // byte 505 & 0x1F
  EXPECT_EQ(found[0].minorClass, 0x03u);   // byte 504 >> 2
  EXPECT_EQ(found[0].serviceClass, 0x2D0u);  // (byte 505 >> 5) | (byte 506 << 3)
  kiv::rtapi::InjectEvent(14, 13, kiv::rtapi::DeviceRecord(u"00:11:22:33:44:77", u"", 0));
  kiv::rtapi::DrainEvents();
  RadioLib_GetConnectionStatus(&status);
  EXPECT_EQ(status, 0u);
}

}  // namespace
