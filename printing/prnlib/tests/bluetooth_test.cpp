// The Bluetooth transport over the base library stand-in: the printer is a device of the
// stack's radio world whose serial port is a pty that the printer simulator serves.
#include <unistd.h>

#include <string>
#include <memory>
#include <thread>

#include "platform/devices/comm.h"
#include "platform/devices/serial_ports.h"
#include "prnlib_fixture.h"
#include "printer_sim.h"
#include "pty_line.h"
#include "rtapi/world.h"

namespace {

// The same address UseNewLine writes into the radio world, so an open to it finds the printer. It
// has 17 characters, the count the tests copy.
constexpr char16_t kPrinter[] = u"00:80:C8:12:34:56";

class PrnlibBluetoothTest : public PrnlibTest {
 protected:
  void SetUp() override {
    PrnlibTest::SetUp();
    kiv::clock::UseScaled(100);
    UseNewLine();
  }
  void TearDown() override {
    PRNDeinit(1);
    PrnlibTest::TearDown();
  }
  // A fresh serial line to the printer, bound in the radio world.
  void UseNewLine() {
    // The new line exists before the assignment destroys the old one. The world file is then
    // rewritten, since it has to name the line now in use.
    line_ = std::make_unique<printer_sim::PtyLine>();
    ASSERT_TRUE(line_->ok());
    MakeFile("rt_api/world.ini", printer_sim::WorldWithPrinter("00:80:C8:12:34:56", "1234", *line_));
  }
  static PrnBluetoothSettings Settings(const char16_t* passKey, int authentication, int inquiryTimeout = 60) {
    // The empty braces zero both arrays. The copies below add no terminator, so those zeros are
    // what end the strings.
    PrnBluetoothSettings s{inquiryTimeout, 30, {}, 1, {}, authentication, 0};
    std::u16string_view(kPrinter).copy(s.address, 17);
    std::u16string_view(passKey).copy(s.passKey, 16);
    return s;
  }
  // Serves the pty's far end with a printer of the second family.
  void ServePrinter(printer_sim::Printer& printer) { printer.Serve(line_->TakeFarEnd()); }


