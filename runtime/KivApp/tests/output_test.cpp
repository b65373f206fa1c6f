#include "kivapp/kiv_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "case_names.h"
#include "fake_screen.h"
#include "golden_tree.h"
#include "kivapp/kiv_ini.h"
#include "loopback_server.h"
#include "output_support.h"
#include "platform/clock/clock.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "terminal_fixture.h"
#include "termsys/device.h"

namespace kiv::app {
namespace {

// Orders: the application's record layout; ITEM: a master file.
constexpr char16_t kDefinitions[] =
    u"[Orders]\r\nFIELD=CODE,NAME,QTY,STAMP\r\nFIELDLEN=6,10,4,19\r\nFIELDLENA=6,10,4,19\r\nTYPE=LINEAR\r\n\r\n"
    u"[ITEM]\r\nFIELD=CODE,NAME,QTY\r\nFIELDLEN=4,8,3\r\nFIELDLENA=4,8,3\r\nTYPE=BINARY\r\n\r\n";

std::u16string Padded(std::u16string text, std::size_t width) {
  text.resize(width, u' ');
  return text;
}

std::u16string OrdersRecord(const char16_t* code, const char16_t* name, const char16_t* quantity) {
  return Padded(code, 6) + u"\t" + Padded(name, 10) + u"\t" + Padded(quantity, 4) + u"\t" + Padded(u"", 19) + u"\r\n";
}

std::u16string ItemRecord(const char16_t* code, const char16_t* name, const char16_t* quantity) {
  return Padded(code, 4) + u"\t" + Padded(name, 8) + u"\t" + Padded(quantity, 3) + u"\r\n";
}

// One output definition as the generator writes it; keys left out are written empty.
struct Definition {
  std::u16string mode;
  std::u16string fileName;
  std::u16string table;
  std::u16string where;
  std::u16string destination;
  std::u16string command;
  std::u16string data = u"$2001,$2002,$2003,$ENTRY_DATE_TIME";
  std::u16string realTime = u"0";
  std::u16string arguments = u"ARG1=Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Book.xls;\r\nARG2=\r\n"
                             u"ARG3=INSERT INTO [Orders$] ([CODE],[NAME],[QTY],[STAMP]) VALUES( '%s', '%s', '%s', '%s');\r\n"
                             u"ARG4=\r\n";
  std::u16string setField = u"CODE,NAME,QTY,STAMP";
  std::u16string port = u"0";
};

std::u16string SectionText(int number, const Definition& d) {
  return kiv::text::Format(u"[OUTPUT_%02d]\r\n", number) + u"REALTIME=" + d.realTime + u"\r\nMODE=" + d.mode +
         u"\r\nFILENAME=" + d.fileName + u"\r\nFIELDDEF=" + d.table + u"\r\nSETFIELD=" + d.setField + u"\r\nWHERE=" +
         d.where + u"\r\nDSTFILE=" + d.destination + u"\r\nIP=127.0.0.1\r\nPORT=" + d.port + u"\r\nCMD=" + d.command + u"\r\n" + d.arguments + u"DATA=" + d.data + u"\r\n\r\n";
}

constexpr char16_t kRecordFile[] = u"$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_Orders.txt";

class OutputTest : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    kiv::clock::UseVirtual(false);
    ASSERT_TRUE(kiv::clock::SetLocalStart("2024-03-01T10:05:09"));
    WriteUtf16("INI/_DBDef.ini", kDefinitions);
    WriteUtf16("INI/_Msg.ini", u"[MESSAGE]\r\n11005=no connection\r\n11006=not sent\r\n11007=no reply\r\n"
                               u"11010=cannot open\r\n11011=cannot write\r\n11070=no record layout\r\n"
                               u"11075=a value holds a TAB\r\n11080=a line is too long:\r\n");
    WriteUtf16("SYSINI/_System.ini", u"[INFO]\r\nGROUP=001\r\nTERM=002\r\n");
    screen_.Set(2001, u"B2");
    screen_.Set(2002, u"Gear");
    screen_.Set(2003, u"9");
  }

