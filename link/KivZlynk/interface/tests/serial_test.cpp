// The RS-232C transport and loop over a pty pair (socat), the terminal on the far end; modem
// lines on the port's side channel. Serial lines move bytes in real time: these tests run on
// the real or a scaled clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "../../../../platform/tests/pty_pair.h"
#include "kivzlynk/link_errors.h"
#include "library_fixture.h"
#include "platform/devices/serial_ports.h"
#include "serial_transport.h"

namespace kiv::zly {
namespace {

using kiv::serial::PeerLine;

std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

class SerialLine : public LinkLibrary {
 protected:
  void SetUp() override {
    LinkLibrary::SetUp();
    kiv::clock::UseReal();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    line_ = std::make_unique<kiv::testing::PtyPair>(root_, "COM1");
    ASSERT_TRUE(line_->ok());
  }
  void TearDown() override {
    LinkLibrary::TearDown();
    line_.reset();
  }
  UniqueFd PeerEnd() { return UniqueFd(::fcntl(line_->peer(), F_DUPFD_CLOEXEC, 0)); }

  std::unique_ptr<kiv::testing::PtyPair> line_;
  ZlyRs232cParams rs232c_{1, 9, 0, 0, 3};
};

TEST_F(SerialLine, ATerminalOnTheLineIsServedAndThePortStaysOpenForTheNext) {
  params.inter_face = ZLY_IF_RS232C;
  MakeFile("C/KIV/OUT/b.bin", AllByteValues());
  ASSERT_EQ(ZLYInit(&params, &rs232c_, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0), ZLY_RET_OK);
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    termpeer::TerminalSimulator sim;
    const std::string upload = AllByteValues() + std::to_string(round);
    // The terminal learns the session's number from the PC's identification.
    sim.PlanFrame(termpeer::Identification(0, {'1', 'A', 'T', 0x00, 'W'}, ""));
    sim.PlanFiles({{"C:\\KIV\\IN\\a.txt", termpeer::Bytes(upload.begin(), upload.end()), {1, 1, 2024}, {}, 0}}, false);
    sim.PlanLast(termpeer::Idle());
    kiv::serial::SetPeerLine(u"COM1", PeerLine::Dsr, true);
    // The terminal speaks once the PC's port is open (DTR up): the open purges what came before.
    ASSERT_TRUE(Pump([] { return kiv::serial::ReadLines(u"COM1").dtr; }));
    termpeer::TerminalLink link(sim, PeerEnd());
    ASSERT_TRUE(Pump([&] { return Seen({ZLY_OPEN_END, 1}); }));
    ASSERT_TRUE(Pump([&] { return ZLYFileSend(1, 1, "C:\\KIV\\OUT\\b.bin", "\\T") == ZLY_RET_OK; }));
    // The simulator belongs to its link's thread until the join: the PC's side tells the steps.
    ASSERT_TRUE(Pump([&] {
      ZlyStatusRecord status{};
      return ZLYReadStatus(1, &status) == ZLY_RET_OK && status.function == ZLY_FILESEND_EXEC &&
             status.status == ZLY_STS_END;
    }));
    ASSERT_TRUE(Pump([&] { return ZLYEndSession(1, nullptr) == ZLY_RET_OK; }));
    ASSERT_TRUE(Pump([&] { return link.PcEnded(); }));
    // The terminal hangs up: DSR goes, and the PC lets go of the line.
    kiv::serial::SetPeerLine(u"COM1", PeerLine::Dsr, false);
    ASSERT_TRUE(Pump([] { return !Library::Get().Port(1).state.connected.load(); }));
    link.Stop();
    link.Join();
    EXPECT_EQ(Content("C/KIV/IN/a.txt"), upload);
    const termpeer::TerminalFile* sent = sim.files.Find("\\T\\b.bin");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(std::string(sent->content.begin(), sent->content.end()), AllByteValues());
    // Sessions on the line that stays open count up.
    EXPECT_EQ(SessionNumberTold(sim), round - 1);
    events.clear();
  }
  EXPECT_FALSE(Seen({ZLY_COMMAND_ERROR, 1}));
}

// A session idle in the terminal's turn ends at ZLYClose: the line is the one terminal's.
TEST_F(SerialLine, ClosingThePortEndsASessionIdleInTheTerminalsTurn) {
  params.inter_face = ZLY_IF_RS232C;
  ASSERT_EQ(ZLYInit(&params, &rs232c_, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0), ZLY_RET_OK);
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  termpeer::TerminalSimulator sim;  // says nothing of its own: the PC waits for its commands
  kiv::serial::SetPeerLine(u"COM1", PeerLine::Dsr, true);
  ASSERT_TRUE(Pump([] { return kiv::serial::ReadLines(u"COM1").dtr; }));
  termpeer::TerminalLink link(sim, PeerEnd());
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_OPEN_END, 1}); }));
  ASSERT_EQ(ZLYClose(1), ZLY_RET_OK);
  // The PC tells the terminal the session ends, and the terminal hangs up.
  ASSERT_TRUE(Pump([&] { return link.PcEnded(); }));
  kiv::serial::SetPeerLine(u"COM1", PeerLine::Dsr, false);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_CLOSE_END, 1}); }));
  EXPECT_FALSE(Library::Get().Port(1).state.connected.load());
  link.Stop();
  link.Join();
}

