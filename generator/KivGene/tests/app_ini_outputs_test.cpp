#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivgene/app_ini_outputs.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/exit_codes.h"
#include "output_test_support.h"
#include "platform/codepage/format.h"

namespace kiv::gene {
namespace {

using testing::OutputTest;
using testing::SectionValue;
using testing::U8;

using OutputSections = OutputTest;

constexpr const char* kWorkbook =
    "Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\Kiv\\DATA\\Data.v1.xls;READONLY=FALSE;EXCLUSIVE=Yes;";
constexpr const char* kTextDriver = "Driver={Microsoft Text Driver (*.txt; *.csv)};dbq=C:\\Kiv\\DATA\\Data.v1;";

struct OutputCase {
  const char* name;
  void (*shape)(OutputTest&);
  std::string expected;  // a run of the written text, byte for byte
};

TEST_F(OutputSections, DefinitionsOfEveryOutputKind) {
  const std::string workbook = kWorkbook;
  const std::string textDriver = kTextDriver;
  const std::vector<OutputCase> cases = {
      {"a look-up screen records nothing", [](OutputTest& t) { t.Model().recordsEntriesFlag = 0; }, "[OUTPUT]\r\n\r\n"},
      {"no output attributes: the record file", [](OutputTest&) {},
       "[OUTPUT]\r\n01=OUTPUT_01\r\n\r\n[OUTPUT_01]\r\nREALTIME=1\r\nMODE=INSERT\r\n"
       "FILENAME=$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_Orders.txt\r\nFIELDDEF=Orders\r\n"
       "SETFIELD=CODE,QTY,ITEMNAME\r\nWHERE=\r\nDSTFILE=\r\nIP=192.0.2.7\r\nPORT=5000\r\nCMD=ODBC_EXEC2_W\r\nARG1=" +
           workbook +
           "\r\nARG2=\r\nARG3=INSERT INTO [Orders$]([CODE],[QTY],[ITEMNAME]) VALUES( '%s', '%s', '%s');\r\nARG4=\r\n"
           "DATA=$2001,$2002,$3001\r\n"},
      {"update of a master with its log",
       [](OutputTest& t) {
         t.Model().outputMode = u"UPDATE";
         t.Model().outputSheet = u"ITEM";
         t.Model().outputLogFlag = 1;
       },
       "[OUTPUT]\r\n01=OUTPUT_01\r\n02=OUTPUT_02\r\n03=OUTPUT_03\r\n\r\n"
       "[OUTPUT_01]\r\nREALTIME=1\r\nMODE=UPDATE\r\nFILENAME=..\\MT\\ITEM.txt\r\nFIELDDEF=ITEM\r\n"
       "SETFIELD=CODE,QTY,ITEMNAME\r\nWHERE=CODE=$2001\r\nDSTFILE=\r\nIP=\r\nPORT=\r\nCMD=\r\nARG1=\r\nARG2=\r\nARG3=\r\n"
       "ARG4=\r\nDATA=$2001,$2002,$3001\r\n\r\n"
       "[OUTPUT_02]\r\nREALTIME=1\r\nMODE=SELECT_INSERT\r\nFILENAME=..\\MT\\ITEM.txt\r\nFIELDDEF=ITEM\r\nSETFIELD=\r\n"
       "WHERE=CODE=$2001\r\nDSTFILE=..\\HTOUT\\,$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_ITEM_LOG.txt\r\n"
       "IP=192.0.2.7\r\nPORT=5000\r\nCMD=ODBC_EXEC2_W\r\nARG1=" +
           workbook +
           "\r\nARG2=\r\nARG3=INSERT INTO [ITEM_LOG$]([CODE],[NAME]) VALUES( '%s', '%s');\r\nARG4=\r\nDATA=\r\n\r\n"
           "[OUTPUT_03]\r\nREALTIME=1\r\nMODE=FILE_COPY\r\nFILENAME=..\\MT\\ITEM.txt\r\nFIELDDEF=\r\nSETFIELD=\r\nWHERE=\r\n"
           "DSTFILE=..\\HTOUT\\,$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_ITEM.txt\r\nIP=192.0.2.7\r\nPORT=5000\r\n"
           "CMD=ODBC_EXEC2_W\r\nARG1=" +
           workbook +
           "\r\nARG2=DELETE FROM [ITEM$];\r\nARG3=INSERT INTO [ITEM$]([CODE],[NAME]) VALUES( '%s', '%s');\r\nARG4=\r\n"
           "DATA=\r\n"},
      {"add by key to a master, then delete",
       [](OutputTest& t) {
         t.Model().outputMode = u"add";
         t.Model().outputSheet = u"ITEM";
         t.Model().outputDeleteFlag = 1;
       },
       "[OUTPUT]\r\n01=OUTPUT_01\r\n02=OUTPUT_02\r\n03=OUTPUT_03\r\n\r\n[OUTPUT_01]\r\nREALTIME=1\r\nMODE=ADD\r\n"
       "FILENAME=..\\MT\\ITEM.txt\r\nFIELDDEF=ITEM\r\nSETFIELD=CODE,QTY,ITEMNAME\r\nWHERE=CODE=$2001\r\n"
       "DSTFILE=\r\nIP=\r\nPORT=\r\nCMD=\r\nARG1=\r\nARG2=\r\nARG3=\r\nARG4=\r\nDATA=$2001,$2002,$3001\r\n\r\n"
       "[OUTPUT_02]\r\nREALTIME=1\r\nMODE=DELETE\r\nFILENAME=..\\MT\\ITEM.txt\r\nFIELDDEF=ITEM\r\nSETFIELD=\r\n"
       "WHERE=CODE=$2001\r\nDSTFILE=\r\nIP=\r\nPORT=\r\nCMD=\r\nARG1=\r\nARG2=\r\nARG3=\r\nARG4=\r\nDATA=\r\n\r\n"
       "[OUTPUT_03]\r\nREALTIME=1\r\nMODE=FILE_COPY\r\n"},
      {"add by key without a sheet: the record file",
       [](OutputTest& t) { t.Model().outputMode = u"ADD"; },
       "MODE=ADD\r\nFILENAME=$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_Orders.txt\r\nFIELDDEF=Orders\r\n"
       "SETFIELD=CODE,QTY,ITEMNAME\r\nWHERE=CODE=$2001\r\n"},
      {"TEXT appends to a file and has no ARG4", [](OutputTest& t) { t.UseDesign(u"TEXT", u"BATCH"); },
       "REALTIME=0\r\nMODE=INSERT\r\n"
       "FILENAME=$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_Orders.txt\r\nFIELDDEF=Orders\r\n"
       "SETFIELD=CODE,QTY,ITEMNAME\r\nWHERE=\r\nDSTFILE=\r\nIP=192.0.2.7\r\nPORT=5000\r\nCMD=FILE_APPEND_W\r\n"
       "ARG1=C:\\Kiv\\DATA\\Data.v1\\Orders.txt\r\nARG2=at\r\nARG3=\r\nDATA=$2001,$2002,$3001\r\n"},
      {"TEXT copies: the log appends, the copy rewrites",
       [](OutputTest& t) {
         t.UseDesign(u"TEXT", u"REALTIME");
         t.Model().outputMode = u"UPDATE";
         t.Model().outputSheet = u"ITEM";
         t.Model().outputLogFlag = 1;
       },
       "CMD=FILE_APPEND_W\r\nARG1=C:\\Kiv\\DATA\\Data.v1\\ITEM_LOG.txt\r\nARG2=at\r\nARG3=\r\nDATA=\r\n\r\n"
       "[OUTPUT_03]\r\nREALTIME=1\r\nMODE=FILE_COPY\r\nFILENAME=..\\MT\\ITEM.txt\r\nFIELDDEF=\r\nSETFIELD=\r\nWHERE=\r\n"
       "DSTFILE=..\\HTOUT\\,$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_ITEM.txt\r\nIP=192.0.2.7\r\nPORT=5000\r\n"
       "CMD=FILE_APPEND_W\r\nARG1=C:\\Kiv\\DATA\\Data.v1\\ITEM.txt\r\nARG2=wt\r\nARG3=\r\nDATA=\r\n"},
      {"text in lower case is a workbook", [](OutputTest& t) { t.UseDesign(u"text", u"REALTIME"); },
       "CMD=ODBC_EXEC2_W\r\nARG1=" + workbook + "\r\nARG2=\r\nARG3=INSERT INTO [Orders$]("},
      {"CSV through the text driver",
       [](OutputTest& t) {
         t.UseDesign(u"csv", u"REALTIME");
         t.Model().outputMode = u"XYZ";
         t.Model().outputSheet = u"ITEM";
       },
       "MODE=FILE_COPY\r\nFILENAME=..\\MT\\ITEM.txt\r\nFIELDDEF=\r\nSETFIELD=\r\nWHERE=\r\n"
       "DSTFILE=..\\HTOUT\\,$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_ITEM.txt\r\nIP=192.0.2.7\r\nPORT=5000\r\n"
       "CMD=ODBC_EXEC2_W\r\nARG1=" +
           textDriver +
           "\r\nARG2=DELETE FROM [ITEM.csv];\r\nARG3=INSERT INTO [ITEM.csv]([CODE],[NAME]) VALUES( '%s', '%s');\r\n"
           "ARG4=\r\nDATA=\r\n"},
      {"CSV record", [](OutputTest& t) { t.UseDesign(u"CSV", u"REALTIME"); },
       "ARG1=" + textDriver +
           "\r\nARG2=\r\nARG3=INSERT INTO [Orders.csv]([CODE],[QTY],[ITEMNAME]) VALUES( '%s', '%s', '%s');\r\n"},
      {"realtime in lower case is batch", [](OutputTest& t) { t.UseDesign(u"XLS", u"realtime"); },
       "[OUTPUT_01]\r\nREALTIME=0\r\n"},
      {"extra fields follow the screen's",
       [](OutputTest& t) { t.UseExtraFields(u"Stamp,User", u"8,4", u"$DATE,$USER"); },
       "SETFIELD=CODE,QTY,ITEMNAME,Stamp,User\r\n"
       "WHERE=\r\nDSTFILE=\r\nIP=192.0.2.7\r\nPORT=5000\r\nCMD=ODBC_EXEC2_W\r\nARG1=" +
           workbook +
           "\r\nARG2=\r\nARG3=INSERT INTO [Orders$]([CODE],[QTY],[ITEMNAME],Stamp,User) VALUES( '%s', '%s', '%s', '%s', "
           "'%s');\r\nARG4=\r\nDATA=$2001,$2002,$3001,$DATE,$USER\r\n"},
      {"a user function takes the records",
       [](OutputTest& t) {
         t.Model().outputLibrary = u"KivPrt.dll";
         t.Model().outputArgument = u"LABEL1";
       },
       "[OUTPUT]\r\n01=OUTPUT_01\r\n\r\n[OUTPUT_01]\r\nREALTIME=1\r\nMODE=USERFUNC\r\nFILENAME=KivPrt.dll\r\n"
       "FIELDDEF=Orders\r\nSETFIELD=CODE,QTY,ITEMNAME\r\nWHERE=\r\nDSTFILE=\r\nIP=192.0.2.7\r\nPORT=5000\r\n"
       "CMD=USERFUNC\r\nARG1=KivPrt.dll\r\nARG2=LABEL1\r\nARG3=CODE,QTY,ITEMNAME\r\nARG4=\r\n"
       "DATA=$2001,$2002,$3001\r\n"},
      {"an INI file: section and key of each output column",
       [](OutputTest& t) {
         t.Model().controls.clear();
         t.Model().outputMode = u"ini";
         t.Model().outputSheet = u"Kiv.ini";
         t.AddField(kEntryField, 2001, u"QTY");
         t.AddField(kEntryField, 2003, u"PRN").outputColumn = u"[SYS]PRINTER";
         t.AddField(kEntryField, 2004, u"PORT").outputColumn = u"[[COM]]PORT]x";
       },
       "[OUTPUT]\r\n01=OUTPUT_01\r\n\r\n[OUTPUT_01]\r\nREALTIME=0\r\nMODE=INI\r\nFILENAME=Kiv.ini\r\nFIELDDEF=\r\n"
       "SETFIELD=\r\nWHERE=\r\nDSTFILE=\r\nIP=\r\nPORT=\r\nCMD=INI\r\nARG1=SYS,COM\r\nARG2=PRINTER,\r\nARG3=\r\n"
       "ARG4=\r\nDATA=$2003,$2004\r\n"},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartScreen();
    AddOrderFields();
    c.shape(*this);
    AppIniText out;
    ASSERT_EQ(KivGene_PrintOUTPUT(out, Model()), kOk);
    EXPECT_NE(U8(out.Text()).find(c.expected), std::string::npos) << U8(out.Text());
  }
}

struct ListCase {
  const char* name;
  void (*shape)(CKivGeneMan&);
  std::vector<std::u16string> modes;  // of OUTPUT_01, OUTPUT_02 ...
};

// The runtime reads every section the list names; a named section that is not there would be
// read as an output that writes nowhere.
TEST_F(OutputSections, ListNamesOnlyTheDefinitionsWritten) {
  const std::vector<ListCase> cases = {
      {"a user function ends the outputs",
       [](CKivGeneMan& m) {
         m.outputLibrary = u"KivPrt.dll";
         m.outputMode = u"UPDATE";
         m.outputSheet = u"ITEM";
         m.outputLogFlag = m.outputDeleteFlag = 1;
       },
       {u"USERFUNC"}},
      {"no mode: the record file alone",
       [](CKivGeneMan& m) { m.outputLogFlag = m.outputDeleteFlag = 1; }, {u"INSERT"}},
      {"add without a sheet: the record file alone",
       [](CKivGeneMan& m) {
         m.outputMode = u"ADD";
         m.outputLogFlag = m.outputDeleteFlag = 1;
       },
       {u"ADD"}},
      {"an INI file alone",
       [](CKivGeneMan& m) {
         m.outputMode = u"INI";
         m.outputSheet = u"Kiv.ini";
         m.outputLogFlag = 1;
       },
       {u"INI"}},
      {"an unknown mode has no first definition",
       [](CKivGeneMan& m) {
         m.outputMode = u"XYZ";
         m.outputSheet = u"ITEM";
         m.outputLogFlag = 1;
       },
       {u"SELECT_INSERT", u"FILE_COPY"}},
      {"update, log and delete",
       [](CKivGeneMan& m) {
         m.outputMode = u"UPDATE";
         m.outputSheet = u"ITEM";
         m.outputLogFlag = m.outputDeleteFlag = 1;
       },
       {u"UPDATE", u"SELECT_INSERT", u"DELETE", u"FILE_COPY"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartScreen();
    AddOrderFields();
    c.shape(Model());
    AppIniText out;
    ASSERT_EQ(KivGene_PrintOUTPUT(out, Model()), kOk);
    std::u16string list = u"[OUTPUT]\r\n";
    std::vector<std::u16string> modes;
    for (std::size_t n = 1; n <= c.modes.size() + 1; ++n) {
      const std::u16string section = kiv::text::Format(u"OUTPUT_%02d", static_cast<int>(n));
      if (n <= c.modes.size()) list += kiv::text::Format(u"%02d=", static_cast<int>(n)) + section + u"\r\n";
      if (out.Text().find(u"[" + section + u"]") != std::u16string::npos) modes.push_back(SectionValue(out.Text(), section, u"MODE"));
    }
    EXPECT_TRUE(out.Text().starts_with(list + u"\r\n[OUTPUT_01]\r\n")) << U8(out.Text());
    EXPECT_EQ(modes, c.modes);
  }
}

struct ExtraFieldCase {
  const char16_t* names;
  const char16_t* sizes;
  const char16_t* data;
  std::int32_t result;
};

// The extra fields are appended to the columns by NAME and to the values by DATA: counts that
// differ would put values under the wrong columns, so the type's generation fails instead.
TEST_F(OutputSections, ExtraFieldsMustNameSizeAndFillTheSameColumns) {
  const std::vector<ExtraFieldCase> cases = {
      {u"Stamp,User", u"8,4", u"$DATE,$USER", kOk},
      {u"", u"", u"", kOk},
      {u"Stamp,User", u"8,4", u"$DATE", kAddFieldMismatch},
      {u"Stamp", u"8,4", u"$DATE", kAddFieldMismatch},
      {u"Stamp", u"", u"$DATE", kAddFieldMismatch},
      {u"", u"", u"$DATE", kAddFieldMismatch},
      {u"Stamp", u"8", u"", kAddFieldMismatch},
      // The server reads a "%" of a template as the start of a placeholder.
      {u"Pct%s", u"4", u"$DATE", kAddFieldMismatch},
      {u"Pct%d", u"4", u"$DATE", kAddFieldMismatch},
  };
  for (const char16_t* mode : {u"", u"UPDATE"}) {
    for (const ExtraFieldCase& c : cases) {
      SCOPED_TRACE(U8(std::u16string(mode) + u" NAME=" + c.names + u" SIZE=" + c.sizes + u" DATA=" + c.data));
      StartScreen();
      AddOrderFields();
      Model().outputMode = mode;
      Model().outputSheet = *mode != 0 ? u"ITEM" : u"";
      UseExtraFields(c.names, c.sizes, c.data);
      AppIniText out;
      EXPECT_EQ(KivGene_PrintOUTPUT(out, Model()), c.result);
      if (c.result != kOk) {
        EXPECT_EQ(out.Text(), u"");
      }
    }
  }

  // Outputs that take no extra fields do not fail on them.
  StartScreen();
  AddOrderFields();
  UseExtraFields(u"Stamp,User", u"8", u"");
  Model().outputMode = u"INI";
  AppIniText iniFile;
  EXPECT_EQ(KivGene_PrintOUTPUT(iniFile, Model()), kOk);
  Model().outputMode = u"";
  Model().recordsEntriesFlag = 0;
  AppIniText lookUp;
  EXPECT_EQ(KivGene_PrintOUTPUT(lookUp, Model()), kOk);
  EXPECT_EQ(lookUp.Text(), u"[OUTPUT]\r\n\r\n");
}

}  // namespace
}  // namespace kiv::gene
