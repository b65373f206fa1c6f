/*
 * Runs inquiry, serial, PAN, headset and object push calls of the library against devices
 * described in a text world. The fixture writes that world and starts the library, so a test
 * begins with the library up and no device selected. Tests then select a device for a profile,
 * connect, and check the result codes for calls made too early, twice or too late. Delays in the
 * world are set against the time limits the tests pass, which decides whether a call succeeds or
 * times out.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "library.h"
#include "radio_machine.h"

namespace {

using radio::testing::Device;
using radio::testing::Eventually;
using radio::testing::LibraryMachine;

// These addresses have to match the ones in the fixture's world, since a device is found by its
// address.
constexpr char16_t kPrinter[] = u"00:11:22:33:44:01";
constexpr char16_t kPhone[] = u"00:11:22:33:44:02";
constexpr char16_t kSlowPrinter[] = u"00:11:22:33:44:03";

// Gives each test a started library and three devices: a quick printer, a phone that is slow to
// answer, and a printer whose serial link is slow.
class Profiles : public LibraryMachine {
 protected:
  void SetUp() override {
    LibraryMachine::SetUp();
    // The delays are chosen around the tests' limits. The phone's 4000 ms misses an inquiry of
    // 2000 but not one of 5000, its PAN delay of 30000 ms outlasts a wait of 100 but not one of
    // 60000, and the slow printer's 60000 ms outlasts even a wait of 30000. Changing one means
    // checking the tests that lean on it.
    World("[device printer]\naddress=00:11:22:33:44:01\nname=Printer A\nclass=0x040680\n"
          "services=1101:1,1105:2\nserialpeer=" + EchoLine("BTPRINTER") + "\n"
          "[device phone]\naddress=00:11:22:33:44:02\nname=Phone\nclass=0x5A020C\nservices=1116,1108:3,1105:9\n"
          "pandelayms=30000\ninquiryms=4000\n"
          "[device slow]\naddress=00:11:22:33:44:03\nname=Slow\nservices=1101:5\nserialconnectms=60000\n"
          "serialpeer=" + EchoLine("BTSLOW") + "\n"
          "[ports]\nCOM7=" + EchoLine("BTSHARED") + "\n");
    ASSERT_EQ(RadioLib_Initialize(), 0u);
  }
  win::DWORD Status() {
    win::DWORD status = 0;
    RadioLib_GetConnectionStatus(&status);
    return status;
  }
};

TEST_F(Profiles, InquiryFindsTheDevicesThatAnswerInTime) {
  RadioDeviceInfo list[4];
  // Without an earlier inquiry there is no list to hand out, which has its own code, 258.
  EXPECT_EQ(RadioLib_GetDeviceInfo(list, 4), radio::kNoInquiry);
  win::DWORD count = 0;
  EXPECT_EQ(RadioLib_Inquiry(&count, 0), radio::kInvalidArgument);
  ASSERT_EQ(RadioLib_Inquiry(&count, 2000), 0u);
  EXPECT_EQ(count, 2u);  // the phone answers after 4 s
  // Three entries are asked for although two were found. The call still succeeds, and the surplus
  // entry carries its failure in its own status field, so callers have to check each entry.
  ASSERT_EQ(RadioLib_GetDeviceInfo(list, 3), 0u);
  EXPECT_EQ(std::u16string(list[0].name), u"Printer A");
  EXPECT_EQ(std::u16string(list[0].address), kPrinter);
  // The major class sits in bits 8 to 12 of the class of device: 0x040680 gives 6.
  EXPECT_EQ(list[0].majorClass, 6u);
  EXPECT_EQ(list[2].status, 0xE00001u);  // past the end of the list
  ASSERT_EQ(RadioLib_Inquiry(&count, 5000), 0u);
  EXPECT_EQ(count, 3u);

  RadioDeviceInfo named{};
  ASSERT_EQ(RadioLib_GetDeviceName(&named, kPhone), 0u);
  EXPECT_EQ(std::u16string(named.name), u"Phone");
  EXPECT_EQ(RadioLib_GetDeviceName(&named, u"00:11:22:33:44:99"), 0x400004u);
  auto services = Device(kPhone);
  ASSERT_EQ(RadioLib_GetServiceInfo(&services), 0u);
  ASSERT_EQ(services.profileCount, 3u);
  // The world lists 1116, 1108, 1105, so the result does not follow the device's own order.
  EXPECT_EQ(services.profiles[0], 0x1105);  // in the order of the search
  EXPECT_EQ(services.profiles[1], 0x1108);
  EXPECT_EQ(services.profiles[2], 0x1116);
}

TEST_F(Profiles, SerialEchoOverTheSelectedDevice) {
  EXPECT_EQ(RadioLib_ConnectSerial(1, 30000, 30000), radio::kNotSelected);
  EXPECT_EQ(RadioLib_ConnectSerial(3, 2000, 1000), radio::kInvalidArgument);
  const auto printer = Device(kPrinter);
  ASSERT_EQ(RadioLib_SelectDevice(&printer, u"COM6"), 0u);
  ASSERT_EQ(RadioLib_SelectDevice(&printer, u"COM6"), 0u);  // the port is there already
  ASSERT_EQ(RadioLib_ConnectSerial(1, 30000, 30000), 0u);
  // A second connect is refused while the port is open; it does not replace the connection.
  EXPECT_EQ(RadioLib_ConnectSerial(1, 30000, 30000), radio::kSerialConnected);
  const std::string text = "ESC v label\x1b\x00\xff";
  win::DWORD moved = 0;
  ASSERT_EQ(RadioLib_SendSerialData(reinterpret_cast<const std::uint8_t*>(text.data()), 
                                    static_cast<win::DWORD>(text.size()), &moved), 0u);
  EXPECT_EQ(moved, text.size());
  std::string back(text.size(), '\0');
  ASSERT_EQ(RadioLib_ReceiveSerialData(reinterpret_cast<std::uint8_t*>(back.data()), 
                                       static_cast<win::DWORD>(back.size()), &moved), 0u);
  // Only the bytes reported as read are compared, so a short read fails here too.
  EXPECT_EQ(back.substr(0, moved), text);
  ASSERT_EQ(RadioLib_DisconnectSerial(), 0u);
  EXPECT_EQ(RadioLib_SendSerialData(reinterpret_cast<const std::uint8_t*>("x"), 1, &moved), radio::kSerialNotConnected);
  EXPECT_EQ(RadioLib_DisconnectSerial(), radio::kSerialNotConnected);
  // The stack's own shared port needs no selection.
  ASSERT_EQ(RadioLib_ConnectSerial(2, 30000, 30000), 0u);
  EXPECT_EQ(RadioLib_DisconnectSerial(), 0u);
}

// A link that takes longer than the caller waits is dropped; no port is left open that nobody
// could use or close.
TEST_F(Profiles, TimedOutSerialConnectLeavesNothingOpen) {
  const auto slow = Device(kSlowPrinter);
  ASSERT_EQ(RadioLib_SelectDevice(&slow, u"COM6"), 0u);
  // The link needs 60000 ms and the caller waits 500.
  EXPECT_EQ(RadioLib_ConnectSerial(1, 500, 100), radio::kSerialTimedOut);
  win::DWORD moved = 0;
  EXPECT_EQ(RadioLib_SendSerialData(reinterpret_cast<const std::uint8_t*>("x"), 1, &moved), radio::kSerialNotConnected);
  // The dropped link refuses; a new selection makes it again and the port opens.
  EXPECT_EQ(RadioLib_ConnectSerial(1, 30000, 100), radio::kSerialOpenFailed);
  const auto printer = Device(kPrinter);
  // The same port name now goes to the printer, whose description has no connect delay.
  ASSERT_EQ(RadioLib_SelectDevice(&printer, u"COM6"), 0u);
  EXPECT_EQ(RadioLib_ConnectSerial(1, 30000, 100), 0u);
}

// A link that takes its time but comes within the wait opens the port.
TEST_F(Profiles, ASlowLinkWithinTheWaitOpens) {
  // This replaces the description while the library is already up, and the test depends on the new
  // delay being used: 2000 ms fits the wait of 30000, the fixture's 60000 would not.
  World("[device slow]\naddress=00:11:22:33:44:03\nservices=1101:5\nserialconnectms=2000\nserialpeer=" +
        EchoLine("BTSLOW2") + "\n");
  const auto slow = Device(kSlowPrinter);
  ASSERT_EQ(RadioLib_SelectDevice(&slow, u"COM6"), 0u);
  EXPECT_EQ(RadioLib_ConnectSerial(1, 30000, 100), 0u);
}

TEST_F(Profiles, PanConnectionsAndTheirTimeOut) {
  EXPECT_EQ(RadioLib_ConnectPAN(1000), radio::kNotSelected);
  const auto phone = Device(kPhone);
  ASSERT_EQ(RadioLib_SelectDevice(&phone, u"PAN1"), 0u);
  EXPECT_EQ(RadioLib_SetPANStatus(2), radio::kInvalidArgument);
  ASSERT_EQ(RadioLib_SetPANStatus(1), 0u);
  win::DWORD on = 0;
  ASSERT_EQ(RadioLib_GetPANStatus(&on), 0u);
  EXPECT_EQ(on, 1u);
  // The phone takes 30000 ms, so a wait of 100 runs out. The PAN bit must then be clear, and the
  // longer wait below must still be able to connect.
  EXPECT_EQ(RadioLib_ConnectPAN(100), radio::kPanTimedOut);
  EXPECT_EQ(Status() & radio::kPan, 0u);
  ASSERT_EQ(RadioLib_ConnectPAN(60000), 0u);
  EXPECT_EQ(Status() & radio::kPan, radio::kPan);
  EXPECT_EQ(RadioLib_ConnectPAN(60000), radio::kPanConnected);
  ASSERT_EQ(RadioLib_DisconnectPAN(), 0u);
  EXPECT_EQ(Status() & radio::kPan, 0u);
  EXPECT_EQ(RadioLib_DisconnectPAN(), radio::kPanNotConnected);
}

TEST_F(Profiles, HeadsetConnectionSoundAndGains) {
  win::DWORD path = 9, speaker = 0, microphone = 0;
  EXPECT_EQ(RadioLib_ConnectHeadset(), radio::kNotSelected);
  const auto phone = Device(kPhone);
  ASSERT_EQ(RadioLib_SelectDevice(&phone, u"HSAG"), 0u);
  // The sound path can be asked for only once a headset connection exists; a selection alone gives
  // the general failure.
  EXPECT_EQ(RadioLib_GetSoundPath(&path), radio::kGeneralFailure);
  ASSERT_EQ(RadioLib_ConnectHeadset(), 0u);
  // The status is polled because the connection may show up there after the connect call has
  // returned. Comparing the whole word also proves that no other connection is reported.
  ASSERT_TRUE(Eventually([&] { return Status() == radio::kHeadsetHere; }));
  EXPECT_EQ(RadioLib_ConnectHeadset(), radio::kSerialConnected);
  EXPECT_EQ(RadioLib_SetHeadsetGain(16, 0), radio::kInvalidArgument);
  // Two different gains are used so that swapped arguments would show. 15 is accepted here, while
  // 16 was refused above.
  ASSERT_EQ(RadioLib_SetHeadsetGain(5, 15), 0u);
  ASSERT_EQ(RadioLib_GetHeadsetGain(&speaker, &microphone), 0u);
  EXPECT_EQ(speaker, 5u);
  EXPECT_EQ(microphone, 15u);
  ASSERT_EQ(RadioLib_SetSoundPath(1), 0u);
  ASSERT_EQ(RadioLib_GetSoundPath(&path), 0u);
  EXPECT_EQ(path, 1u);
  ASSERT_EQ(RadioLib_DisconnectHeadset(), 0u);
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(RadioLib_DisconnectHeadset(), radio::kSerialNotConnected);
  win::DWORD server = 9;
  // The headset is disconnected by now, so the server setting does not depend on a connection.
  ASSERT_EQ(RadioLib_SetHeadsetServerStatus(1), 0u);
  ASSERT_EQ(RadioLib_GetHeadsetServerStatus(&server), 0u);
  EXPECT_EQ(server, 1u);
  EXPECT_EQ(RadioLib_SetHeadsetServerStatus(2), radio::kInvalidArgument);
}

TEST_F(Profiles, ObjectPushLandsInTheDevicesInbox) {
  EXPECT_EQ(RadioLib_SendOBEXFile(u"note.txt", 1), radio::kNotSelected);
  const auto printer = Device(kPrinter);
  ASSERT_EQ(RadioLib_SelectDevice(&printer, u"OBEX"), 0u);
  char16_t folder[8];
  EXPECT_EQ(RadioLib_GetOBEXFolder(folder, 8), radio::kInvalidArgument);  // shorter than the folder
  // A folder without a leading backslash is refused.
  EXPECT_EQ(RadioLib_SetOBEXFolder(u"Inbox"), radio::kInvalidArgument);
  ASSERT_EQ(RadioLib_SetOBEXFolder(u"\\Inbox"), 0u);
  // The folder has 6 characters, 7 with its terminator, so it fits the buffer of 8 that was too
  // short for the earlier folder.
  ASSERT_EQ(RadioLib_GetOBEXFolder(folder, 8), 0u);
  EXPECT_EQ(std::u16string(folder), u"\\Inbox");
  MakeFile("device/Inbox/note.txt", "見積書");
  MakeFile("device/Temp/card.vcf", "BEGIN:VCARD");
  EXPECT_EQ(RadioLib_SendOBEXFile(u"note.txt", 2), radio::kInvalidArgument);
  EXPECT_EQ(RadioLib_SendOBEXFile(u"missing.txt", 1), radio::kGeneralFailure);
  // A bare name is looked up in the folder set above, while the next call gives a full path
  // outside it.
  ASSERT_EQ(RadioLib_SendOBEXFile(u"note.txt", 1), 0u);
  ASSERT_EQ(RadioLib_SendOBEXFile(u"\\Temp\\card.vcf", 3), 0u);
  // The inbox is named after the device's address without its colons, and a pushed file keeps only
  // its last name: \Temp\card.vcf arrives as card.vcf.
  EXPECT_EQ(Content("rt_api/inbox/001122334401/note.txt"), "見積書");
  EXPECT_EQ(Content("rt_api/inbox/001122334401/card.vcf"), "BEGIN:VCARD");
  EXPECT_EQ(Status(), 0u);  // the push ran and ended
}

}  // namespace
