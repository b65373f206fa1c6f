// The wrapper library against a driver that records what reaches it.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/devices/device_manager.h"
#include "platform/registry/registry_key.h"
#include "programs.h"
#include "radio_machine.h"

namespace {

class Wrapper : public radio::testing::RadioMachine {
 protected:
  void SetUp() override {
    RadioMachine::SetUp();
    Driver(u"RecordDriver.dll");
  }
  void TearDown() override {
    RadioLib_DeInitialize();
    kiv::devices::UnloadDrivers();
    RadioMachine::TearDown();
  }
  // The driver "RWD1:" of this machine, loaded into each program that opens it.
  void Driver(const char16_t* dll) {
    const auto key = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\RWD");
    key.SetText(u"Prefix", u"RWD");
    key.SetText(u"Dll", dll);
    key.SetDword(u"EnableDebug", 1);
  }
  void ExpectGolden(const std::string& relative, const std::string& golden) {
    const std::string produced = Content(relative);
    if (const char* renew = std::getenv("KIV_WRITE_GOLDEN")) std::ofstream(std::filesystem::path(renew) / golden) << produced;
    std::ifstream in(std::filesystem::path(KIV_BLUETOOTH_GOLDEN) / golden, std::ios::binary);
    EXPECT_EQ(produced, std::string(std::istreambuf_iterator<char>(in), {})) << golden;
  }
};

// Every export sends 0x220000 | (n << 2) with one word per argument; a pointer's word names a
// region as large as what the library reads or writes there.
TEST_F(Wrapper, EveryExportSendsItsCodeWithItsWordsAndRegions) {
  win::DWORD w1 = 0, w2 = 0;
  win::DWORD count = 3;
  RadioLocalInfo local{};
  RadioDeviceInfo device{}, list[3]{};
  std::array<std::uint8_t, 10> map{};
  std::array<std::uint8_t, 100> data{};
  char16_t folder[40] = {};
  ASSERT_EQ(RadioLib_Initialize(), 0u);
  RadioLib_GetLibraryStatus(&w1);
  RadioLib_GetLocalInfo(&local);
  RadioLib_SetLocalInfo(&local);
  RadioLib_Inquiry(&w1, 5000);
  RadioLib_GetDeviceInfo(list, 3);
  RadioLib_GetDeviceName(&device, u"00:11:22:33:44:55");
  RadioLib_GetServiceInfo(&device);
  RadioLib_SelectDevice(&device, u"COM6");
  RadioLib_SetPassKey(u"0000");
  RadioLib_TrustDevice(nullptr, u"HSAG");
  RadioLib_GetWakeOnStatus(&w1);
  RadioLib_SetWakeOnStatus(1);
  RadioLib_GetConnectionStatus(&w1);
  RadioLib_GetConnectionParameter(&w1, &w2);
  RadioLib_SetConnectionParameter(1, 1);
  RadioLib_GetAFHStatus(&w1, map.data());
  RadioLib_SetAFHStatus(2, map.data());
  RadioLib_RegisterLocalInfo();
  RadioLib_RegisterDeviceInfo(&device);
  RadioLib_SearchDeviceInfo(list, &count, u"Print");
  RadioLib_DeleteDeviceInfo(&device);
  RadioLib_GetDefaultDeviceInfo(&device, u"OBEX");
  RadioLib_SetDefaultDevice(nullptr, u"PAN1");
  RadioLib_ConnectSerial(1, 2000, 500);
  RadioLib_SendSerialData(data.data(), 60, &w1);
  RadioLib_ReceiveSerialData(data.data(), 100, &w1);
  RadioLib_DisconnectSerial();
  RadioLib_GetPANStatus(&w1);
  RadioLib_SetPANStatus(1);
  RadioLib_ConnectPAN(3000);
  RadioLib_DisconnectPAN();
  RadioLib_ConnectHeadset();
  RadioLib_DisconnectHeadset();
  RadioLib_GetSoundPath(&w1);
  RadioLib_SetSoundPath(1);
  RadioLib_GetHeadsetGain(&w1, &w2);
  RadioLib_SetHeadsetGain(3, 4);
  RadioLib_GetHeadsetServerStatus(&w1);
  RadioLib_SetHeadsetServerStatus(1);
  RadioLib_GetOBEXFolder(folder, 40);
  RadioLib_SetOBEXFolder(u"\\Inbox");
  RadioLib_SendOBEXFile(u"note.txt", 1);
  ASSERT_EQ(RadioLib_DeInitialize(), 0u);
  ExpectGolden("rwd-requests.log", "wrapper_requests.txt");
  ExpectGolden("debug-output.log", "wrapper_trace.txt");
}

TEST_F(Wrapper, WithoutTheDriverNothingStarts) {
  Driver(u"NoSuchDriver.dll");
  EXPECT_EQ(RadioLib_Initialize(), radio::kNoDriver);
  RadioLocalInfo local{};
  EXPECT_EQ(RadioLib_GetLocalInfo(&local), radio::kLibraryState);
  win::DWORD status = 7;
  EXPECT_EQ(RadioLib_GetLibraryStatus(&status), 0u);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(RadioLib_DeInitialize(), radio::kLibraryState);
  EXPECT_EQ(Content("rwd-requests.log"), "");
}

// A program that ends without DeInitialize shuts its use down on its way out.
TEST_F(Wrapper, ProgramExitShutsItsUseDown) {
  radio::testing::Program client =
      radio::testing::Start("kivradio", {"--root", root_.string(), "init"}, root_ / "client.out");
  ASSERT_EQ(client.Wait(), 0);
  EXPECT_EQ(Content("rwd-requests.log"), "0x220004 0 |\n0x220008 0 |\n");
  const std::string trace = Content("debug-output.log");
  EXPECT_NE(trace.find("\t Process Detach\r\n\t Oops! You MUST call RadioLib_DeInitialize at the end!!!\r\n"
                       "RadioWrapperLibrary --> RadioLib_DeInitialize\r\n"),
            std::string::npos);
}

}  // namespace
