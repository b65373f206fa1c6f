// The runtime's print output: the OUTPUT section the generator writes for a design's print
// output (MODE=USERFUNC through KivPrt.dll), read by the runtime's output manager, which loads the
// installed plug-in and prints each committed entry at the printer simulator over WLAN; a
// printer that does not answer fails the entry with the plug-in's own text for the code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fake_screen.h"
#include "kivapp/kiv_output.h"
#include "output_support.h"
#include "platform/clock/clock.h"
#include "platform/codepage/format.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "printer_sim.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

class PrintOutput : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    kiv::clock::UseScaled(100);
    // Installed as on a terminal: the plug-in and the printer libraries it loads, side by side.
    for (const char* module : {"KivPrt.dll", "QDPrt.dll", "QDCmn.dll", "prnlib.dll", "RadioBase.dll", "rt_api.dll"})
      std::filesystem::copy_file(kiv::process::ProgramFolder() / module, HostPath("BIN") / module);
    // As the generator writes a print output of the Orders screen (its own tests hold this text;
    // the entries are printed as they are committed, not sent to the data server).
    WriteUtf16("INI/app.ini",
               u"[OUTPUT]\r\n01=OUTPUT_01\r\n\r\n[OUTPUT_01]\r\nREALTIME=0\r\nMODE=USERFUNC\r\nFILENAME=KivPrt.dll\r\n"
               u"FIELDDEF=Orders\r\nSETFIELD=CODE,QTY,ITEMNAME\r\nWHERE=\r\nDSTFILE=\r\nIP=192.0.2.7\r\nPORT=5000\r\n"
               u"CMD=USERFUNC\r\nARG1=KivPrt.dll\r\nARG2=LABEL1.itf\r\nARG3=CODE,QTY,ITEMNAME\r\nARG4=\r\n"
               u"DATA=$2001,$2002,$3001\r\n");
    WriteBytes("INI/Orders.ini", "[prt]\r\n01=F_QTY\r\n[F_QTY]\r\n_name=QTY\r\nformat=COMMA\r\nlenb=6\r\nalign=R\r\n");
    WriteBytes("PRT/LABEL1.itf", "/* Orders\r\n{PC00;&CODE& &QTY& &ITEMNAME&|}\r\n^B102100&CODE&\r\n{XS|}\r\n");
    WriteUtf16("INI/_KivPrt.ini", u"[MESSAGE]\r\nTitle=Printing\r\nOutput=Sending the label\r\n"
                                  u"0x8084000d=The printer does not answer\r\n");
  }
  void TearDown() override {
    outputs_.reset();
    TerminalTest::TearDown();
  }
  void UsePrinter(int port) {
    WriteBytes("SYSINI/_System.ini",
               "[PRINTER]\r\nPORT=3\r\nPRINTER=2\r\n[WLAN]\r\nADDR=127.0.0.1\r\nRECVTIMEOUT=1\r\nPORT=" +
                   std::to_string(port) + "\r\n");
  }
  void Enter(const char16_t* code, const char16_t* qty, const char16_t* name) {
    screen_.Set(2001, code);
    screen_.Set(2002, qty);
    screen_.Set(3001, name);
  }

  testing::FakeScreen screen_;
  std::unique_ptr<CKivOutputMan> outputs_;
};

TEST_F(PrintOutput, CommittedEntriesPrintAndASilentPrinterShowsThePluginsText) {
  printer_sim::Printer printer(2, "\x02XS|\x03");
  UsePrinter(printer.ListenTcp());
  outputs_ = testing::ReadOutputs(u"\\KIV\\INI\\app.ini", &screen_);
  std::u16string message;
  ASSERT_EQ(outputs_->Open(message), 0u) << kiv::text::Utf16ToUtf8(message);
  Enter(u"A100", u"1200", u"Bolt");
  ASSERT_EQ(outputs_->Output(message), 1) << kiv::text::Utf16ToUtf8(message);
  Enter(u"B7", u"3", u"Nut");
  ASSERT_EQ(outputs_->Output(message), 1) << kiv::text::Utf16ToUtf8(message);
  ASSERT_TRUE(printer.WaitForJobs(2));
  EXPECT_EQ(printer.Jobs()[0].bytes, "\x02PC00;A100  1,200 Bolt|\x03\x1b" "B102100*A100*\x02XS|\x03");
  EXPECT_EQ(printer.Jobs()[1].bytes, "\x02PC00;B7      3 Nut|\x03\x1b" "B102100*B7*\x02XS|\x03");
  EXPECT_EQ(screen_.Progress().front(), u"Printing|Sending the label");

  printer.Edit([](printer_sim::Script& s) { s.silentRequests = 1000; });
  Enter(u"C1", u"1", u"Washer");
  EXPECT_EQ(outputs_->Output(message), 0);
  EXPECT_EQ(message, u"The printer does not answer");
  EXPECT_EQ(outputs_->Close(), 0u);
}

}  // namespace
}  // namespace kiv::app
