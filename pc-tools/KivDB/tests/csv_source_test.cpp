#include <gtest/gtest.h>
#include <sys/stat.h>

#include "applied_pairs.h"
#include "db_fixture.h"
#include "platform/codepage/codepage.h"

namespace kiv::db::testing {
namespace {

using kiv::cmn::testing::ReadBytes;

constexpr char kHeader[] = "code,name\r\n";

class CsvSourceTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    MakeFile("C/data/Csv/DATA.csv", std::string(kHeader) + "1,a\r\n\"2\",\"b,\"\"c\"\"\"\r\n");
    MakeFile("C/data/Csv/other.csv", "x\n1\n");
    StartWrapper();
    ASSERT_EQ(odbc_->Connect(kTextConnect), kOdbcOk);
  }
  std::string Data() { return ReadBytes(root_ / "C/data/Csv/DATA.csv"); }
  std::int32_t Exec(std::u16string_view text, std::vector<std::u16string> params = {}) {
    std::u16string result;
    return odbc_->ExecDirect({std::u16string(text), std::move(params)}, result);
  }
};

TEST_F(CsvSourceTest, StatementsRewriteOnlyTheirFileWithQuotedCrLfRows) {
  EXPECT_EQ(Exec(u"INSERT INTO [DATA.csv] ([code],[name]) VALUES (?, ?)", {u"3", u"O'Neil \"Jr\""}), kOdbcOk);
  EXPECT_EQ(Data(), std::string(kHeader) + "\"1\",\"a\"\r\n\"2\",\"b,\"\"c\"\"\"\r\n\"3\",\"O'Neil \"\"Jr\"\"\"\r\n");
  EXPECT_EQ(ReadBytes(root_ / "C/data/Csv/other.csv"), "x\n1\n");
  std::u16string result;
  EXPECT_EQ(odbc_->Select(u"SELECT [name] FROM [DATA.csv] WHERE [code]='2'", result), kOdbcOk);
  EXPECT_EQ(result, u"b,\"c\"");
}

TEST_F(CsvSourceTest, LinkedFilesAreNoTables) {
  MakeFile("C/outside.csv", "secret\r\nvalue\r\n");
  std::filesystem::create_symlink(root_ / "C/outside.csv", root_ / "C/data/Csv/LINK.csv");
  odbc_->Disconnect();
  ASSERT_EQ(odbc_->Connect(kTextConnect), kOdbcOk);
  std::u16string result;
  EXPECT_EQ(odbc_->Select(u"SELECT * FROM [LINK.csv]", result), kOdbcExec);
  EXPECT_EQ(result, u"");
}

TEST_F(CsvSourceTest, DeleteKeepsTheHeaderLine) {
  EXPECT_EQ(Exec(u"DELETE FROM [DATA.csv]"), kOdbcOk);
  EXPECT_EQ(Data(), kHeader);
}

TEST_F(CsvSourceTest, FileChangesOnlyWhenTheWholeUnitSucceeds) {
  const std::string before = Data();
  EXPECT_EQ(odbc_->AutoCommit(false), 0);
  EXPECT_EQ(Exec(u"INSERT INTO [DATA.csv] VALUES (?, ?)", {u"3", u"c"}), kOdbcOk);
  EXPECT_EQ(Data(), before);
  EXPECT_EQ(Exec(u"INSERT INTO [MISSING.csv] VALUES (?)", {u"x"}), kOdbcExec);
  EXPECT_EQ(odbc_->Commit(false), 0);
  EXPECT_EQ(Data(), before);
  EXPECT_EQ(Exec(u"INSERT INTO [DATA.csv] VALUES (?, ?)", {u"4", u"d"}), kOdbcOk);
  EXPECT_EQ(odbc_->Commit(true), 0);
  EXPECT_EQ(Data(), std::string(kHeader) + "\"1\",\"a\"\r\n\"2\",\"b,\"\"c\"\"\"\r\n\"4\",\"d\"\r\n");
  // A unit left open is dropped at disconnect, and the folder connects again.
  EXPECT_EQ(Exec(u"DELETE FROM [DATA.csv]"), kOdbcOk);
  odbc_->Disconnect();
  EXPECT_EQ(odbc_->Connect(kTextConnect), kOdbcOk);
  EXPECT_NE(Data(), kHeader);
}

TEST_F(CsvSourceTest, RecordsWiderThanTheHeaderKeepTheirValues) {
  MakeFile("C/data/Csv/WIDE.csv", "a\r\n1,2\r\n");
  odbc_->Disconnect();
  ASSERT_EQ(odbc_->Connect(kTextConnect), kOdbcOk);
  EXPECT_EQ(Exec(u"INSERT INTO [WIDE.csv] ([a]) VALUES (?)", {u"3"}), kOdbcOk);
  EXPECT_EQ(ReadBytes(root_ / "C/data/Csv/WIDE.csv"), "a\r\n\"1\",\"2\"\r\n\"3\",\"\"\r\n");
}

