// Whole labels: records through the plug-in's events to the printer simulator, compared byte
// for byte with golden files (renew with KIV_WRITE_GOLDEN=<folder> and review the difference).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "job_picture.h"
#include "kivprt_fixture.h"
#include "platform/devices/irda.h"
#include "pty_line.h"

namespace {

// The second family's label: CP932 text, length markers, a guarded and an unguarded Code 39,
// the logo's size and content from the file the LOGO field names.
constexpr char kTemplate2[] =
    "/* Orders label: item, quantity, price, date and time, code, logo\r\n"
    "{C|}\r\n"
    "{PC000;0010,0020,1,1,A,00,B=品名 &NAME&|}\r\n"
    "{PC001;0010,0060,1,1,A,00,B=数量&QTY& 単価&PRICE&|}\r\n"
    "{PC002;0010,0100,1,1,A,00,B=&DAY& &TIME&|}\r\n"
    "{RC003;#NAME#&NAME&|}\r\n"
    "^B102100&CODE&\r\n"
    "^BD103050&STAR&\r\n"
    "{SG;0010,0200,#LOGO#,&:s:LOGO&|}\r\n"
    "{SG;&:f:LOGO&|}\r\n"
    " /={XS;I,0001,0002C3000|}\r\n";

// The first family's label.
constexpr char kTemplate1[] =
    "/* Orders label for the first family\r\n"
    "^A\r\n"
    "^L0202^H0010^V0020^$A,20,20,0品名&NAME&\r\n"
    "^H0010^V0060^B102100&CODE&\r\n"
    "^Q1^Z\r\n";

constexpr char kFieldDefs[] =
    "[prt]\r\n01=F_NAME\r\n02=F_QTY\r\n03=F_PRICE\r\n04=F_DAY\r\n05=F_TIME\r\n06=F_CODE\r\n"
    "[F_NAME]\r\n_name=NAME\r\nlenb=12\r\nalign=L\r\n"
    "[F_QTY]\r\n_name=QTY\r\nformat=COMMA\r\nlenb=6\r\nalign=R\r\n"
    "[F_PRICE]\r\n_name=PRICE\r\nformat=COMMA,2\r\nstart_text=@\r\nend_text=円\r\n"
    "[F_DAY]\r\n_name=DAY\r\nformat=DATE,%Y/%M/%D\r\n"
    "[F_TIME]\r\n_name=TIME\r\nformat=TIME\r\n"
    "[F_CODE]\r\n_name=CODE\r\naddlen=1\r\n";

// The job's picture: its bar codes, as zbarimg reads them, are the data of its Code 39 commands.
void ExpectBarsReadBack(const std::string& job, const std::filesystem::path& png,
                        const std::vector<std::string>& codes) {
  ASSERT_TRUE(printer_sim::RenderJob(job, png));
  const auto read = printer_sim::ReadBackWithZbarimg(png);
  ASSERT_TRUE(read.has_value()) << png;
  std::vector<std::string> sorted = *read, expected = codes;
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
}

class LabelTest : public KivprtTest {
 protected:
  void SetUp() override {
    KivprtTest::SetUp();
    kiv::clock::UseScaled(100);
    WriteAnsi("INI/Orders.ini", kFieldDefs);
    MakeFile("device/KIV/PRT/LOGO.BMP", std::string("BM\x00\x01\x02\x03\r\n\xff", 10));
  }
  // One record through the runtime's order of events.
  int PrintRecord(const std::string& templateName, const std::string& values) {
    EXPECT_EQ(Event(u"SetFieldDef", "Orders"), 0);
    EXPECT_EQ(Event(u"Open", templateName), 0);
    EXPECT_EQ(Event(u"SetField", "NAME,QTY,PRICE,DAY,TIME,CODE,STAR,LOGO"), 0);
    return Event(u"Output", values);
  }
  static constexpr char kRecord[] = "ボールペン\t1234\t98.5\t20240131\t0930\tA1234\t*X1*\tLOGO.BMP";
};

TEST_F(LabelTest, Family2OverWlan) {
  printer_sim::Printer sim(2, "\x02XS;I,0001,0002C3000|\x03");
  UseWlanPrinter(sim.ListenTcp());
  // The code's width (5) picks the template variant.
  WriteAnsi("PRT/LABEL_5.itf", kTemplate2);
  EXPECT_EQ(PrintRecord("LABEL.itf", kRecord), 0);
  ASSERT_TRUE(sim.WaitForJobs(1));
  ExpectGolden("family2.bin", sim.Jobs()[0].bytes);
  EXPECT_EQ(printer_sim::Code39Commands(sim.Jobs()[0].bytes), (std::vector<std::string>{"*A1234*", "*X1*"}));
  ExpectBarsReadBack(sim.Jobs()[0].bytes, root_ / "family2.png", {"A1234", "X1"});
  EXPECT_EQ(Content("device/KIV/PRT/LABEL_5.tmp").substr(0, 5), "\x02" "C|\x03\r") << "the print data stays";
  EXPECT_EQ(Event(u"Close", ""), 0);
}

TEST_F(LabelTest, Family2OverBluetooth) {
  printer_sim::PtyLine line;
  ASSERT_TRUE(line.ok());
  MakeFile("rt_api/world.ini", printer_sim::WorldWithPrinter("00:80:C8:12:34:56", "Key-7391", line));
  printer_sim::Printer sim(2, "\x02XS;I,0001,0002C3000|\x03");
  sim.Serve(line.TakeFarEnd());
  WriteAnsi("SYSINI/_System.ini", "[PRINTER]\r\nPORT=2\r\nPRINTER=2\r\n[BT]\r\nADDR=0080c8123456\r\n"
                                  "INQUIRYTIMEOUT=60\r\nRECVTIMEOUT=30\r\nENABLEPASSKEY=1\r\nPASSKEY=Key-7391\r\n"
                                  "AUTHENTICATION=1\r\n");
  WriteAnsi("PRT/LABEL_5.itf", kTemplate2);
  EXPECT_EQ(PrintRecord("LABEL.itf", kRecord), 0);
  ASSERT_TRUE(sim.WaitForJobs(1));
  ExpectGolden("family2.bin", sim.Jobs()[0].bytes);
  ExpectBarsReadBack(sim.Jobs()[0].bytes, root_ / "family2bt.png", {"A1234", "X1"});
  EXPECT_EQ(Event(u"Close", ""), 0);
  // The pass key stays in the settings file (and the printer's side of the radio world).
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
    if (!entry.is_regular_file() || entry.path().filename() == "world.ini" || entry.path().filename() == "_System.ini")
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.find("Key-7391"), std::string::npos) << entry.path();
    EXPECT_EQ(bytes.find(std::string("K\0e\0y\0-\0", 8)), std::string::npos) << entry.path();
  }
}

