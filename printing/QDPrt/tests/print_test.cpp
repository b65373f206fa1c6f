#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "qdprt_fixture.h"

namespace {

class PrintTest : public QdprtTest {
 protected:
  void SetUp() override {
    QdprtTest::SetUp();
    // Sleeps of the sequences shrink; the transport's 30 s receive time-out stays 300 ms.
    kiv::clock::UseScaled(100);
  }
  // A small label of the second family: STX, commands, the issue command.
  static constexpr char kLabel2[] = "\x02{C|}\r\n{PV00;0100,0100,0050,0050,A,00,B=&QTY&|}\r\n{XS;I,0001,0002C3000|}\r\n";
  static std::string Sent2(const char* qty) {
    return std::string("\x02{C|}{PV00;0100,0100,0050,0050,A,00,B=") + qty + "|}{XS;I,0001,0002C3000|}";
  }
};

const QdPrtField kFields[] = {{u"QTY", u"12"}, {nullptr, nullptr}};

struct Family2Case {
  const char* name;
  std::vector<std::string> statuses;
  std::vector<std::string> jobAnswers;
  win::DWORD error;  // 0: printed
};

TEST_F(PrintTest, Family2OutcomesByPrinterScript) {
  const std::vector<std::string> busy12(12, "S");
  std::vector<std::string> busy11(11, "S");
  busy11.push_back("A");
  const Family2Case cases[] = {
      {"ready", {"A"}, {}, 0},
      {"busy eleven times then ready", busy11, {}, 0},
      {"busy twelve times", busy12, {}, 0x80842053},
      {"not ACK, then ready", {"A", "A"}, {"\x15"}, 0x80842041},
      {"paper out", {"P"}, {}, 0x80842050},
      {"cover open", {"O"}, {}, 0x8084204F},
      {"unknown status", {"Z"}, {}, 0x80842F00},
      {"label waits to be taken after the job", {"A", "M"}, {}, 0},
  };
  for (const Family2Case& c : cases) {
    printer_sim::Printer sim(2, "{XS;I,0001,0002C3000|}");
    const int port = sim.ListenTcp();
    sim.Edit([&](printer_sim::Script& s) {
      s.statuses.assign(c.statuses.begin(), c.statuses.end());
      s.jobAnswers.assign(c.jobAnswers.begin(), c.jobAnswers.end());
    });
    MakeFile("device/Labels/label2.txt", kLabel2);
    QdPrtPrinter* printer = OpenWlan(2, port);
    ASSERT_NE(printer, nullptr);
    QDError_SetError(0);
    EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\label2.txt", kFields, u"&"), c.error == 0 ? 1 : 0) << c.name;
    EXPECT_EQ(QDError_GetError(), c.error) << c.name;
    if (c.error == 0 || c.error == 0x80842041) {
      ASSERT_TRUE(sim.WaitForJobs(1)) << c.name;
      EXPECT_EQ(sim.Jobs()[0].bytes, Sent2("12")) << c.name;
    } else {
      EXPECT_TRUE(sim.Jobs().empty()) << c.name;
    }
    QDPrt_Close(printer);
    open_ = nullptr;
  }
}

TEST_F(PrintTest, ALongLineAfterSentLinesCancelsTheJob) {
  printer_sim::Printer sim(2, "{XS|}");
  const int port = sim.ListenTcp();
  MakeFile("device/Labels/long.txt", "{C|}\r\n" + std::string(1023, 'x') + "\r\n{XS|}\r\n");
  MakeFile("device/Labels/fits.txt", "{C|}\r\n" + std::string(1022, 'x') + "\r\n{XS|}\r\n");
  QdPrtPrinter* printer = OpenWlan(2, port);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\long.txt", nullptr, u"&"), 0);
  EXPECT_EQ(QDError_GetError(), 0x80840016u);
  ASSERT_TRUE(sim.WaitForJobs(1));
  EXPECT_EQ(sim.Jobs()[0].bytes, "{C|}\x03\x18");
  EXPECT_TRUE(sim.Jobs()[0].cancelled);
  EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\fits.txt", nullptr, u"&"), 1) << std::hex << QDError_GetError();
  ASSERT_TRUE(sim.WaitForJobs(2));
  EXPECT_EQ(sim.Jobs()[1].bytes, "{C|}" + std::string(1022, 'x') + "{XS|}");
  EXPECT_EQ(sim.Connections(), 2);
}

// Only the file's line ends are cut: a CR inside a line, a bare LF and image bytes 0x0D reach
// the printer as they stand.
TEST_F(PrintTest, OnlyLineEndsAreCutFromTheData) {
  printer_sim::Printer sim(2, "{XS|}");
  const int port = sim.ListenTcp();
  const std::string image("\x1bG\x0d\x7f\x0d\x0d\x00\xff\x0d\x0a", 10);
  MakeFile("device/Labels/raw.txt", "{A|}\rKEPT\n{B|}\r\n" + image + "{C|}\r\n{XS|}\r");
  QdPrtPrinter* printer = OpenWlan(2, port);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\raw.txt", kFields, u"&"), 1) << std::hex << QDError_GetError();
  ASSERT_TRUE(sim.WaitForJobs(1));
  // The image's own CR LF ends its line like any other.
  EXPECT_EQ(sim.Jobs()[0].bytes, "{A|}\rKEPT\n{B|}" + image.substr(0, 8) + "{C|}{XS|}");
}

TEST_F(PrintTest, PowerOffIsSuspendedAroundEachPrint) {
  printer_sim::Printer sim(2, "{XS|}");
  const int port = sim.ListenTcp();
  MakeFile("device/Labels/a.txt", "{XS|}\r\n");
  QdPrtPrinter* printer = OpenWlan(2, port);
  ASSERT_NE(printer, nullptr);
  kiv::termsys::ClearJournal();
  EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\a.txt", nullptr, nullptr), 1);
  EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\missing.txt", nullptr, nullptr), 0);
  EXPECT_EQ(QDError_GetError(), 0x80840010u);
  using E = kiv::termsys::JournalEntry;
  const std::vector<E> once{{"SysDisablePowerOff", {}}, {"SysDisableAPO", {}}, {"SysEnableAPO", {}},
                            {"SysEnablePowerOff", {}}};
  std::vector<E> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(kiv::termsys::Journal(), twice);
}

TEST_F(PrintTest, Family1InBothModes) {
  for (const int mode : {0, 1}) {
    printer_sim::Printer sim(1, "\x1bZ");
    const int port = sim.ListenTcp();
    MakeFile("device/Labels/f1.txt", "\x1b" "A&QTY&\x1bZ\r\n");
    QdPrtPrinter* printer = OpenWlan(1, port);
    ASSERT_NE(printer, nullptr);
    ASSERT_EQ(QDPrt_SetMode(printer, mode), 1);
    EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\f1.txt", kFields, u"&"), 1) << QDError_GetError();
    ASSERT_TRUE(sim.WaitForJobs(1));
    EXPECT_EQ(sim.Jobs()[0].bytes, "\x1b" "A12\x1bZ");
    EXPECT_EQ(sim.Mode(), mode == 0 ? 0 : 4);
    QDPrt_Close(printer);
    open_ = nullptr;
  }
}

}  // namespace

