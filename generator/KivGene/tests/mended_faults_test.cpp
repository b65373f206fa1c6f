// Designs and settings that used to damage the output or to be reported wrongly, one row each:
// every row failed before its mend. Each runs the whole generation on the chain's design with
// one thing changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "calltrace/stacklog.h"
#include "chain_fixture.h"
#include "kivgene/exit_codes.h"
#include "kivgene/main_flow.h"

namespace kiv::gene {
namespace {

using namespace std::string_literals;

class MendedFaults : public testing::ChainTest {
 public:
  // The chain's design with one text replaced.
  static std::u16string DesignWith(std::u16string_view from, std::u16string_view to) {
    std::u16string design(testing::kChainDesign);
    design.replace(design.find(from), from.size(), to);
    return design;
  }
  bool NothingWritten() {
    return !std::filesystem::exists(OnC("Data/SPEC")) && !std::filesystem::exists(OnC("Data/WORK")) &&
           ReadOnC("design/Design.ini").find("D\0A\0T\0A\0S\0H\0E\0E\0T"s) == std::string::npos;
  }
  std::string Trace() { return testing::U8(testing::Utf16Text(ReadOnC("Temp/gene.log"))); }
};

struct Fault {
  const char* what;
  std::u16string design;
  std::int32_t exitCode;
  std::function<void(MendedFaults&)> before;  // more of the setting, when the design is not all
  std::function<void(MendedFaults&)> check;   // what else must hold after the run
};

TEST_F(MendedFaults, EachRowGivesTheSoundResult) {
  const std::u16string sheetName = u"SHEETNAME=Orders\n";
  const std::vector<Fault> faults = {
      {"a sheet named as a generated file of the set, in any case, is refused",
       DesignWith(sheetName, u"SHEETNAME=_menuFRM\n"), kBadSheetName, {},
       [](MendedFaults& t) { EXPECT_TRUE(t.NothingWritten()); }},
      {"a sheet named as a template file of the type is refused", DesignWith(sheetName, u"SHEETNAME=_MSG\n"),
       kBadSheetName, {}, [](MendedFaults& t) { EXPECT_TRUE(t.NothingWritten()); }},
      {"two sheets whose names differ only in case are refused",
       std::u16string(testing::kChainDesign) + u"[SHEET7]\nSHEETNAME=ORDERS\nFLDCNT=1\nA=Code,1\n", kBadSheetName, {},
       [](MendedFaults& t) { EXPECT_TRUE(t.NothingWritten()); }},
      {"a program item named with a comma is refused", DesignWith(u"SHEETNAME=Scan\n", u"SHEETNAME=Scan,now\n"),
       kBadSheetName, {}, [](MendedFaults& t) { EXPECT_TRUE(t.NothingWritten()); }},
      {"an APPINI that is not one plain folder name is refused before anything is written",
       DesignWith(u"APPINI=Shop\n", u"APPINI=Shop\\Sub\n"), kDesignIniMissing, {},
       [](MendedFaults& t) { EXPECT_TRUE(t.NothingWritten()); }},
      {"a missing SYSTEM folder is refused before anything is written",
       DesignWith(u"SYSTEM=C:\\Kiv\n", u""), kDesignIniMissing, {},
       [](MendedFaults& t) { EXPECT_TRUE(t.NothingWritten()); }},
      {"a line longer than a terminal reads fails the write and names its key in the trace",
       DesignWith(u"A=Code,ABC-1\n", u"A=Code,ABC-1,,check_char=" + std::u16string(1100, u'X') + u"\n"),
       kAppIniWrite, {},
       [](MendedFaults& t) {
         EXPECT_FALSE(std::filesystem::exists(t.GeneratedIniFolder("9") / "Orders.ini"));
         EXPECT_NE(t.Trace().find("Orders.ini: the line of "), std::string::npos) << t.Trace();
         EXPECT_NE(t.Trace().find(" is longer than the 1023 characters a terminal reads"), std::string::npos);
       }},
      {"an application INI whose name the file system refuses is a create failure",
       DesignWith(sheetName, u"SHEETNAME=" + std::u16string(300, u'N') + u"\n"), kAppIniCreate, {}, {}},
      {"a type copied from a failed one loses the set and the script an earlier run left",
       DesignWith(u"A=Code,ABC-1\n", u"A=Code,ABC-1,,lookup=Nowhere\n"), kLookupSheetUnknown,
       [](MendedFaults& t) {
         t.WriteOnC("Data/WORK/HTSEND/12/INI/Orders.ini", "an earlier run's set");
         t.WriteOnC("Kiv/VUVUDUZ/ApRcv12.scr", "an earlier run's script");
       },
       [](MendedFaults& t) {
         EXPECT_FALSE(std::filesystem::exists(t.Staging("12")));
         EXPECT_FALSE(std::filesystem::exists(t.Vuvuduz("ApRcv12.scr")));
       }},
      {"a cell list cut at its limit leaves a trace line",
       DesignWith(u"B=Qty,1\n", u"B=Qty,1," + std::u16string(8200, u'y') + u"\n"), kOk, {},
       [](MendedFaults& t) { EXPECT_NE(t.Trace().find(" : [SHEET1] B cut at 8191 of 8206 characters"), std::string::npos); }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    std::filesystem::remove_all(OnC("Data"));
    std::filesystem::remove_all(OnC("Temp"));
    MakeDir("C/Data");
    MakeDir("C/Temp");
    log_setfilename(u"C:\\Temp\\gene.log");
    log_reset();
    g_bStacklog = 1;
    // A refused run leaves its sheets to the process's end: each row is a run of its own.
    KivGene_DeleteSheets();
    ForgetInputFiles();
    CurrentRun().traceHeadingsWritten = false;
    if (fault.before) fault.before(*this);
    EXPECT_EQ(KivGene_MakeIni(WriteDesignIni(fault.design)), fault.exitCode);
    g_bStacklog = 0;
    if (fault.check) fault.check(*this);
  }
}

}  // namespace
}  // namespace kiv::gene