// A terminal that ends its own session has the port opened again; the sessions of the pass
// still count up.
TEST_F(SerialLine, SessionsTheTerminalEndsStillCountUp) {
  params.inter_face = ZLY_IF_RS232C;
  ASSERT_EQ(ZLYInit(&params, &rs232c_, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0), ZLY_RET_OK);
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  HoldOpensAfterEachEnd(u"COM1");
  std::vector<std::optional<std::uint16_t>> numbers;
  for (int round = 1; round <= 3; ++round) {
    ASSERT_TRUE(ReadyForNextTerminal(u"COM1"));
    numbers.push_back(SessionTheTerminalEnds(PeerEnd()));
  }
  EXPECT_EQ(numbers, (std::vector<std::optional<std::uint16_t>>{0, 1, 2}));
}

TEST_F(SerialLine, ANeverOpenedPortIsReportedOnceOnTheSecondFailingPass) {
  params.inter_face = ZLY_IF_RS232C;
  rs232c_.port = 7;  // no COM7 in the machine's device map
  kiv::clock::UseScaled(10);  // the loop's 1000 ms pauses between passes
  ASSERT_EQ(ZLYInit(&params, &rs232c_, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0), ZLY_RET_OK);
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_COMMAND_ERROR, 1}); }, 10000));
  ZlyErrStatRecord record{};
  ASSERT_EQ(ZLYReadErrStat(1, &record), ZLY_RET_OK);
  EXPECT_EQ(record.command, ZLY_CMD_NON);
  EXPECT_EQ(record.category, ErrorTableRow(kOpenError).category);
  EXPECT_EQ(record.detail, ErrorTableRow(kOpenError).detail);
  win::Sleep(3000);
  Pump([] { return false; }, 100);
  EXPECT_EQ(std::count(events.begin(), events.end(), Event{ZLY_COMMAND_ERROR, 1}), 1);
  EXPECT_FALSE(Seen({ZLY_OPEN_ERROR, 0}));
}

// No USB device can be found in this build: the loop waits as for an empty cradle and reports
// its open failures after about ConnectTimeout seconds, or never with 0.
TEST_F(SerialLine, UsbOpenFailuresAreReportedAfterTheConnectTimeout) {
  struct Case {
    std::uint32_t connectTimeout;
    bool reported;
  };
  for (const Case& c : {Case{10, true}, Case{30, true}, Case{0, false}}) {
    SCOPED_TRACE(c.connectTimeout);
    kiv::clock::UseScaled(50);
    params.inter_face = ZLY_IF_USB;
    ASSERT_EQ(ZLYInit(&params, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, c.connectTimeout), ZLY_RET_OK);
    ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
    const std::uint64_t start = kiv::clock::NowMs();
    Pump([&] { return Seen({ZLY_COMMAND_ERROR, 1}); }, 60000);
    EXPECT_EQ(Seen({ZLY_COMMAND_ERROR, 1}), c.reported);
    if (c.reported) {
      // About ConnectTimeout seconds after the first failing open.
      EXPECT_GE(kiv::clock::NowMs() - start, c.connectTimeout * 900u);
      EXPECT_LE(kiv::clock::NowMs() - start, c.connectTimeout * 1000u + 8000u);
    }
    Pump([] { return false; }, 20000);
    EXPECT_EQ(std::count(events.begin(), events.end(), Event{ZLY_COMMAND_ERROR, 1}), c.reported ? 1 : 0);
    ASSERT_EQ(ZLYDeInit(), ZLY_RET_OK);
    ASSERT_TRUE(Pump([] { return !Library::Get().initialised.load() && !Library::Get().stopping.load(); }));
    events.clear();
  }
}

class ComPortTest : public SerialLine {
 protected:
  void SetUp() override {
    SerialLine::SetUp();
    ASSERT_EQ(port_.Init(rs232c_), 0);
    ASSERT_EQ(port_.Open(), 1);
  }
  void TearDown() override {
    port_.Cleanup();
    SerialLine::TearDown();
  }
  ComPort port_;
};

