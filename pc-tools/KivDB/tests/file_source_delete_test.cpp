#include "kivdb/file_source_delete.h"
#include "statement_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "db_fixture.h"

namespace kiv::db::testing {
namespace {

using kiv::cmn::testing::ReadBytes;

class FileSourceDeleteTest : public DbTest {
 protected:
  SourceMap Map() {
    MakeFile("C/KivDB/KivDB.ini", ini_);
    SourceMap map;
    EXPECT_EQ(LoadSourceMap(u"C:\\KivDB\\KivDB.ini", map), 0);
    return map;
  }
};

struct KeepCase {
  const char* name;
  std::string before;
  std::string after;
};

TEST_F(FileSourceDeleteTest, FileKeepsOnlyItsFirstLine) {
  const std::string longHeader(5000, 'h');
  const std::vector<KeepCase> cases = {
      {"records go", "code,name\r\n1,a\r\n2,b\r\n", "code,name\r\n"},
      {"line end becomes CR LF", "code\n1\n", "code\r\n"},
      {"double-byte text unchanged", "\x83\x52\x81\x5B\x83\x68\r\n1\r\n", "\x83\x52\x81\x5B\x83\x68\r\n"},
      {"empty file", "", ""},
      {"header without line end", "code", "code"},
      {"long header kept whole", longHeader + "\r\nx\r\n", longHeader + "\r\n"},
      {"UTF-16 file", std::string("\xFF\xFE" "a\0\r\0\n\0" "1\0\r\0\n\0", 14), std::string("\xFF\xFE" "a\0\r\0\n\0", 8)},
  };
  for (const auto& c : cases) {
    const auto file = MakeFile("C/data/Csv/T.csv", c.before);
    ::chmod(file.c_str(), 0444);
    EXPECT_EQ(KivDB_DeleteFileRecord(u"C:\\data\\Csv\\T.csv"), kDeleteOk) << c.name;
    EXPECT_EQ(ReadBytes(file), c.after) << c.name;
  }
  EXPECT_EQ(KivDB_DeleteFileRecord(u"C:\\data\\Csv\\None.csv"), kDeleteFileFailed);
}

struct DeleteCase {
  std::u16string_view connect;
  std::u16string_view statement;
  std::int32_t rc;
};

// The delete a statement asks for, run as the statement of a unit on the source.
std::int32_t RunDelete(CKivOdbc& odbc, const SourceMap& map, std::u16string_view connect, std::u16string_view statement) {
  TableDelete del;
  if (const std::int32_t rc = ExcelDeleteRecord(map, connect, statement, del); rc != kDeleteOk) return rc;
  SourceTarget target;
  const StatementPolicy policy;
  if (!ResolveSource(map, connect, target) || !StatementPlanner(policy, target).PlanStatement(del.statement).allowed)
    return kDeleteRefused;
  if (odbc.Connect(connect) != kOdbcOk) return kOdbcConnect;
  odbc.AllowRewriteOf(del.table);
  std::u16string result;
  const std::int32_t rc = odbc.ExecDirect(del.statement, result);
  odbc.Disconnect();
  return rc == kOdbcOk ? kDeleteOk : del.failure;
}

TEST_F(FileSourceDeleteTest, TextSourceDeletesStayInTheFolderAndEmptyWholeFiles) {
  const auto data = MakeFile("C/data/Csv/DATA.csv", "code\r\n1\r\n");
  ::chmod(data.c_str(), 0444);
  const auto outside = MakeFile("C/data/x.csv", "code\r\n1\r\n");
  std::filesystem::create_symlink(outside, root_ / "C/data/Csv/LINK.csv");
  StartWrapper();
  const SourceMap map = Map();
  static constexpr std::array<DeleteCase, 9> kCases = {{
      {kTextConnect, u"DELETE FROM [LINK.csv]", kDeleteFileFailed},
      {kTextConnect, u"DELETE FROM [..\\x.csv]", kDeleteRefused},
      {kTextConnect, u"DELETE FROM [../x.csv]", kDeleteRefused},
      {kTextConnect, u"DELETE FROM [DATA.csv] WHERE code='1'", kDeleteRefused},
      {kTextConnect, u"DELETE FROM DATA.csv", kDeleteRefused},
      {kTextConnect, u"DELETE FROM [NONE.csv]", kDeleteFileFailed},
      {u"Driver={Microsoft Text Driver (*.txt; *.csv)};dbq=C:\\;", u"DELETE FROM [DATA.csv]", kDeleteNoSource},
      {u"Driver={Microsoft Text Driver (*.txt; *.csv)};dbq=C:\\data\\Csv\\..\\..;", u"DELETE FROM [x.csv]",
       kDeleteNoSource},
      {kTextConnect, u"delete from [data.CSV];", kDeleteOk},
  }};
  for (const auto& c : kCases) EXPECT_EQ(RunDelete(*odbc_, map, c.connect, c.statement), c.rc) << U8(c.statement);
  // A read-only file is emptied all the same, as a user's delete of the records would.
  EXPECT_EQ(ReadBytes(data), "code\r\n");
  EXPECT_EQ(ReadBytes(outside), "code\r\n1\r\n");
}

TEST_F(FileSourceDeleteTest, BookDeleteEmptiesTheSheetTable) {
  SqliteBook("CREATE TABLE Sheet1 (a); INSERT INTO Sheet1 VALUES (1),(2); CREATE TABLE Other (a); INSERT INTO Other VALUES (3);");
  StartWrapper();
  const SourceMap map = Map();
  EXPECT_EQ(RunDelete(*odbc_, map, kBookConnect, u"DELETE FROM [Sheet1$]"), kDeleteOk);
  EXPECT_EQ(RunDelete(*odbc_, map, kBookConnect, u"DELETE FROM [Sheet1$] WHERE a=1"), kDeleteRefused);
  EXPECT_EQ(RunDelete(*odbc_, map, kBookConnect, u"DELETE FROM [Missing$]"), kOdbcExec);
  EXPECT_EQ(SqliteBook("SELECT (SELECT count(*) FROM Sheet1) || ',' || (SELECT count(*) FROM Other);"), "0,1\n");
}

}  // namespace
}  // namespace kiv::db::testing