namespace {

TEST_F(PrintTest, ADropMidJobFailsThePrintAndTheNextOneConnectsAgain) {
  printer_sim::Printer sim(2, "{XS|}");
  const int port = sim.ListenTcp();
  sim.Edit([](printer_sim::Script& s) { s.dropAfterJobBytes = 3; });
  MakeFile("device/Labels/a.txt", "{C|}\r\n{XS|}\r\n");
  QdPrtPrinter* printer = OpenWlan(2, port);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\a.txt", nullptr, nullptr), 0);
  const win::DWORD error = QDError_GetError();
  EXPECT_TRUE(error == 0x8084000Eu || error == 0x8084000Bu || error == 0x8084000Au) << std::hex << error;
  EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\a.txt", nullptr, nullptr), 1);
  ASSERT_TRUE(sim.WaitForJobs(2));
  EXPECT_TRUE(sim.Jobs()[0].cancelled);
  EXPECT_EQ(sim.Jobs()[1].bytes, "{C|}{XS|}");
  EXPECT_EQ(sim.Connections(), 2);
}

struct PairCase {
  const char* name;
  const char* start;  // local time at the start
  std::vector<std::string> statuses;
  win::DWORD error;
  std::size_t jobs;
};

TEST_F(PrintTest, AlternatePrintWaitsForTheLabelToBeTaken) {
  std::vector<std::string> neverTaken{"A", "A"};
  neverTaken.insert(neverTaken.end(), 3000, "M");
  std::vector<std::string> takenLater{"A", "A", "M", "M", "A", "A", "M", "A"};
  const PairCase cases[] = {
      {"taken after two polls", "2024-05-01T12:00:00", takenLater, 0, 4},
      {"never taken, across midnight", "2024-05-01T23:59:55", neverTaken, 0x80842F02, 1},
  };
  for (const PairCase& c : cases) {
    ASSERT_TRUE(kiv::clock::SetLocalStart(c.start));
    printer_sim::Printer sim(2, "{XS|}");
    const int port = sim.ListenTcp();
    sim.Edit([&](printer_sim::Script& s) { s.statuses.assign(c.statuses.begin(), c.statuses.end()); });
    MakeFile("device/Labels/one.txt", "{1|}{XS|}\r\n");
    MakeFile("device/Labels/two.txt", "{2|}{XS|}\r\n");
    QdPrtPrinter* printer = OpenWlan(2, port);
    ASSERT_NE(printer, nullptr);
    QDError_SetError(0);
    EXPECT_EQ(QDPrt_Print2(printer, u"\\Labels\\one.txt", u"\\Labels\\two.txt", 2, nullptr, nullptr),
              c.error == 0 ? 1 : 0)
        << c.name;
    EXPECT_EQ(QDError_GetError(), c.error) << c.name;
    ASSERT_TRUE(sim.WaitForJobs(c.jobs)) << c.name;
    EXPECT_EQ(sim.Jobs().size(), c.jobs) << c.name;
    EXPECT_EQ(sim.Jobs()[0].bytes, "{1|}{XS|}") << c.name;
    QDPrt_Close(printer);
    open_ = nullptr;
  }
}

TEST_F(PrintTest, AlternatePrintOnFamily1PrintsTheFirstFileOnce) {
  printer_sim::Printer sim(1, "\x1bZ");
  const int port = sim.ListenTcp();
  MakeFile("device/Labels/one.txt", "\x1b" "A1\x1bZ\r\n");
  QdPrtPrinter* printer = OpenWlan(1, port);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(QDPrt_Print2(printer, u"\\Labels\\one.txt", u"\\Labels\\two.txt", 5, nullptr, nullptr), 1);
  ASSERT_TRUE(sim.WaitForJobs(1));
  EXPECT_EQ(sim.Jobs().size(), 1u);
}

}  // namespace