TEST_F(LabelTest, Family2OverIrda) {
  printer_sim::Printer sim(2, "\x02XS;I,0001,0002C3000|\x03");
  kiv::irda::DeviceInRange printer(3, "Printer");
  ASSERT_TRUE(printer.ok());
  std::thread accepting([&] {
    // One connection per print: the printer library closes an IrDA link after each.
    if (auto accepted = printer.Accept(kiv::clock::DeadlineAfter(60000))) sim.Serve(std::move(accepted->stream));
  });
  WriteAnsi("SYSINI/_System.ini", "[PRINTER]\r\nPORT=1\r\nPRINTER=2\r\n[IRDA]\r\nOPENTIMEOUT=10\r\nRECVTIMEOUT=10\r\n");
  WriteAnsi("PRT/LABEL_5.itf", kTemplate2);
  EXPECT_EQ(PrintRecord("LABEL.itf", kRecord), 0);
  accepting.join();
  ASSERT_TRUE(sim.WaitForJobs(1));
  ExpectGolden("family2.bin", sim.Jobs()[0].bytes);
  ExpectBarsReadBack(sim.Jobs()[0].bytes, root_ / "family2irda.png", {"A1234", "X1"});
  EXPECT_EQ(Event(u"Close", ""), 0);
}

TEST_F(LabelTest, Family1InBothModes) {
  for (const int mode : {0, 1}) {
    printer_sim::Printer sim(1, "\x1bZ");
    UseWlanPrinter(sim.ListenTcp(), 1);
    WriteAnsi("PRT/LABEL_5.itf", kTemplate1);
    ASSERT_EQ(Event(u"SetFieldDef", "Orders"), 0);
    ASSERT_EQ(Event(u"Open", "LABEL.itf"), 0);
    ASSERT_EQ(QDPrt_SetMode(plugin_->printer(), mode), 1);
    ASSERT_EQ(Event(u"SetField", "NAME,QTY,PRICE,DAY,TIME,CODE,STAR,LOGO"), 0);
    EXPECT_EQ(Event(u"Output", kRecord), 0) << mode;
    ASSERT_TRUE(sim.WaitForJobs(1));
    ExpectGolden("family1.bin", sim.Jobs()[0].bytes);
    ExpectBarsReadBack(sim.Jobs()[0].bytes, root_ / "family1.png", {"A1234"});
    EXPECT_EQ(sim.Mode(), mode == 0 ? 0 : 4);
    EXPECT_EQ(Event(u"Close", ""), 0);
  }
}

