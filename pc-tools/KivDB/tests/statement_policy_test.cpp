// Which statements the policy lets through, decided by each database's own grammar: texts that
// a reading of our own once took for one statement while the database ran two, and one text of
// each kind a terminal needs, which must still pass.
#include <gtest/gtest.h>

#include <string>

#include "kivdb/statement_policy.h"
#include "kivdb/sql_template.h"
#include "platform/text/text.h"

namespace kiv::db {
namespace {

constexpr SqlGrammar kPg = SqlGrammar::Postgres;
constexpr SqlGrammar kLite = SqlGrammar::Sqlite;
constexpr SqlGrammar kOther = SqlGrammar::Other;

struct Row {
  const char* why;
  std::u16string sql;
  SqlGrammar grammar;
  bool allowed;
};

const Row kRows[] = {
    // Texts that ran a second statement.
    {"E'' literal takes a backslash escape", u"SELECT E'\\'' ; DROP TABLE \"Victim\"; --'", kPg, false},
    {"E'' literal, our scanner", u"SELECT E'\\'' ; DROP TABLE \"Victim\"; --'", kOther, false},
    {"a name holding $ is no dollar quote", u"SELECT 1 AS x$y$; DROP TABLE \"Victim\"; SELECT 1 AS z$y$", kPg, false},
    {"a name holding $, SQLite", u"SELECT 1 AS x$y$; DROP TABLE \"Victim\"; SELECT 1 AS z$y$", kLite, false},
    {"a name holding $, our scanner", u"SELECT 1 AS x$y$; DROP TABLE \"Victim\"; SELECT 1 AS z$y$", kOther, false},
    {"a line comment ends at CR", u"SELECT 1 --\r; DROP TABLE \"Victim\"", kPg, false},
    {"a line comment ends at CR, our scanner", u"SELECT 1 --\r; DROP TABLE \"Victim\"", kOther, false},
    {"block comments nest", u"SELECT 1 /* /* */ ' */ ; DROP TABLE \"Victim\"; --'", kPg, false},
    {"block comments nest, our scanner", u"SELECT 1 /* /* */ ' */ ; DROP TABLE \"Victim\"; --'", kOther, false},
    {"dollar-quoted text", u"SELECT $a$'$a$; DROP TABLE \"Victim\"; --'", kPg, false},
    {"a second statement after a marker", u"SELECT ?; DROP TABLE \"Victim\"", kPg, false},
    {"plain second statement", u"INSERT INTO t VALUES (1); DROP TABLE \"Victim\"", kLite, false},
    {"empty first statement", u"; DROP TABLE \"Victim\"", kLite, false},
    {"open literal", u"'); DROP TABLE \"Victim\"; --", kLite, false},
    {"SELECT INTO makes a table", u"SELECT code INTO copied FROM \"Orders\"", kPg, false},
    {"SELECT INTO, our scanner", u"SELECT code INTO copied FROM [Orders]", kOther, false},
    {"other kinds", u"DROP TABLE \"Victim\"", kPg, false},
    {"other kinds, SQLite", u"ATTACH DATABASE 'x.sqlite' AS other", kLite, false},
    {"other kinds, SQLite pragma", u"PRAGMA journal_mode=OFF", kLite, false},
    {"not PostgreSQL at all", u"SELECT 1 1", kPg, false},
    // One of each kind a terminal needs.
    {"insert", u"INSERT INTO \"Orders\" (code, qty) VALUES (?, ?)", kPg, true},
    {"insert, SQLite", u"INSERT INTO [Orders] (code, qty) VALUES (?, 5)", kLite, true},
    {"insert, our scanner", u"INSERT INTO [Orders] (code, qty) VALUES (?, 5)", kOther, true},
    {"update", u"UPDATE \"Orders\" SET qty = ? WHERE code = ?", kPg, true},
    {"update, SQLite", u"UPDATE [Orders] SET qty = ? WHERE code = ?;", kLite, true},
    {"delete", u"DELETE FROM \"Orders\" WHERE code = 'a;b'", kPg, true},
    {"delete, SQLite", u"DELETE FROM [Orders] WHERE code = 'a;b' -- done\n", kLite, true},
    {"select", u"SELECT code, E'\\';' FROM \"Orders\" WHERE code = $x$;$x$", kPg, true},
    {"select with a CTE", u"WITH o AS (SELECT code FROM \"Orders\") SELECT * FROM o", kPg, true},
    {"select, SQLite", u"SELECT code FROM [Orders] WHERE code = ';' /* ; */", kLite, true},
    {"select, trailing semicolon and comment", u"SELECT 1; -- end", kLite, true},
    {"select, our scanner", u"SELECT code FROM [Orders] WHERE code = ';'", kOther, true},
    {"only a comment", u"-- nothing", kPg, true},
    {"only a comment, SQLite", u"/* nothing */", kLite, true},
};

TEST(StatementPolicy, EachDatabaseSplitsStatementsByItsOwnGrammar) {
  const StatementPolicy policy;
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.why) + ": " + kiv::text::Utf16ToUtf8(row.sql));
    EXPECT_EQ(policy.AllowsText(row.sql, row.grammar, false), row.allowed);
  }
}

TEST(StatementPolicy, WidenedKindsRunButNeverOnTextFolders) {
  const StatementPolicy policy(u"create, drop");
  for (const SqlGrammar grammar : {kPg, kLite, kOther}) {
    EXPECT_TRUE(policy.AllowsText(u"CREATE TABLE made (a TEXT)", grammar, false));
    EXPECT_FALSE(policy.AllowsText(u"CREATE TABLE made (a TEXT); DROP TABLE x", grammar, false));
  }
  EXPECT_FALSE(policy.AllowsText(u"CREATE TABLE made (a TEXT)", kLite, true));
  EXPECT_FALSE(policy.AllowsText(u"ALTER TABLE made ADD b TEXT", kPg, false));
}

// Templates are checked as every record fills them: a pasted value is a plain number, and a
// minus sign may not follow the template's own, where it would start a comment.
TEST(StatementPolicy, TemplatesAreCheckedInTheShapeEveryRecordFills) {
  EXPECT_EQ(SqlTemplate(u"INSERT INTO [T] VALUES ('%s', %s, '%%')").Shape(), u"INSERT INTO [T] VALUES (?, 0, '%')");
  const std::u16string sneaky = u"SELECT 1 -%s /*\n; DROP TABLE \"Victim\"; --*/";
  const StatementPolicy policy;
  EXPECT_TRUE(policy.AllowsText(SqlTemplate(sneaky).Shape(), kPg, false));
  SqlStatement statement;
  EXPECT_EQ(GetSqlString(statement, sneaky, u"-1", 0), kFillUnsafeValue);
  EXPECT_EQ(GetSqlString(statement, sneaky, u"1", 0), kFillOk);
  EXPECT_EQ(statement.text, u"SELECT 1 -1 /*\n; DROP TABLE \"Victim\"; --*/");
}

}  // namespace
}  // namespace kiv::db