  // Reads the OUTPUT list of these definitions into a new manager.
  CKivOutputMan& Read(const std::vector<Definition>& definitions) {
    std::u16string text = u"[OUTPUT]\r\n";
    for (std::size_t i = 0; i < definitions.size(); ++i) text += kiv::text::Format(u"%02d=OUTPUT_%02d\r\n", i + 1, i + 1);
    text += u"\r\n";
    for (std::size_t i = 0; i < definitions.size(); ++i) text += SectionText(static_cast<int>(i) + 1, definitions[i]);
    WriteUtf16("INI/app.ini", text);
    outputs_ = testing::ReadOutputs(u"\\KIV\\INI\\app.ini", &screen_);
    return *outputs_;
  }

  void SeedFiles() {
    WriteUtf16("HTOUT/001_002_Orders.txt", OrdersRecord(u"A1", u"Widget", u"3") + OrdersRecord(u"B2", u"Bolt", u"12"));
    WriteUtf16("MT/ITEM.txt", ItemRecord(u"A1", u"Widget", u"3") + ItemRecord(u"B2", u"Bolt", u"12") +
                                  ItemRecord(u"C3", u"Nut", u"7"));
  }

  std::u16string FileText(const char* relative) {
    const std::string bytes = Content(std::filesystem::path("device/KIV") / relative);
    return kiv::utf16le::FromBytes(std::string_view(bytes).substr(bytes.starts_with("\xFF\xFE") ? 2 : 0));
  }

  testing::FakeScreen screen_;
  std::unique_ptr<CKivOutputMan> outputs_;
};

// ---- The mode and record-action table, against golden record files and headers -------------