TEST_F(LabelTest, TheVariantIsForOneRecordOnly) {
  printer_sim::Printer sim(2, "\x02XS|\x03");
  UseWlanPrinter(sim.ListenTcp());
  WriteAnsi("PRT/LABEL_5.itf", "{V5|}\r\n{XS|}\r\n");
  WriteAnsi("PRT/LABEL.itf", "{V0 &CODE&|}\r\n{XS|}\r\n");
  EXPECT_EQ(PrintRecord("LABEL.itf", "\t\t\t\t\tA1234"), 0);
  EXPECT_EQ(Event(u"Output", "\t\t\t\t\t"), 0x80840010) << "an empty code has the width 0: LABEL_0.itf is missing";
  WriteAnsi("PRT/LABEL_0.itf", "{V0 empty|}\r\n{XS|}\r\n");
  EXPECT_EQ(Event(u"Output", "\t\t\t\t\t"), 0);
  ASSERT_TRUE(sim.WaitForJobs(2));
  const auto jobs = sim.Jobs();
  EXPECT_EQ(jobs[0].bytes, "\x02V5|\x03\x02XS|\x03");
  EXPECT_EQ(jobs[1].bytes, "\x02V0 empty|\x03\x02XS|\x03");
  EXPECT_EQ(kiv::text::Utf16ToUtf8(plugin_->templatePath()), "\\KIV\\BIN\\..\\PRT\\LABEL.itf");
}

TEST_F(LabelTest, AFailedExpansionPrintsNoStaleLabel) {
  printer_sim::Printer sim(2, "\x02XS|\x03");
  UseWlanPrinter(sim.ListenTcp());
  MakeFile("device/KIV/PRT/GONE.tmp", "\x02OLD LABEL|\x03\x02XS|\x03\r\n");
  EXPECT_EQ(PrintRecord("GONE.itf", "x"), 0x80840010);
  EXPECT_FALSE(std::filesystem::exists(root_ / "device/KIV/PRT/GONE.tmp")) << "the old print data is gone";
  EXPECT_EQ(QDError_GetError(), 0x80840010u);
  EXPECT_TRUE(sim.Jobs().empty());
}

TEST_F(LabelTest, PlainDataFilesAndCapitalExtensions) {
  printer_sim::Printer sim(2, "\x02XS|\x03");
  UseWlanPrinter(sim.ListenTcp());
  WriteAnsi("PRT/UPPER.ITF", "{U &NAME&|}\r\n{XS|}\r\n");
  WriteAnsi("PRT/plain.txt", "{P}&NAME&\r\n\x02XS|\x03\r\n");
  EXPECT_EQ(PrintRecord("UPPER.ITF", "a"), 0);
  EXPECT_EQ(Event(u"SetFileName", "\\KIV\\PRT\\plain.txt"), 0);
  EXPECT_EQ(Event(u"Output", "b"), 0);
  ASSERT_TRUE(sim.WaitForJobs(2));
  const auto jobs = sim.Jobs();
  EXPECT_EQ(jobs[0].bytes, "\x02U a           |\x03\x02XS|\x03") << "expanded, the name padded to 12";
  EXPECT_EQ(jobs[1].bytes, "{P}b           \x02XS|\x03") << "printed as it stands";
}

