// The simulator as the transport sees it: requests and jobs through prnlib over WLAN.
#include "printer_sim.h"

#include <string>

#include "../../prnlib/tests/prnlib_fixture.h"

using namespace std::string_literals;

namespace {

class PrinterSimTest : public PrnlibTest {
 protected:
  // The receive time-out is in seconds of the process clock.
  void Connect(int port, int receiveTimeout = 30) {
    PRNDeinit(0);
    PrnWlanSettings settings{receiveTimeout, u"127.0.0.1", port};
    ASSERT_EQ(PRNSetWLAN(&settings), 0);
    ASSERT_EQ(PRNInit(3, 2), 0);
    ASSERT_EQ(PRNOpen(), 0);
  }
  static int Send(std::string_view bytes) {
    int sent = 0;
    return PRNSend(reinterpret_cast<const win::BYTE*>(bytes.data()), static_cast<int>(bytes.size()), &sent);
  }
  static std::string Receive(int count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    int received = 0;
    PRNReceive(reinterpret_cast<win::BYTE*>(bytes.data()), count, &received);
    bytes.resize(static_cast<std::size_t>(received));
    return bytes;
  }
};

TEST_F(PrinterSimTest, Family2AnswersStatusAndJobsInScriptedOrder) {
  printer_sim::Printer printer(2, "{XS|}");
  const int port = printer.ListenTcp();
  printer.Edit([](printer_sim::Script& s) {
    s.statuses = {"S", "A"};
    s.labelCounts = {3};
    s.jobAnswers = {"\x15"};
  });
  Connect(port);
  ASSERT_EQ(Send("\x05"), 0);
  EXPECT_EQ(Receive(11), "\x02IDS000003\x03");
  ASSERT_EQ(Send("\x05"), 0);
  EXPECT_EQ(Receive(11), "\x02IDA000000\x03");
  ASSERT_EQ(Send("\x02{C|}\x05{XS|}"), 0);  // a job may carry any byte, ENQ included
  EXPECT_EQ(Receive(1), "\x15");
  ASSERT_EQ(Send("{D0100|}{XS|}"), 0);
  EXPECT_EQ(Receive(1), "\x06");
  ASSERT_EQ(Send("{PC01|}\x03\x18"), 0);
  EXPECT_EQ(Receive(1), "\x06");
  ASSERT_TRUE(printer.WaitForJobs(3));
  const auto jobs = printer.Jobs();
  EXPECT_EQ(jobs[0].bytes, "\x02{C|}\x05{XS|}");
  EXPECT_EQ(jobs[1].bytes, "{D0100|}{XS|}");
  EXPECT_EQ(jobs[2].bytes, "{PC01|}\x03\x18");
  EXPECT_TRUE(jobs[2].cancelled);
  EXPECT_EQ(printer.Connections(), 1);
}

TEST_F(PrinterSimTest, Family1ModesAndStatusFrames) {
  printer_sim::Printer printer(1, "\x1bZ");
  const int port = printer.ListenTcp();
  printer.Edit([](printer_sim::Script& s) { s.statuses = {"02", "00", "13"}; });
  Connect(port);
  ASSERT_EQ(Send(std::string_view("\x1bWX\n\0", 5)), 0);
  EXPECT_EQ(Receive(22), "\x01MTPCL-LE             ");
  ASSERT_EQ(Send("\x1bv"), 0);
  EXPECT_EQ(Receive(13), "\x01S02000000000");
  ASSERT_EQ(Send(std::string_view("\x1bM;\xc1\n\0", 6)), 0) << "IrDA's top bit";
  ASSERT_EQ(Send(std::string_view("\x1bM;1\n\0", 6)), 0);
  ASSERT_EQ(Send(std::string_view("\x1bWX\n\0", 5)), 0);
  EXPECT_EQ(Receive(17), "\x02RECEIPT         ");
  ASSERT_EQ(Send("\x1bv"), 0);
  EXPECT_EQ(Receive(5), "\x02S0\x00\x03"s);
  ASSERT_EQ(Send("\x1bT12\x1bZ"), 0);
  EXPECT_EQ(Receive(5), "\x02S0\x10\x03"s) << "the job is answered unasked";
  EXPECT_EQ(printer.Mode(), 2);
  ASSERT_TRUE(printer.WaitForJobs(1));
  EXPECT_EQ(printer.Jobs()[0].bytes, "\x1bT12\x1bZ");
}

TEST_F(PrinterSimTest, NoiseSilenceAndADrop) {
  kiv::clock::UseScaled(100);
  printer_sim::Printer printer(2, "{XS|}");
  const int port = printer.ListenTcp();
  printer.Edit([](printer_sim::Script& s) {
    s.noiseBeforeFrame = "xy";
    s.silentRequests = 1;
    s.dropAfterJobBytes = 4;
  });
  Connect(port, 1);
  ASSERT_EQ(Send("\x05"), 0);
  int received = 0;
  win::BYTE byte;
  EXPECT_EQ(PRNReceive(&byte, 1, &received), -6) << "the first request goes unanswered";
  Connect(port);  // the answer to a later request is awaited for long
  ASSERT_EQ(Send("\x05"), 0);
  EXPECT_EQ(Receive(13), "xy\x02IDA000000\x03");
  ASSERT_EQ(Send("{C|}{XS|}"), 0);
  EXPECT_EQ(PRNReceive(&byte, 1, &received), -1) << "dropped mid-job";
  PRNClose();
  ASSERT_EQ(PRNOpen(), 0);
  ASSERT_EQ(Send("{C|}{XS|}"), 0);
  EXPECT_EQ(Receive(1), "\x06");
  ASSERT_TRUE(printer.WaitForJobs(2));
  EXPECT_TRUE(printer.Jobs()[0].cancelled);
  EXPECT_EQ(printer.Jobs()[0].bytes, "{C|}");
  EXPECT_EQ(printer.Connections(), 3);
}

}  // namespace
