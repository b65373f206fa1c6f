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
      // The staging copy and the clean-up hold paths in MAX_PATH buffers: a set written deeper
      // would stay below SPEC when its staging fails. An earlier run's files there are deleted
      // by host path.
      {"a set whose paths pass MAX_PATH is refused before any file of it is written",
       DesignWith(u"USERDATA=C:\\Data\n", u"USERDATA=C:\\" + std::u16string(242, u'L') + u"\n"), kAppIniCreate,
       [](MendedFaults& t) {
         const std::string deep = std::string(242, 'L');
         t.WriteOnC(deep + "/SPEC/Shop/9/Orders.ini", "an earlier set");
         t.WriteOnC(deep + "/WORK/HTSEND/9/INI/Orders.ini", "an earlier set");
       },
       [](MendedFaults& t) {
         EXPECT_TRUE(testing::FilesBelow(t.OnC(std::string(242, 'L'))).empty());
         EXPECT_NE(t.Trace().find(" is longer than the 259 characters a path of the set may have"), std::string::npos);
       }},
      // The data server's requests are TAB-separated: a TAB in a name would split the statement.
      {"a TAB in a field name is refused", DesignWith(u"B=Qty,1\n", u"B=Q\tty,1\n"), kBadFieldName, {},
       [](MendedFaults& t) { EXPECT_TRUE(t.NothingWritten()); }},
      {"a DEL in a field name is refused", DesignWith(u"B=Qty,1\n", u"B=Qty\x7F,1\n"), kBadFieldName, {}, {}},
      {"a TAB in a sheet name is refused as a name, not as a file", DesignWith(sheetName, u"SHEETNAME=Ord\ters\n"),
       kBadSheetName, {}, [](MendedFaults& t) { EXPECT_TRUE(t.NothingWritten()); }},
      {"a data sheet named by its mark alone would make an empty table name",
       DesignWith(u"SHEETNAME=#Sales\n", u"SHEETNAME=#\n"), kBadSheetName, {}, {}},
      {"two columns named alike would make one column of the table twice",
       DesignWith(u"B=Qty,1\n", u"B=CODE,1\n"), kBadFieldName, {}, {}},
      {"a column named as the type's extra record field", DesignWith(u"B=Qty,1\n", u"B=Stamp,1\n"),
       kBadFieldName, {}, {}},
      {"master sheets named alike but for case would be one file of the master folder",
       DesignWith(u"SHEETNAME=Staff\n", u"SHEETNAME=ITEMS\n"), kBadSheetName, {}, {}},
      {"a negative width is held to 0, not wrapped to 65531", DesignWith(u"COLMAXLEN=13,5\n", u"COLMAXLEN=13,-5\n"),
       kOk, {},
       [](MendedFaults& t) {
         const std::string dbdef = testing::U8(testing::Utf16Text(t.ReadOnC("Data/SPEC/Shop/9/_DBDef.ini")));
         EXPECT_NE(dbdef.find("[Orders]\r\nFIELD=Code,Qty,Stamp\r\nFIELDLEN=13,0,14\r\n"), std::string::npos) << dbdef;
         EXPECT_NE(t.Trace().find(" : [SHEET1] COLMAXLEN item 2 is -5, taken as 0"), std::string::npos);
       }},
      {"an [INI] edit making a line longer than a terminal reads is refused before anything is written",
       DesignWith(u"02=_Menu.ini,MAIN,TITLE,Shop\n", u"02=_Menu.ini,MAIN,TITLE," + std::u16string(2000, u'x') + u"\n"),
       kAppIniWrite, {},
       [](MendedFaults& t) {
         EXPECT_TRUE(t.NothingWritten());
         EXPECT_NE(t.Trace().find(" : [INI] 02: the line of TITLE is longer than the 1023 characters"), std::string::npos);
       }},
      {"an [INI] edit of _MTUsed.ini fails with that file's write code",
       DesignWith(u"02=_Menu.ini,MAIN,TITLE,Shop\n", u"02=_MTUsed.ini,A," + std::u16string(1030, u'k') + u",v\n"),
       kMTUsedWrite, {}, [](MendedFaults& t) { EXPECT_TRUE(t.NothingWritten()); }},
      {"the temporaries of a killed run are swept, those of other files stay", std::u16string(testing::kChainDesign),
       kOk,
       [](MendedFaults& t) {
         t.WriteOnC("Data/SPEC/Shop/9/.Orders.ini.k1ll3d00", "left by a kill");
         t.WriteOnC("Data/SPEC/Shop/10/._DBDef.ini.k1ll3d00", "left by a kill");
         t.WriteOnC("Kiv/VUVUDUZ/.MTRecv.scr.k1ll3d00", "left by a kill");
         t.WriteOnC("Kiv/VUVUDUZ/.KivDB.ini.k1ll3d00", "left by a kill");
         t.WriteOnC("design/.Design.ini.k1ll3d00", "left by a kill");
         t.WriteOnC("Kiv/VUVUDUZ/.KivLink.ini.k1ll3d00", "another program's");
         t.WriteOnC("design/.Other.ini.k1ll3d00", "another file's");
       },
       [](MendedFaults& t) {
         for (const char* gone : {"Data/SPEC/Shop/9/.Orders.ini.k1ll3d00", "Data/SPEC/Shop/10/._DBDef.ini.k1ll3d00",
                                  "Kiv/VUVUDUZ/.MTRecv.scr.k1ll3d00", "Kiv/VUVUDUZ/.KivDB.ini.k1ll3d00",
                                  "design/.Design.ini.k1ll3d00"})
           EXPECT_FALSE(std::filesystem::exists(t.OnC(gone))) << gone;
         EXPECT_TRUE(std::filesystem::exists(t.OnC("Kiv/VUVUDUZ/.KivLink.ini.k1ll3d00")));
         EXPECT_TRUE(std::filesystem::exists(t.OnC("design/.Other.ini.k1ll3d00")));
       }},
      {"a cell list cut at its limit leaves a trace line",
       DesignWith(u"B=Qty,1\n", u"B=Qty,1," + std::u16string(8200, u'y') + u"\n"), kOk, {},
       [](MendedFaults& t) { EXPECT_NE(t.Trace().find(" : [SHEET1] B cut at 8191 of 8206 characters"), std::string::npos); }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    std::filesystem::remove_all(OnC("Data"));
    std::filesystem::remove_all(OnC(std::string(242, 'L')));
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