TEST_F(LabelTest, PrintDataLosesOnlyItsLineEnds) {
  printer_sim::Printer sim(2, "{XS|}");
  UseWlanPrinter(sim.ListenTcp());
  const std::string binary("\x00\x01\x0d\x7f\x80\x9f\xfe\xff", 8);
  MakeFile("device/KIV/PRT/raw.txt", "{C|}\r\n"          // CR LF: not sent
                                     "{LF|}\n"            // a bare LF is data
                                     "{CR|}\rkept\n"     // so is a CR inside a line
                                     + binary + "\n"
                                     "{XS|}\r");          // a CR that ends the file is its line end
  ASSERT_EQ(Event(u"Open", "raw.txt"), 0);
  EXPECT_EQ(Event(u"Output", ""), 0) << std::hex << QDError_GetError();
  ASSERT_TRUE(sim.WaitForJobs(1));
  EXPECT_EQ(sim.Jobs()[0].bytes, "{C|}{LF|}\n{CR|}\rkept\n" + binary + "\n{XS|}");
  EXPECT_EQ(Event(u"Close", ""), 0);
}

TEST_F(LabelTest, ASecondOpenEventReplacesThePrinter) {
  printer_sim::Printer first(2, "{XS|}"), second(2, "{XS|}");
  MakeFile("device/KIV/PRT/a.txt", "{A|}{XS|}\r\n");
  UseWlanPrinter(first.ListenTcp());
  ASSERT_EQ(Event(u"Open", "a.txt"), 0);
  UseWlanPrinter(second.ListenTcp());
  ASSERT_EQ(Event(u"Open", "a.txt"), 0) << std::hex << QDError_GetError();
  EXPECT_EQ(Event(u"Output", ""), 0) << std::hex << QDError_GetError();
  ASSERT_TRUE(second.WaitForJobs(1));
  EXPECT_TRUE(first.Jobs().empty());
  EXPECT_EQ(Event(u"Close", ""), 0);
}

struct HostileCase {
  const char* name;
  std::string line;      // the template's second line, after a first one that is sent
  std::string noise;     // what the printer sends before each status frame
  win::DWORD code;
  bool cancelled;        // the job was begun and is cancelled with ETX CAN
};

TEST_F(LabelTest, HostileInputsAreRefusedWithTheirCodes) {
  const HostileCase cases[] = {
      {"%n in a field format", "{A &NAME:%n&|}", "", 0x80840002, true},
      {"two strings in a field format", "{A &NAME:%s%s&|}", "", 0x80840002, true},
      {"a field file outside the print folder", "{A &:f:FILE&|}", "", 0x80840012, true},
      {"a line longer than the printer library takes", std::string(1023, 'x'), "", 0x80840016, true},
      {"a printer chatting before its status", "{A &NAME&|}", std::string(5000, '?'), 0x8084000F, false},
  };
  for (const HostileCase& c : cases) {
    printer_sim::Printer sim(2, "\x02XS|\x03");
    UseWlanPrinter(sim.ListenTcp());
    sim.Edit([&](printer_sim::Script& s) { s.noiseBeforeFrame = c.noise; });
    WriteAnsi("PRT/HOSTILE.itf", "{C|}\r\n" + c.line + "\r\n{XS|}\r\n");
    ASSERT_EQ(Event(u"Open", "HOSTILE.itf"), 0) << c.name;
    ASSERT_EQ(Event(u"SetField", "NAME,FILE"), 0);
    EXPECT_EQ(static_cast<win::DWORD>(Event(u"Output", "pen\t..\\SYSINI\\_System.ini")), c.code) << c.name;
    if (c.cancelled) {
      ASSERT_TRUE(sim.WaitForJobs(1)) << c.name;
      EXPECT_EQ(sim.Jobs()[0].bytes, "\x02" "C|\x03\x03\x18") << c.name;
      EXPECT_TRUE(sim.Jobs()[0].cancelled) << c.name;
    } else {
      EXPECT_TRUE(sim.Jobs().empty()) << c.name;
    }
    Event(u"Close", "");
  }
}

}  // namespace