TEST_F(CsvSourceTest, ReadOnlyFileIsNotWritten) {
  const std::string before = Data();
  ::chmod((root_ / "C/data/Csv/DATA.csv").c_str(), 0444);
  EXPECT_EQ(Exec(u"DELETE FROM [DATA.csv]"), kOdbcExec);
  std::u16string error;
  EXPECT_GT(odbc_->GetSQLErrMsg(error), 0);
  EXPECT_EQ(Data(), before);
}

TEST_F(CsvSourceTest, AnsiFilesStayAnsi) {
  const std::string header = kiv::codepage::Utf16ToAnsi(u"\u30B3\u30FC\u30C9,\u540D\u524D\r\n");
  MakeFile("C/data/Csv/JP.csv", header);
  odbc_->Disconnect();
  ASSERT_EQ(odbc_->Connect(kTextConnect), kOdbcOk);
  EXPECT_EQ(Exec(u"INSERT INTO [JP.csv] ([\u30B3\u30FC\u30C9],[\u540D\u524D]) VALUES (?, ?)", {u"1", u"\u8868"}),
            kOdbcOk);
  EXPECT_EQ(ReadBytes(root_ / "C/data/Csv/JP.csv"), header + kiv::codepage::Utf16ToAnsi(u"\"1\",\"\u8868\"\r\n"));
}

// A unit's files are replaced in one step: a replacement that died once its journal was in
// place is finished at the next load, one that died before is dropped, whatever of it was
// written.
TEST_F(CsvSourceTest, AReplacementThatDiedIsFinishedOnceDecidedAndDroppedBefore) {
  const std::string before = std::string(kHeader) + "1,a\r\n";
  const std::string after = std::string(kHeader) + "9,z\r\n";
  const struct {
    const char* name;
    bool journal;     // the journal was in place
    bool firstMoved;  // DATA.csv had its new content already
    const char* expected;
  } cases[] = {{"decided, half renamed", true, true, "9"}, {"decided, none renamed", true, false, "9"},
               {"not decided", false, false, "1"}};
  for (const auto& c : cases) {
    odbc_->Disconnect();
    MakeFile("C/data/Csv/DATA.csv", c.firstMoved ? after : before);
    MakeFile("C/data/Csv/other.csv", "x\n1\n");
    if (!c.firstMoved) MakeFile("C/data/Csv/DATA.csv.kiv$new", after);
    MakeFile("C/data/Csv/other.csv.kiv$new", "x\n2\n");
    if (c.journal) MakeFile("C/data/Csv/kiv$commit", "DATA.csv.kiv$new\tDATA.csv\nother.csv.kiv$new\tother.csv\nend\n");
    ASSERT_EQ(odbc_->Connect(kTextConnect), kOdbcOk) << c.name;
    std::u16string code;
    std::u16string x;
    EXPECT_EQ(odbc_->Select(u"SELECT [code] FROM [DATA.csv]", code), kOdbcOk) << c.name;
    EXPECT_EQ(odbc_->Select(u"SELECT [x] FROM [other.csv]", x), kOdbcOk) << c.name;
    EXPECT_EQ(U8(code), c.expected) << c.name;
    EXPECT_EQ(U8(x), c.journal ? "2" : "1") << c.name;
    for (const char* left : {"DATA.csv.kiv$new", "other.csv.kiv$new", "kiv$commit"})
      EXPECT_FALSE(std::filesystem::exists(root_ / "C/data/Csv" / left)) << c.name << ": " << left;
  }
}

// The folder's record of stored pairs is written with the unit's tables and read on the next load.
TEST_F(CsvSourceTest, TheRecordOfStoredPairsIsStoredWithTheTables) {
  const AppliedKey key{u"001_002_\u8868.txt", std::u16string(64, u'a')};
  ASSERT_EQ(odbc_->AutoCommit(false), 0);
  bool found = true;
  std::int32_t ok = 0;
  ASSERT_TRUE(LookUpApplied(*odbc_, key, found, ok));
  EXPECT_FALSE(found);
  EXPECT_EQ(Exec(u"INSERT INTO [DATA.csv] VALUES (?, ?)", {u"3", u"c"}), kOdbcOk);
  ASSERT_TRUE(RecordApplied(*odbc_, key, 1));
  ASSERT_EQ(odbc_->Commit(true), 0);
  odbc_->Disconnect();
  ASSERT_EQ(odbc_->Connect(kTextConnect), kOdbcOk);
  ASSERT_TRUE(LookUpApplied(*odbc_, key, found, ok));
  EXPECT_TRUE(found);
  EXPECT_EQ(ok, 1);
  EXPECT_NE(Data().find("\"3\",\"c\""), std::string::npos);
}

}  // namespace
}  // namespace kiv::db::testing
