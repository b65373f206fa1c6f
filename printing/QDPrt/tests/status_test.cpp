/*
 * Checks how printer answers turn into status texts, status codes and modes for both printer
 * families. In the connected tests printer_sim listens on a TCP port, its script decides what it
 * answers, and the fixture opens a WLAN printer on that port. qdprt::Connect has to succeed before
 * a status or mode is asked for. The code table is checked without a printer, by calling the
 * classification functions directly.
 */
#include <string>

#include "link.h"
#include "qdprt_fixture.h"
#include "status.h"

namespace {

struct StatusCase {
  const char* name;
  int family;
  std::string scripted;
  std::u16string text;
};

TEST_F(QdprtTest, StatusTextsOfBothFamilies) {
  const StatusCase cases[] = {
      {"family 2 ready", 2, "A", u"IDA000000"},
      {"family 2 paper out", 2, "P", u"IDP000000"},
      {"family 1 busy", 1, "40", u"4000000"},
  };
  for (const StatusCase& c : cases) {
    printer_sim::Printer sim(c.family, "\x1bZ");
    const int port = sim.ListenTcp();
    sim.Edit([&](printer_sim::Script& s) { s.statuses = {c.scripted}; });
    QdPrtPrinter* printer = OpenWlan(c.family, port);
    ASSERT_NE(printer, nullptr);
    // The filler makes a call that returns 0 but writes nothing fail the text comparison below.
    char16_t text[10] = u"stale";
    EXPECT_EQ(QDPrt_GetStatusString(printer, text, nullptr), 0x80840009u) << "not connected: " << c.name;
    ASSERT_EQ(qdprt::Connect(*printer), 0u);
    EXPECT_EQ(QDPrt_GetStatusString(printer, text, nullptr), 0u) << c.name;
    EXPECT_EQ(std::u16string(text), c.text) << c.name;
    QDPrt_Close(printer);
    // The printer is already closed; a pointer left here would be closed a second time in
    // TearDown.
    open_ = nullptr;
  }
  char16_t text[10];
  QDError_SetError(0);
  EXPECT_EQ(QDPrt_GetStatusString(nullptr, text, nullptr), 0x80840001u);
  EXPECT_EQ(QDError_GetError(), 0u) << "returned, not recorded";
}

TEST_F(QdprtTest, StatusCodesOfBothFamilies) {
  EXPECT_EQ(qdprt::Family2Code('A'), 0x80842041u);
  // A known status character is added to 0x80842000: 'k' is 0x6B, which gives 0x8084206B, while
  // 'Z' falls back to the unknown code.
  EXPECT_EQ(qdprt::Family2Code('k'), 0x8084206Bu);
  EXPECT_EQ(qdprt::Family2Code('Z'), 0x80842F00u);
  EXPECT_EQ(qdprt::Family1Code("\x01S40000000000"), 0x80841040u);
  EXPECT_EQ(qdprt::Family1Code("\x01S99000000000"), 0x80841F00u);
  // The answer starting with 0x02 carries one status byte instead of two digits, and that byte is
  // mapped, not copied: 0x10 gives the same code as "40" above.
  EXPECT_EQ(qdprt::Family1Code(std::string("\x02S0\x10\x03")), 0x80841040u);
  EXPECT_EQ(qdprt::Family1Code(std::string("\x02S0\x0b\x03")), 0x80841002u);
  EXPECT_EQ(qdprt::Family1Code(std::string("\x02S0\x0f\x03")), 0x80841F00u);
  // The explicit length keeps the zero byte at index 3; without it the string would end after
  // three bytes.
  EXPECT_EQ(qdprt::Family1Code(std::string("\x02S0\x00\x03", 5)), 0x80841F01u);
}

TEST_F(QdprtTest, AChattyPrinterIsCutOffAfterFourKilobytes) {
  printer_sim::Printer sim(2, "{XS|}");
  const int port = sim.ListenTcp();
  sim.Edit([](printer_sim::Script& s) { s.noiseBeforeFrame = std::string(5000, 'z'); });
  QdPrtPrinter* printer = OpenWlan(2, port);
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(qdprt::Connect(*printer), 0u);
  EXPECT_EQ(qdprt::RequestStatus2().code, 0x8084000Fu);
  // The limit is inclusive: 5000 bytes of noise fail above, exactly 4096 still let the frame
  // through.
  sim.Edit([](printer_sim::Script& s) { s.noiseBeforeFrame = std::string(4096, 'z'); });
  QDPrt_Close(printer);
  printer = OpenWlan(2, port);
  ASSERT_EQ(qdprt::Connect(*printer), 0u);
  const qdprt::Status status = qdprt::RequestStatus2();
  EXPECT_EQ(status.code, 0u) << "4096 bytes before the frame are still skipped";
  EXPECT_EQ(status.status, 0x80842041u);
}

TEST_F(QdprtTest, ModeQueryAndCommand) {
  printer_sim::Printer sim(1, "\x1bZ");
  const int port = sim.ListenTcp();
  QdPrtPrinter* printer = OpenWlan(1, port);
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(qdprt::Connect(*printer), 0u);
  EXPECT_EQ(qdprt::QueryMode(), 0);
  ASSERT_EQ(qdprt::Send(qdprt::ModeCommand(4, true)), 0u);
  EXPECT_EQ(qdprt::QueryMode(), 4);
  ASSERT_EQ(qdprt::Send(qdprt::ModeCommand(2, false)), 0u);
  EXPECT_EQ(qdprt::QueryMode(), 2);
  // The length of 6 makes the trailing zero byte part of the expected command.
  EXPECT_EQ(qdprt::ModeCommand(4, false), std::string("\x1bM;B\n\0", 6));
}

}  // namespace
