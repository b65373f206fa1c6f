// The IrDA transport over the machine's infrared family: printers come into range as devices
// whose IAS names the IrCOMM service's LSAP selector; the simulator serves the accepted stream.
#include <string>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/devices/irda.h"
#include "prnlib_fixture.h"
#include "printer_sim.h"

namespace {

class PrnlibIrdaTest : public PrnlibTest {
 protected:
  void SetUp() override {
    PrnlibTest::SetUp();
    kiv::clock::UseScaled(100);
  }
  void TearDown() override {
    PRNDeinit(0);
    if (accepting_.joinable()) accepting_.join();
    PrnlibTest::TearDown();
  }
  static kiv::irda::IasEntry Ias(std::uint32_t type, const std::string& value) {
    kiv::irda::IasEntry ias;
    ias.type = type;
    ias.value = value;
    return ias;
  }
  // Accepts one connection at the device and hands it to the printer; records the service.
  void ServeAt(kiv::irda::DeviceInRange& device, printer_sim::Printer& printer) {
    accepting_ = std::thread([&device, &printer, this] {
      auto accepted = device.Accept(kiv::clock::DeadlineAfter(60000));
      if (!accepted) return;
      service_ = accepted->service;
      nineWire_ = accepted->nineWire;
      printer.Serve(std::move(accepted->stream));
    });
  }
  static void Init(int openTimeout = 10) {
    const PrnIrdaSettings settings{openTimeout, 10};
    ASSERT_EQ(PRNSetIrDA(&settings), 0);
    ASSERT_EQ(PRNInit(1, 2), 0);
  }

  std::thread accepting_;
  std::string service_;
  bool nineWire_ = false;
};

TEST_F(PrnlibIrdaTest, TakesTheFirstDeviceFoundAndItsLsapSelector) {
  printer_sim::Printer printer(2, "\x03");
  kiv::irda::DeviceInRange later(7, "Other", 0x80, 0x04, Ias(kiv::irda::IAS_ATTRIB_INT, "9"));
  kiv::irda::DeviceInRange first(3, "Printer", 0x80, 0x04, Ias(kiv::irda::IAS_ATTRIB_INT, "5"));
  ASSERT_TRUE(first.ok() && later.ok());
  ServeAt(first, printer);
  Init();
  ASSERT_EQ(PRNOpen(), 0);
  EXPECT_EQ(Status(), "\x02ID" "A000000\x03");
  accepting_.join();
  EXPECT_EQ(service_, "LSAP-SEL5");
  EXPECT_TRUE(nineWire_);
  EXPECT_EQ(PRNClose(), 0);
}

TEST_F(PrnlibIrdaTest, OpensThatFail) {
  {
    Init(3);
    const std::uint64_t start = kiv::clock::NowMs();
    EXPECT_EQ(PRNOpen(), -1) << "no device in range";
    EXPECT_GE(kiv::clock::NowMs() - start, 3000u) << "looked for one until the open time-out";
    PRNDeinit(0);
  }
  {
    kiv::irda::DeviceInRange device(3, "Printer", 0x80, 0x04, Ias(kiv::irda::IAS_ATTRIB_STR, "5"));
    Init();
    EXPECT_EQ(PRNOpen(), -1) << "an LSAP selector that is no integer";
    int sent = 0;
    const win::BYTE byte = 0;
    EXPECT_EQ(PRNSend(&byte, 1, &sent), -4) << "a failed open leaves no connection";
  }
}

TEST_F(PrnlibIrdaTest, APrinterLeavingRangeBreaksTheTransfer) {
  kiv::irda::DeviceInRange device(3, "Printer");
  // The printer goes out of range once connected: it leaves, and its end of the link is gone.
  accepting_ = std::thread([&device] {
    auto accepted = device.Accept(kiv::clock::DeadlineAfter(60000));
    device.Leave();
  });
  Init();
  ASSERT_EQ(PRNOpen(), 0);
  accepting_.join();
  win::BYTE answer = 0;
  int received = 0;
  EXPECT_EQ(PRNReceive(&answer, 1, &received), -1);
  EXPECT_EQ(PRNClose(), 0);
  EXPECT_EQ(PRNOpen(), -1) << "no printer in range any more";
}

}  // namespace