namespace {

TEST_F(PrintTest, Family1PrinterThatNeverTakesTheModeFails) {
  printer_sim::Printer sim(1, "\x1bZ");
  const int port = sim.ListenTcp();
  sim.Edit([](printer_sim::Script& s) { s.keepMode = true; });
  MakeFile("device/Labels/f1.txt", "\x1b" "A1\x1bZ\r\n");
  QdPrtPrinter* printer = OpenWlan(1, port);
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(QDPrt_SetMode(printer, 1), 1);
  EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\f1.txt", nullptr, nullptr), 0);
  EXPECT_EQ(QDError_GetError(), 0x80841F02u);
  EXPECT_TRUE(sim.Jobs().empty());
}

}  // namespace

namespace {

// The printer stops reading in the middle of a large logo: the transport's would-block attempts
// run out and the print fails as a failed send, instead of waiting for ever.
TEST_F(PrintTest, APrinterThatStopsReadingFailsTheSend) {
  printer_sim::Printer sim(2, "{XS|}");
  const int port = sim.ListenTcp();
  sim.Edit([](printer_sim::Script& s) { s.stopReadingAfterBytes = 1000; });
  MakeFile("device/Labels/big.txt", "{C|}&:f:BIG&{XS|}\r\n");
  MakeFile("device/Labels/BIG.BIN", std::string(32 << 20, 'b'));
  const QdPrtField fields[] = {{u"BIG", u"BIG.BIN"}, {nullptr, nullptr}};
  QdPrtPrinter* printer = OpenWlan(2, port);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\big.txt", fields, u"&"), 0);
  EXPECT_EQ(QDError_GetError(), 0x8084000Bu);
}

}  // namespace

namespace {

// A printer that drops every connection: the print ends after OPEN_RETRY_CNT reconnection
// rounds instead of reconnecting for ever.
TEST_F(PrintTest, ReconnectionRoundsAreBoundedPerPrint) {
  printer_sim::Printer sim(2, "{XS|}");
  const int port = sim.ListenTcp();
  sim.Edit([](printer_sim::Script& s) { s.dropConnections = 100; });
  MakeFile("device/Labels/a.txt", "{XS|}\r\n");
  QdPrtPrinter* printer = OpenWlan(2, port);
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(QDPrt_SetProperty(printer, u"OPEN_RETRY_CNT", u"2"), 1);
  EXPECT_EQ(QDPrt_Print(printer, u"\\Labels\\a.txt", nullptr, nullptr), 0);
  EXPECT_EQ(QDError_GetError(), 0x8084000Eu);
  EXPECT_EQ(sim.Connections(), 3) << "the first connection and two reconnections";
  ASSERT_EQ(QDPrt_SetProperty(printer, u"OPEN_RETRY_CNT", u"5"), 1);
}

}  // namespace
