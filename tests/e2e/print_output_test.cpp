// The runtime's print output end to end: a design whose application prints its entries (the
// print token naming a label template, print field definitions on a field) goes through the
// generator on a PC machine; the generated INI set is read by the runtime's output manager on the
// terminal, which loads the installed plug-in and prints each committed entry at the printer
// simulator over WLAN; a printer that does not answer fails the entry with the plug-in's own text
// for the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fake_screen.h"
#include "generated_app.h"
#include "kivapp/kiv_output.h"
#include "output_support.h"
#include "platform/clock/clock.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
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
    WriteBytes("PRT/LABEL1.itf", "/* Orders\r\n{PC00;&Code& &Qty& &Item&|}\r\n^B102100&Code&\r\n{XS|}\r\n");
    // The plug-in's texts (INI\_KivPrt.ini) come with the generated set, from the example system.
  }
  void TearDown() override {
    outputs_.reset();
    TerminalTest::TearDown();
  }

  // The Orders design (its output mode as given) through the generator; the generated
  // application INI's text.
  std::string Generate(std::u16string_view outputMode) {
    const std::u16string design =
        u"[DIR]\r\nAPPINI=Store\r\nUSERDATA=C:\\Data\r\nSYSTEM=C:\\Kiv\r\n[FILE]\r\nDBBOOK=C:\\Data\\Store.xlsx\r\n"
        u"[MODE]\r\nOUTPUT=" + std::u16string(outputMode) + u"\r\n[SHEET1]\r\nSHEETNAME=Orders\r\nFLDCNT=3\r\n"
        u"A=Code,ABC-1,,prt=LABEL1.itf,check_empty=no\r\n"
        u"B=Qty,999999,,prt.format=COMMA,prt.lenb=6,prt.align=R,check_empty=no\r\n"
        u"C=Item,ABCDEFGH,,check_empty=no\r\n"
        u"COLMAXLEN=10,6,10\r\nCOLMAXLENA=10,6,10\r\n";
    const std::filesystem::path pc = root_ / "e2e-print" / "pc";
    std::filesystem::remove_all(pc);
    const std::filesystem::path staged = testing::GenerateAndInstall(pc, "Store", design, HostPath("INI"));
    if (staged.empty()) return {};
    std::ifstream in(staged / "Orders.ini", std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    return bytes.size() < 2 ? std::string() : kiv::text::Utf16ToUtf8(kiv::utf16le::FromBytes(bytes.substr(2)));
  }
  // The receive time-out in seconds of the scaled clock: one is 10 ms of host time, which a
  // printer that answers can miss on a busy machine; only a test of a silent printer uses it.
  void UsePrinter(int port, int receiveTimeout) {
    WriteBytes("SYSINI/_System.ini", "[PRINTER]\r\nPORT=3\r\nPRINTER=2\r\n[WLAN]\r\nADDR=127.0.0.1\r\nRECVTIMEOUT=" +
                                         std::to_string(receiveTimeout) + "\r\nPORT=" + std::to_string(port) + "\r\n");
  }
  void Open() {
    outputs_ = testing::ReadOutputs(u"\\KIV\\INI\\Orders.ini", &screen_);
    std::u16string message;
    ASSERT_EQ(outputs_->Open(message), 0u) << kiv::text::Utf16ToUtf8(message);
  }
  void Enter(const char16_t* code, const char16_t* qty, const char16_t* item) {
    screen_.Set(2001, code);
    screen_.Set(2002, qty);
    screen_.Set(2003, item);
  }

  testing::FakeScreen screen_;
  std::unique_ptr<CKivOutputMan> outputs_;
};

// Whatever the design's output mode, the print output takes every committed entry to the
// plug-in: a real-time output mode makes the generator mark the output real-time, and no data
// server runs a user function, so such entries would never print.
TEST_F(PrintOutput, CommittedEntriesOfTheGeneratedApplicationPrint) {
  struct Case {
    const char16_t* outputMode;
    const char* realtime;
  };
  for (const Case& c : {Case{u"", "REALTIME=0"}, Case{u"REALTIME", "REALTIME=1"}}) {
    SCOPED_TRACE(kiv::text::Utf16ToUtf8(c.outputMode));
    const std::string ini = Generate(c.outputMode);
    ASSERT_FALSE(ini.empty());
    // The example system adds its extra field (Stamp, the entry date) to every application.
    for (const char* line : {c.realtime, "MODE=USERFUNC", "FILENAME=KivPrt.dll", "FIELDDEF=Orders",
                             "SETFIELD=Code,Qty,Item,Stamp", "CMD=USERFUNC", "ARG2=LABEL1.itf",
                             "DATA=$2001,$2002,$2003,$DATE"})
      EXPECT_NE(ini.find(std::string(line) + "\r\n"), std::string::npos) << line << " in\n" << ini;

    printer_sim::Printer printer(2, "\x02XS|\x03");
    UsePrinter(printer.ListenTcp(), 30);
    Open();
    std::u16string message;
    Enter(u"A100", u"1200", u"Bolt");
    ASSERT_EQ(outputs_->Output(message), 1) << kiv::text::Utf16ToUtf8(message);
    Enter(u"B7", u"3", u"Nut");
    ASSERT_EQ(outputs_->Output(message), 1) << kiv::text::Utf16ToUtf8(message);
    ASSERT_TRUE(printer.WaitForJobs(2));
    // The generated print definition of Qty: thousands separators, six bytes, right-aligned.
    EXPECT_EQ(printer.Jobs()[0].bytes, "\x02PC00;A100  1,200 Bolt|\x03\x1b" "B102100*A100*\x02XS|\x03");
    EXPECT_EQ(printer.Jobs()[1].bytes, "\x02PC00;B7      3 Nut|\x03\x1b" "B102100*B7*\x02XS|\x03");
    const auto& progress = screen_.Progress();
    EXPECT_NE(std::find(progress.begin(), progress.end(), u"Printing|Printing the label"), progress.end());
    EXPECT_EQ(outputs_->Close(), 0u);
    outputs_.reset();
  }
}

TEST_F(PrintOutput, ASilentPrinterFailsTheEntryWithThePluginsText) {
  ASSERT_FALSE(Generate(u"").empty());
  printer_sim::Printer printer(2, "\x02XS|\x03");
  printer.Edit([](printer_sim::Script& s) { s.silentRequests = 1000; });
  UsePrinter(printer.ListenTcp(), 1);
  Open();
  std::u16string message;
  Enter(u"C1", u"1", u"Washer");
  EXPECT_EQ(outputs_->Output(message), 0);
  EXPECT_EQ(message, u"Receiving from the printer failed.");
  EXPECT_TRUE(printer.Jobs().empty());
  EXPECT_EQ(outputs_->Close(), 0u);
}

}  // namespace
}  // namespace kiv::app