  std::unique_ptr<printer_sim::PtyLine> line_;
};

TEST_F(PrnlibBluetoothTest, OpensThePrinterSelectedThroughTheStackByModel) {
  struct ModelCase {
    std::uint32_t model;
    const char16_t* port;
  };
  for (const ModelCase c : {ModelCase{7, u"COM6"}, ModelCase{3, u"COM5"}}) {
    kiv::termsys::Configure([&](kiv::termsys::DeviceState& s) { s.model = {c.model, 0, 0}; });
    printer_sim::Printer printer(2, "\x03");
    // ServePrinter takes the far end, after which farEnd() is negative. The second pass therefore
    // needs a new line, and needs it before the open looks for the printer.
    if (line_->farEnd() < 0) UseNewLine();  // the first model's printer took the line
    ServePrinter(printer);
    const PrnBluetoothSettings settings = Settings(u"1234", 1);
    ASSERT_EQ(PRNSetBluetooth(&settings), 0);
    ASSERT_EQ(PRNInit(2, 2), 0);
    ASSERT_EQ(PRNOpen(), 0) << c.model;
    EXPECT_EQ(Status(), "\x02ID" "A000000\x03") << c.model;
    EXPECT_TRUE(kiv::serial::PortNode(c.port).has_value()) << c.model;
    EXPECT_EQ(PRNClose(), 0);
    EXPECT_EQ(PRNDeinit(1), 0);
  }
  // The journal is read after both passes, so it covers two complete opens with the pass key 1234,
  // and no entry may show it.
  for (const std::string& line : kiv::rtapi::Journal()) EXPECT_EQ(line.find("1234"), std::string::npos) << line;
}

TEST_F(PrnlibBluetoothTest, APrinterOutOfReachOrRefusingTheKeyFailsAtTheInquiryTimeOut) {
  struct FailureCase {
    const char* name;
    const char16_t* address;
    const char16_t* passKey;
  };
  // Each row has one cause of failure: a reachable printer with the wrong key, then the right key
  // for an address the world does not hold.
  const FailureCase cases[] = {{"wrong pass key", kPrinter, u"9999"},
                               {"no such device", u"00:80:C8:00:00:01", u"1234"}};
  for (const FailureCase& c : cases) {
    PrnBluetoothSettings settings = Settings(c.passKey, 1, 2);
    std::u16string_view(c.address).copy(settings.address, 17);
    ASSERT_EQ(PRNSetBluetooth(&settings), 0);
    ASSERT_EQ(PRNInit(2, 2), 0);
    // Start and end are both read from the scaled clock, so the 2 s inquiry time-out is 2000 ms
    // here whatever the real time spent.
    const std::uint64_t start = kiv::clock::NowMs();
    EXPECT_EQ(PRNOpen(), -1) << c.name;
    EXPECT_GE(kiv::clock::NowMs() - start, 2000u) << c.name << ": retried until the inquiry time-out";
    int sent = 0;
    const win::BYTE byte = 0;
    EXPECT_EQ(PRNSend(&byte, 1, &sent), -4) << c.name << ": no port left open";
    PRNDeinit(1);
  }
}

TEST_F(PrnlibBluetoothTest, OlderModelsWaitForTheModemLines) {
  kiv::termsys::Configure([](kiv::termsys::DeviceState& s) { s.model = {1, 0, 0}; });
  printer_sim::Printer printer(2, "\x03");
  ServePrinter(printer);
  const PrnBluetoothSettings settings = Settings(u"1234", 1, 2);
  ASSERT_EQ(PRNSetBluetooth(&settings), 0);
  ASSERT_EQ(PRNInit(2, 2), 0);
  // CTS drops after the init but before the open, so the open has to wait for it and gives up at
  // the 2 s set above. The second open needs no new init: a failed one leaves the library
  // initialised.
  kiv::serial::SetPeerLine(u"COM5", kiv::serial::PeerLine::Cts, false);
  EXPECT_EQ(PRNOpen(), -1) << "CTS never came";
  kiv::serial::SetPeerLine(u"COM5", kiv::serial::PeerLine::Cts, true);
  ASSERT_EQ(PRNOpen(), 0);
  EXPECT_TRUE(kiv::serial::ReadLines(u"COM5").rts);
  EXPECT_EQ(Status(), "\x02ID" "A000000\x03");
  // Raised only after a good status exchange, so the failing send can be put down to the line
  // error and not to the connection.
  kiv::serial::RaiseLineErrors(u"COM5", win::CE_FRAME);
  const win::BYTE enq = 0x05;
  int sent = 0;
  EXPECT_EQ(PRNSend(&enq, 1, &sent), -1) << "a line error fails the transfer";
}

TEST_F(PrnlibBluetoothTest, TheWholeReceiveIsBoundedEvenWhileDataTrickles) {
  // The trickling thread sleeps in real time, so the receive must be timed in real time too. At
  // one byte every 100 ms, a 1 s time-out lets through about 10 of the 100 bytes asked for.
  kiv::clock::UseReal();
  SetTuning(u"dwWaitCloseBT", 0);
  SetTuning(u"dwWaitDeinitBT", 0);
  PrnBluetoothSettings settings = Settings(u"1234", 0);
  settings.receiveTimeout = 1;
  ASSERT_EQ(PRNSetBluetooth(&settings), 0);
  ASSERT_EQ(PRNInit(2, 2), 0);
  // No simulator is started here: the far end stays with line_, and the thread below writes to it
  // directly.
  ASSERT_EQ(PRNOpen(), 0);
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop) {
      (void)!::write(line_->farEnd(), "x", 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  win::BYTE buffer[100];
  int received = 0;
  // These checks are EXPECTs because the thread must still be stopped and joined. An ASSERT would
  // return early and destroy a joinable std::thread, which terminates the process. The partial
  // count is reported along with the time-out result.
  EXPECT_EQ(PRNReceive(buffer, 100, &received), -6);
  EXPECT_GT(received, 0);
  EXPECT_LT(received, 100);
  stop = true;
  trickle.join();
}

}  // namespace