struct ModeCase {
  const char* name;
  Definition definition;
  const char16_t* newCode = u"B2";  // the CODE of a new entry: a key of both seeded files, or a new one
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

const Definition kRecordInsert{u"INSERT", kRecordFile, u"Orders", u"", u"", u"ODBC_EXEC2_W"};
const Definition kRecordAdd{u"ADD", kRecordFile, u"Orders", u"CODE=$2001", u"", u"ODBC_EXEC2_W"};
const Definition kMasterAdd{u"ADD", u"..\\MT\\ITEM.txt", u"ITEM", u"CODE=$2001", u"", u"", u"$2001,$2002,$2003",
                            u"0", u"ARG1=\r\nARG2=\r\nARG3=\r\nARG4=\r\n", u"CODE,NAME,QTY"};
Definition WithMode(Definition definition, std::u16string mode) {
  definition.mode = std::move(mode);
  return definition;
}
const Definition kMasterUpdate = WithMode(kMasterAdd, u"UPDATE");
const Definition kMasterDelete{u"DELETE", u"..\\MT\\ITEM.txt", u"ITEM", u"CODE=$2001", u"", u"", u"", u"0",
                               u"ARG1=\r\nARG2=\r\nARG3=\r\nARG4=\r\n", u""};
const Definition kSelectInsert{u"SELECT_INSERT", u"..\\MT\\ITEM.txt", u"ITEM", u"CODE=$2001",
                               u"..\\HTOUT\\,$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_ITEM_LOG.txt",
                               u"ODBC_EXEC2_W", u"", u"0",
                               u"ARG1=Driver={x};\r\nARG2=\r\nARG3=INSERT INTO [ITEM_LOG$] ([CODE],[NAME],[QTY]) "
                               u"VALUES( '%s', '%s', '%s');\r\nARG4=\r\n",
                               u""};
const Definition kFileCopy{u"FILE_COPY", u"..\\MT\\ITEM.txt", u"", u"",
                           u"..\\HTOUT\\,$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_ITEM.txt", u"FILE_APPEND_W",
                           u"", u"0", u"ARG1=C:\\data\\ITEM.txt\r\nARG2=wt\r\nARG3=\r\n", u""};
// MODE compared ignoring case for these two: nothing is written, not even a header.
const Definition kModeIni = WithMode(kRecordInsert, u"ini");
// Any other mode, lower case "add" included, inserts.
const Definition kModeLowerAdd = WithMode(kRecordAdd, u"add");

class ModeActionTest : public OutputTest,
                       public ::testing::WithParamInterface<std::tuple<ModeCase, std::uint8_t>> {};

TEST_P(ModeActionTest, LeavesTheGoldenFiles) {
  const auto& [mode, action] = GetParam();
  SeedFiles();
  // Corrections and deletes are made to records that are there.
  screen_.Set(2001, action == kNewEntry ? mode.newCode : u"B2");
  CKivOutputMan& outputs = Read({mode.definition});
  outputs.SetRecordAction(action, 1);
  std::u16string message;
  EXPECT_EQ(outputs.Output(message), 1) << testing::CaseText(message);
  const std::string golden = std::string("outputs/") + mode.name + "_action" + std::to_string(action);
  testing::ExpectGoldenTree(HostPath("HTOUT"), golden + "/HTOUT");
  testing::ExpectGoldenTree(HostPath("MT"), golden + "/MT");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeActionTest,
    ::testing::Combine(::testing::Values(ModeCase{"insert", kRecordInsert}, ModeCase{"add", kRecordAdd, u"D4"},
                                         ModeCase{"master_add", kMasterAdd, u"D4"}, ModeCase{"master_update", kMasterUpdate},
                                         ModeCase{"delete", kMasterDelete}, ModeCase{"select_insert", kSelectInsert},
                                         ModeCase{"file_copy", kFileCopy}, ModeCase{"ini_lower_case", kModeIni},
                                         ModeCase{"add_lower_case", kModeLowerAdd}),
                       ::testing::Values(std::uint8_t{kNewEntry}, std::uint8_t{kCorrectRecord},
                                         std::uint8_t{kDeleteRecord})),
    [](const ::testing::TestParamInfo<std::tuple<ModeCase, std::uint8_t>>& info) {
      return std::string(std::get<0>(info.param).name) + "_action" + std::to_string(std::get<1>(info.param));
    });

// ---- What outputs do beyond the table ------------------------------------------------------

TEST_F(OutputTest, AValueWithATabFailsBeforeAnyFileIsOpened) {
  screen_.Set(2002, u"Ge\tar");
  CKivOutputMan& outputs = Read({kRecordInsert});
  std::u16string message;
  EXPECT_EQ(outputs.Output(message), 0);
  EXPECT_EQ(message, u"a value holds a TAB");
  EXPECT_FALSE(std::filesystem::exists(HostPath("HTOUT/001_002_Orders.txt")));
}

TEST_F(OutputTest, EntryTokensUpdateNumberAndAMillisecondPerEntry) {
  Definition definition = kRecordInsert;
  definition.data = u"$ENTRY_DATE,$UPDATE_NUMBER,$ENTRY_TIME,$ENTRY_DATE_TIME_MSEC";
  CKivOutputMan& outputs = Read({definition});
  std::u16string message;
  std::set<int> milliseconds;
  int first = -1;
  for (int entry = 0; entry < 10; ++entry) {
    ASSERT_EQ(outputs.Output(message), 1);
    std::u16string record;
    ASSERT_EQ(outputs.Store().GetRecordData(u"Orders", u"\\KIV\\HTOUT\\001_002_Orders.txt", entry, record), 0);
    EXPECT_EQ(record.substr(0, 25), u"202403\t$UPDATE_NU\t1005\t20") << testing::CaseText(record);
    const std::u16string stamp = outputs.Store().GetFieldData(u"Orders", record, u"STAMP");
    const int ms = kiv::text::ParseLong(stamp.substr(stamp.size() - 3));
    if (first < 0) first = ms;
    EXPECT_EQ(ms, (first + entry) % 1000);
  }
}

// A token is a field's value only with its "$": one without is its own text, digits or letters.
TEST_F(OutputTest, TokensWithoutDollarAreTheirOwnText) {
  Definition definition = kRecordInsert;
  definition.data = u"$2001,S,2003,$2003";
  CKivOutputMan& outputs = Read({definition});
  std::u16string message;
  ASSERT_EQ(outputs.Output(message), 1) << testing::CaseText(message);
  std::u16string record;
  ASSERT_EQ(outputs.Store().GetRecordData(u"Orders", u"\\KIV\\HTOUT\\001_002_Orders.txt", 0, record), 0);
  EXPECT_EQ(record, u"B2    \tS         \t2003\t9                  \r\n") << testing::CaseText(record);
}

TEST_F(OutputTest, AFailedOutputKeepsWhatEarlierOnesDidAndTheEntryGoesOnWhereItStopped) {
  testing::LoopbackServer server;
  Definition realTime = kRecordInsert;
  realTime.realTime = u"1";
  realTime.command = u"ODBC_EXEC_W";
  realTime.port = kiv::text::Format(u"%d", server.Port());
  Definition logFile = kRecordInsert;
  logFile.fileName = u"log.txt";
  Read({kRecordInsert, realTime, logFile});

  server.Serve({{testing::LoopbackServer::Wide("[Orders$] is read-only") + std::string(2, '\0')}});
  std::u16string message;
  EXPECT_EQ(outputs_->Output(message), 0);
  EXPECT_EQ(message, u"[Orders$] is read-only");
  server.Join();
  EXPECT_EQ(outputs_->GetRecordCount(0), 1);
  EXPECT_FALSE(std::filesystem::exists(HostPath("HTOUT/log.txt")));

  // Committed again once the server takes it: the first output does not write a second record.
  server.Serve({{std::string(2, '\0')}});
  EXPECT_EQ(outputs_->Output(message), 1);
  server.Join();
  EXPECT_EQ(outputs_->GetRecordCount(0), 1);
  EXPECT_EQ(outputs_->GetRecordCount(2), 1);

  // A new entry runs every output again.
  server.Serve({{std::string(2, '\0')}});
  screen_.Set(2001, u"C3");
  EXPECT_EQ(outputs_->Output(message), 1);
  server.Join();
  EXPECT_EQ(outputs_->GetRecordCount(0), 2);
}

// A record stored whose upload header could not be written: the entry failed, and each retry of
// it writes only the header. The record is in the file once.
TEST_F(OutputTest, ARetryAfterAFailedHeaderWritesOnlyTheHeader) {
  Read({kRecordInsert});
  // A folder where the header goes: it cannot be written.
  MakeDir("device/KIV/HTOUT/001_002_Orders.hdr");
  std::u16string message;
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_EQ(outputs_->Output(message), kOutputFailed) << attempt;
    EXPECT_EQ(outputs_->GetRecordCount(0), 1) << attempt;
  }
  std::filesystem::remove(HostPath("HTOUT/001_002_Orders.hdr"));
  EXPECT_EQ(outputs_->Output(message), kOutputDone) << testing::CaseText(message);
  EXPECT_EQ(FileText("HTOUT/001_002_Orders.txt").substr(0, 6), u"B2    ");
  EXPECT_EQ(outputs_->GetRecordCount(0), 1);
  EXPECT_EQ(FileText("HTOUT/001_002_Orders.hdr").substr(0, 8), u"[DATA]\r\n");
  // The next entry is a new one.
  screen_.Set(2001, u"C3");
  EXPECT_EQ(outputs_->Output(message), kOutputDone);
  EXPECT_EQ(outputs_->GetRecordCount(0), 2);
}