TEST_F(ComPortTest, PollsKeepTheirBytesForTheNextReceive) {
  std::uint8_t buffer[16] = {};
  EXPECT_EQ(port_.Poll(std::span(buffer, 11)), kSerialBadArgument);
  line_->Send("ABCDE");
  int polled = 0;
  for (int i = 0; i < 1000 && polled < 5; ++i, win::Sleep(2)) polled = port_.Poll(std::span(buffer, 5));
  ASSERT_EQ(polled, 5);
  line_->Send("FG");
  EXPECT_EQ(port_.Poll(std::span(buffer, 2)), 2);  // the kept bytes come first
  EXPECT_EQ(std::string(buffer, buffer + 2), "AB");
  ASSERT_EQ(port_.Receive(std::span(buffer, 3), true), 3);
  EXPECT_EQ(std::string(buffer, buffer + 3), "ABC");
  ASSERT_EQ(port_.Receive(std::span(buffer, 4), true), 4);
  EXPECT_EQ(std::string(buffer, buffer + 4), "DEFG");
}

TEST_F(ComPortTest, ALineWithoutItsTerminalEndsTransfersWithTheirCodes) {
  std::uint8_t buffer[4] = {};
  // Nothing comes: the short receive ends with the time-out, never with a part.
  line_->Send("xy");
  EXPECT_EQ(port_.Receive(std::span(buffer, 4), true), kSerialTimeout);
  kiv::serial::SetPeerLine(u"COM1", PeerLine::Dsr, false);
  for (int i = 0; i < 1000 && port_.Dsr(); ++i) win::Sleep(1);
  EXPECT_EQ(port_.Send(std::span(buffer, 4)), kSerialDsrLost);
  EXPECT_EQ(port_.Receive(std::span(buffer, 4), false), kSerialDsrLost);
  EXPECT_EQ(port_.Listen(), 0);
  kiv::clock::UseScaled(1000);  // 29999 ms pass in about 30 ms
  EXPECT_EQ(port_.Accept(), kSerialTimeout);
  kiv::clock::UseReal();
  kiv::serial::SetPeerLine(u"COM1", PeerLine::Dsr, true);
  for (int i = 0; i < 1000 && !port_.Dsr(); ++i) win::Sleep(1);
  EXPECT_EQ(port_.Listen(), 1);
  EXPECT_EQ(port_.Accept(), 2);
}

// The terminal takes nothing (the line's buffers fill) and then hangs up: the send under way
// ends with the lost DSR, not with its time limit.
TEST_F(ComPortTest, DsrLostInTheMiddleOfASendEndsIt) {
  kiv::clock::UseScaled(10);
  const std::vector<std::uint8_t> bytes(4 * 1024 * 1024, 0x33);
  // Read before the terminal's thread starts: its 300 ms must all lie inside the measured send.
  const std::uint64_t start = kiv::clock::NowMs();
  std::thread terminal([] {
    win::Sleep(300);
    kiv::serial::SetPeerLine(u"COM1", PeerLine::Dsr, false);
  });
  EXPECT_EQ(port_.Send(bytes), kSerialDsrLost);
  terminal.join();
  EXPECT_GE(kiv::clock::NowMs() - start, 300u);
  EXPECT_LT(kiv::clock::NowMs() - start, 30000u);
}

// One COM port, two entries: the listening one and the session's. A third open or accept finds
// none; a session's disconnect frees its entry for the next terminal.
TEST_F(ComPortTest, TheConnectionTableHoldsTheListeningAndTheSessionEntry) {
  EXPECT_EQ(port_.Accept(), 2);
  EXPECT_EQ(port_.Open(), kSerialNoFreeEntry);
  EXPECT_EQ(port_.Accept(), kSerialNoFreeEntry);
  EXPECT_EQ(port_.Disconnect(2, 0), 1);
  EXPECT_EQ(port_.Disconnect(2, 0), kSerialEntryNotUsed);
  EXPECT_EQ(port_.Disconnect(7, 0), kSerialEntryNotUsed);
  // The port is open already and not shared: a second open fails and leaves its entry free.
  EXPECT_EQ(port_.Open(), 0);
  EXPECT_EQ(port_.Accept(), 2);
  EXPECT_EQ(port_.Disconnect(1, 0), 1);
  EXPECT_EQ(port_.Open(), 0);
}

TEST(SerialTimeLimit, SlowRatesGetLongerLimits) {
  struct Case {
    std::size_t length;
    std::uint32_t baudCode;
    std::uint64_t extra;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {16, 0, 60000, 61024}, {16, 9, 60000, 60002}, {16, 8, 60000, 60002}, {2047, 5, 1000, 3040}, {7, 0, 1000, 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(SerialTimeLimitMs(c.length, c.baudCode, c.extra), c.expected) << c.baudCode;
}

}  // namespace
}  // namespace kiv::zly
