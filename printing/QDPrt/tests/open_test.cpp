#include "printer.h"
#include "qdprt_fixture.h"

namespace {

struct OpenCase {
  const char* name;
  int port, family;
  bool withParams;
  win::DWORD error;  // 0: opens
};

TEST_F(QdprtTest, OpenRefusalsLeaveTheLibraryClosed) {
  const OpenCase cases[] = {
      {"port 4", 4, 1, true, 0x80840002},        {"family 3 after the settings", 3, 3, true, 0x80840002},
      {"IrDA family 1", 1, 1, false, 0},         {"WLAN family 2", 3, 2, true, 0},
  };
  for (const OpenCase& c : cases) {
    QDError_SetError(0);
    const QdPrtWlanParams params = Wlan(9100);
    QdPrtPrinter* printer = QDPrt_Open(c.port, c.family, c.withParams ? &params : nullptr);
    EXPECT_EQ(printer != nullptr, c.error == 0) << c.name;
    EXPECT_EQ(QDError_GetError(), c.error) << c.name;
    if (printer != nullptr) {
      EXPECT_EQ(QDPrt_Close(printer), 1);
    }
    // Closed again: the transport can be initialised by the next open.
    EXPECT_EQ(PRNInit(1, 1), 0) << c.name;
    PRNDeinit(0);
  }
}

TEST_F(QdprtTest, SettingsTheTransportRefusesFailTheOpen) {
  QdPrtWlanParams bad = Wlan(9100);
  std::u16string_view(u"192.168.1.256").copy(bad.address, 13);
  EXPECT_EQ(QDPrt_Open(3, 2, &bad), nullptr);
  EXPECT_EQ(QDError_GetError(), 0x80840004u);

  QdPrtBtParams bt{};
  bt.inquiryTimeout = 10;
  bt.receiveTimeout = 10;
  // 18 characters with no terminator inside the field: longer than an address can be.
  std::u16string_view(u"00:80:C8:12:34:56:").copy(bt.address, 18);
  EXPECT_EQ(QDPrt_Open(2, 2, &bt), nullptr);
  EXPECT_EQ(QDError_GetError(), 0x80840002u);
  std::u16string_view(u"00:80:C8:12:34:56\0", 18).copy(bt.address, 18);
  std::u16string_view(u"12345678901234567").copy(bt.passKey, 17);
  EXPECT_EQ(QDPrt_Open(2, 2, &bt), nullptr);
  EXPECT_EQ(QDError_GetError(), 0x80840002u);
}

struct SecondOpenCase {
  const char* name;
  int port, family;
};

TEST_F(QdprtTest, ASecondOpenFailsAndTheFirstPrinterKeepsPrinting) {
  const SecondOpenCase cases[] = {
      {"a valid second open", 3, 1},
      {"an invalid second open (port 4)", 4, 1},
      {"an invalid second open (family 3)", 3, 3},
  };
  for (const SecondOpenCase& c : cases) {
    printer_sim::Printer sim(2, "{XS|}");
    const int port = sim.ListenTcp();
    MakeFile("device/Labels/a.txt", "{C|}\r\n{XS|}\r\n");
    QdPrtPrinter* first = OpenWlan(2, port);
    ASSERT_NE(first, nullptr) << c.name;
    const QdPrtWlanParams other = Wlan(port + 1);
    QDError_SetError(0);
    EXPECT_EQ(QDPrt_Open(c.port, c.family, &other), nullptr) << c.name;
    EXPECT_EQ(QDError_GetError(), 0x80840003u) << c.name;
    PrnWlanSettings settings{};
    PRNGetWLAN(&settings);
    EXPECT_EQ(settings.port, port) << c.name << ": the first printer's settings stay";
    EXPECT_EQ(QDPrt_Print(first, u"\\Labels\\a.txt", nullptr, nullptr), 1) << c.name << std::hex << QDError_GetError();
    ASSERT_TRUE(sim.WaitForJobs(1)) << c.name;
    EXPECT_EQ(sim.Jobs()[0].bytes, "{C|}{XS|}") << c.name;
    EXPECT_EQ(QDPrt_Close(first), 1);
    open_ = nullptr;
  }
}

struct PropertyCase {
  const char16_t* key;
  const char16_t* value;
  bool accepted;
};

TEST_F(QdprtTest, PropertiesAndModes) {
  QdPrtPrinter* printer = OpenWlan(1, 9100);
  ASSERT_NE(printer, nullptr);
  const PropertyCase cases[] = {
      {u"PEELWAIT_TIMEOUT", u"65535", true}, {u"PEELWAIT_TIMEOUT", u"65536", false},
      {u"peelwait_timeout", u"5", false},    {u"PEELWAIT_TIMEOUT", u"-1", false},
      {u"FORMAT_SEP", u"|", true},           {u"FORMAT_SEP", u"||", false},
      {u"FORMAT_SEP", u"", false},           {u"OPEN_RETRY_CNT", u"2", true},
      {u"ACK_SLEEP", u"0", true},            {u"ACK_SLEEP", u"x", false},
      {u"NO_SUCH_KEY", u"1", false},         {nullptr, u"1", false},
      {u"ACK_SLEEP", nullptr, false},
  };
  for (const PropertyCase& c : cases) {
    QDError_SetError(0);
    EXPECT_EQ(QDPrt_SetProperty(printer, c.key, c.value), c.accepted ? 1 : 0);
    EXPECT_EQ(QDError_GetError(), c.accepted ? 0u : 0x80840002u);
  }
  EXPECT_EQ(printer->peelWaitTimeout, 65535);
  EXPECT_EQ(QDPrt_SetMode(printer, 2), 0);
  EXPECT_EQ(QDError_GetError(), 0x80840002u);
  EXPECT_EQ(QDPrt_SetMode(printer, 1), 1);
  EXPECT_EQ(printer->mode, 4);
  EXPECT_EQ(QDPrt_SetProperty(nullptr, u"ACK_SLEEP", u"1"), 0);
  EXPECT_EQ(QDError_GetError(), 0x80840001u);
  EXPECT_EQ(QDPrt_SetProperty(printer, u"FORMAT_SEP", u":"), 1);
  EXPECT_EQ(QDPrt_SetProperty(printer, u"OPEN_RETRY_CNT", u"5"), 1);
  EXPECT_EQ(QDPrt_SetProperty(printer, u"ACK_SLEEP", u"100"), 1);
}

}  // namespace