// FILE_COPY that cannot copy tells so in words.
TEST_F(OutputTest, AFailedFileCopyNamesItsCause) {
  WriteUtf16("INI/_Msg.ini", u"[MESSAGE]\r\n11063=the file could not be copied\r\n");
  CKivOutputMan& outputs = Read({kFileCopy});  // no master file to copy
  std::u16string message;
  EXPECT_EQ(outputs.Output(message), kOutputFailed);
  EXPECT_EQ(message, u"the file could not be copied");
}

// An output that could only write a record of nothing, or of the wrong fields, refuses the
// entry with a box instead, and leaves no file or header behind.
TEST_F(OutputTest, AnEntryThatWouldBeAnEmptyRecordIsRefused) {
  const std::u16string tooLong(1100, u'x');
  struct Case {
    const char* name;
    std::function<void(Definition&)> change;
    std::u16string message;
    bool withoutDefinitions = false;
  };
  const Case cases[] = {
      {"no _DBDef.ini", [](Definition&) {}, u"no record layout", true},
      {"FIELDDEF names no table", [](Definition& d) { d.table = u"Nosuch"; }, u"no record layout"},
      // The line too long is named: the user learns which one to mend.
      {"DATA too long to read", [&](Definition& d) { d.data = u"$2001," + tooLong; },
       u"a line is too long:\r\n[OUTPUT_01] DATA"},
      {"SETFIELD too long to read", [&](Definition& d) { d.setField = u"CODE," + tooLong; },
       u"a line is too long:\r\n[OUTPUT_01] SETFIELD"},
      {"FILENAME too long to read", [&](Definition& d) { d.fileName = tooLong + u".txt"; },
       u"a line is too long:\r\n[OUTPUT_01] FILENAME"},
      {"ARG3 too long to read",
       [&](Definition& d) { d.arguments = u"ARG1=Driver={x};\r\nARG2=\r\nARG3=" + tooLong + u"\r\nARG4=\r\n"; },
       u"a line is too long:\r\n[OUTPUT_01] ARG3"},
      {"MODE too long to read", [&](Definition& d) { d.mode = u"INSERT" + std::u16string(1100, u' '); },
       u"a line is too long:\r\n[OUTPUT_01] MODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.withoutDefinitions) std::filesystem::remove(HostPath("INI/_DBDef.ini"));
    else WriteUtf16("INI/_DBDef.ini", kDefinitions);
    Definition definition = kRecordInsert;
    c.change(definition);
    ::testing::internal::CaptureStderr();
    CKivOutputMan& outputs = Read({definition});
    std::u16string message;
    EXPECT_EQ(outputs.Output(message), 0);
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty()) << "refused without a log line";
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(testing::TreeFiles(HostPath("HTOUT")).empty());
  }
}

TEST_F(OutputTest, AnOutputWithoutCommandWritesNoHeader) {
  Definition definition = kRecordInsert;
  definition.command = u"";
  CKivOutputMan& outputs = Read({definition});
  std::u16string message;
  ASSERT_EQ(outputs.Output(message), 1);
  EXPECT_TRUE(std::filesystem::exists(HostPath("HTOUT/001_002_Orders.txt")));
  EXPECT_FALSE(std::filesystem::exists(HostPath("HTOUT/001_002_Orders.hdr")));
}

TEST_F(OutputTest, FileNameValuesStayInTheOutputFolder) {
  Definition definition = kRecordInsert;
  definition.fileName = u"$2001,.txt";
  for (const char16_t* value : {u"..\\..\\INI\\_Msg", u"a/b", u"C:x", u".."}) {
    SCOPED_TRACE(testing::CaseText(value));
    screen_.Set(2001, value);
    CKivOutputMan& outputs = Read({definition});
    std::u16string message;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(outputs.Output(message), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("would leave the output folder"), std::string::npos);
  }
  EXPECT_EQ(testing::TreeFiles(HostPath("HTOUT")).size(), 0u);
  EXPECT_EQ(Content("device/KIV/INI/_Msg.ini").substr(0, 2), "\xFF\xFE");
}

TEST_F(OutputTest, AHeaderGoesBesideAFileWithoutExtension) {
  Definition definition = kRecordInsert;
  definition.fileName = u"ORDERS";
  CKivOutputMan& outputs = Read({definition});
  std::u16string message;
  ASSERT_EQ(outputs.Output(message), 1);
  EXPECT_EQ(FileText("HTOUT/ORDERS").substr(0, 6), u"B2    ");
  EXPECT_EQ(FileText("HTOUT/ORDERS.hdr").substr(0, 8), u"[DATA]\r\n");
}

TEST_F(OutputTest, DeletingTheLastRecordOfAnInsertFileRemovesItAndItsHeader) {
  WriteUtf16("HTOUT/001_002_Orders.txt", OrdersRecord(u"A1", u"Widget", u"3"));
  WriteUtf16("HTOUT/001_002_Orders.hdr", u"[DATA]\r\n");
  CKivOutputMan& outputs = Read({kRecordInsert});
  outputs.SetRecordAction(kDeleteRecord, 0);
  std::u16string message;
  ASSERT_EQ(outputs.Output(message), 1);
  EXPECT_FALSE(std::filesystem::exists(HostPath("HTOUT/001_002_Orders.txt")));
  EXPECT_FALSE(std::filesystem::exists(HostPath("HTOUT/001_002_Orders.hdr")));

  // An ADD file keeps its mark and gets its header.
  WriteUtf16("HTOUT/001_002_Orders.txt", OrdersRecord(u"A1", u"Widget", u"3"));
  CKivOutputMan& adding = Read({kRecordAdd});
  adding.SetRecordAction(kDeleteRecord, 0);
  ASSERT_EQ(adding.Output(message), 1);
  EXPECT_EQ(Content("device/KIV/HTOUT/001_002_Orders.txt"), "\xFF\xFE");
  EXPECT_TRUE(std::filesystem::exists(HostPath("HTOUT/001_002_Orders.hdr")));
}

TEST_F(OutputTest, IniOutputWritesEachValueAndReportsAFailedWrite) {
  Definition definition{u"INI", u"..\\SYSINI\\Printer.ini", u"", u"", u"", u"INI", u"$2001,$2002", u"0",
                        u"ARG1=SYS,SYS\r\nARG2=CODE,NAME\r\nARG3=\r\nARG4=\r\n", u""};
  CKivOutputMan& outputs = Read({definition});
  std::u16string message;
  ASSERT_EQ(outputs.Output(message), 1);
  EXPECT_EQ(FileText("SYSINI/Printer.ini"), u"[SYS]\r\nCODE=B2\r\nNAME=Gear\r\n");
  EXPECT_EQ(outputs.GetRecordCount(0), 0);

  std::filesystem::permissions(HostPath("SYSINI/Printer.ini"), std::filesystem::perms::owner_read);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(outputs.Output(message), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, u"cannot write");
}

TEST_F(OutputTest, FlashCopyFollowsTheFilesAndSkipsRealTimeOutputs) {
  kiv::termsys::Configure([](kiv::termsys::DeviceState& s) { s.systemNames[1] = u"\\Storage"; });
  MakeDir("device/Storage");
  Definition realTime = kRecordInsert;
  realTime.realTime = u"1";
  realTime.fileName = u"never.txt";
  CKivOutputMan& outputs = Read({kRecordInsert, realTime});
  std::u16string message;
  CKivOutput& file = *outputs.Outputs()[0];  // only this one runs: the other has no server
  file.SetEntry(win::SYSTEMTIME{2024, 3, 5, 1, 10, 5, 9, 0}, kNewEntry, -1, &outputs.Store());
  ASSERT_EQ(file.Output(message, &screen_), 1);
  ASSERT_EQ(outputs.FlashCopy(), 1);
  EXPECT_EQ(Content("device/Storage/KIVML/HTOUT/001_002_Orders.txt"), Content("device/KIV/HTOUT/001_002_Orders.txt"));
  EXPECT_EQ(Content("device/Storage/KIVML/HTOUT/001_002_Orders.hdr"), Content("device/KIV/HTOUT/001_002_Orders.hdr"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "device/Storage/KIVML/HTOUT/never.txt"));

  // Sent and deleted: the backup goes too.
  std::filesystem::remove(HostPath("HTOUT/001_002_Orders.txt"));
  std::filesystem::remove(HostPath("HTOUT/001_002_Orders.hdr"));
  ASSERT_EQ(outputs.FlashCopy(), 1);
  EXPECT_FALSE(std::filesystem::exists(root_ / "device/Storage/KIVML/HTOUT/001_002_Orders.txt"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "device/Storage/KIVML/HTOUT/001_002_Orders.hdr"));
}

}  // namespace
}  // namespace kiv::app
