// Which statements the policy lets through, decided by each database's own grammar: texts that
// a reading of our own once took for one statement while the database ran two, calls of
// functions beyond reading and writing rows, and one text of each kind a terminal needs, which
// must still pass.
#include <gtest/gtest.h>

#include <string>

#include "kivdb/statement_policy.h"
#include "kivdb/sql_template.h"
#include "statement_plan.h"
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
    EXPECT_EQ(policy.JudgeText(row.sql, row.grammar, false).allowed, row.allowed);
  }
}

// PostgreSQL's tree holds every call a statement makes: each function not on the allow-list is
// refused wherever it stands, and each kind of function a design's statements use still runs.
// (SQLite's functions are judged by its authorizer on the connection: kiv_odbc_test.)
TEST(StatementPolicy, PostgresStatementsCallListedFunctionsOnly) {
  const struct {
    const char* why;
    std::u16string sql;
    bool allowed;
  } rows[] = {
      {"settings", u"SELECT set_config('standard_conforming_strings', 'off', false)", false},
      {"settings, read", u"SELECT current_setting('search_path')", false},
      {"files", u"SELECT pg_read_file('/etc/hostname')", false},
      {"files, qualified", u"SELECT pg_catalog.pg_read_file('/etc/hostname')", false},
      {"files, in FROM", u"SELECT * FROM pg_ls_dir('.')", false},
      {"large objects", u"SELECT lo_import('/etc/passwd')", false},
      {"other servers", u"SELECT * FROM dblink('host=x', 'SELECT 1') AS t(a int)", false},
      {"a query run by a function", u"SELECT query_to_xml('DELETE FROM \"Victim\"', true, false, '')", false},
      {"a sleep in a condition", u"SELECT code FROM \"Orders\" WHERE pg_sleep(10) IS NULL", false},
      {"a call in an insert's values", u"INSERT INTO \"Orders\" (code) VALUES (pg_read_file('/etc/hostname'))", false},
      {"a call in a subquery", u"UPDATE \"Orders\" SET qty = (SELECT version())", false},
      {"a function of another schema", u"SELECT public.upper(code) FROM \"Orders\"", false},
      {"a quoted name is another function", u"SELECT \"Upper\"(code) FROM \"Orders\"", false},
      {"COPY", u"COPY \"Orders\" TO '/tmp/x'", false},
      {"SET", u"SET search_path TO other", false},
      {"DO", u"DO $$ BEGIN PERFORM 1; END $$", false},
      {"a statement of another kind inside", u"EXPLAIN ANALYZE DELETE FROM \"Orders\"", false},
      {"aggregates", u"SELECT count(*), sum(qty::int), max(code), string_agg(code, ',') FROM \"Orders\"", true},
      {"text", u"SELECT upper(code) || lower(code), trim(both ' ' from code), substring(code from 1 for 2), "
               u"lpad(code, 5, '0'), replace(code, 'a', 'b') FROM \"Orders\"", true},
      {"numbers", u"SELECT round(qty::numeric, 2), abs(-1), mod(7, 3), ceil(1.5) FROM \"Orders\"", true},
      {"dates", u"SELECT now(), CURRENT_TIMESTAMP, date_trunc('day', now()), extract(year from now()), "
                u"to_char(now(), 'YYYYMMDD')", true},
      {"conversions", u"SELECT CAST(? AS integer), ?::text, coalesce(code, ''), nullif(code, ''), to_number(?, '999')",
       true},
      {"a key from a sequence", u"INSERT INTO \"Orders\" (id, code) VALUES (nextval('ids'), ?)", true},
      {"rows written by a WITH", u"WITH gone AS (DELETE FROM \"Orders\" WHERE code = ? RETURNING code) "
                                 u"INSERT INTO \"Old\" SELECT code FROM gone", true},
  };
  const StatementPolicy policy;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.why) + ": " + kiv::text::Utf16ToUtf8(row.sql));
    const Verdict verdict = policy.JudgeText(row.sql, kPg, false);
    EXPECT_EQ(verdict.allowed, row.allowed) << kiv::text::Utf16ToUtf8(verdict.why);
  }
  // A kind KivDB.ini widens still calls listed functions only.
  const StatementPolicy widened(u"CREATE");
  EXPECT_EQ(widened.JudgeText(u"CREATE TABLE made AS SELECT upper(code) FROM \"Orders\"", kPg, false).scope,
            StatementScope::Widened);
  EXPECT_FALSE(widened.JudgeText(u"CREATE TABLE made AS SELECT pg_read_file('/etc/hostname')", kPg, false).allowed);
}

TEST(StatementPolicy, WidenedKindsRunButNeverOnTextFolders) {
  const StatementPolicy policy(u"create, drop");
  for (const SqlGrammar grammar : {kPg, kLite, kOther}) {
    EXPECT_TRUE(policy.JudgeText(u"CREATE TABLE made (a TEXT)", grammar, false).allowed);
    EXPECT_FALSE(policy.JudgeText(u"CREATE TABLE made (a TEXT); DROP TABLE x", grammar, false).allowed);
  }
  EXPECT_FALSE(policy.JudgeText(u"CREATE TABLE made (a TEXT)", kLite, true).allowed);
  EXPECT_FALSE(policy.JudgeText(u"ALTER TABLE made ADD b TEXT", kPg, false).allowed);
}

// What is judged is the text each record makes, with its update number filled in: a pasted
// value or a number can join a dollar-quote tag and end the quote elsewhere.
TEST(StatementPlan, EachStatementIsJudgedAsItRuns) {
  const StatementPolicy policy;
  const SourceTarget target{SourceKind::Odbc, true, u"Driver={PostgreSQL Unicode};Server=127.0.0.1;", {}, false};
  const StatementPlanner planner(policy, target);
  const SqlTemplate tagged = planner.Template(u"SELECT $a%s$ x $a1$ ; DROP TABLE \"Victim\"; SELECT $a1$ y $a%s$");
  SqlStatement statement;
  ASSERT_EQ(tagged.Fill(u"1\t1", 0, statement), kFillOk);
  EXPECT_FALSE(planner.Finish(statement).allowed);
  ASSERT_EQ(tagged.Fill(u"2\t2", 0, statement), kFillOk);
  EXPECT_TRUE(planner.Finish(statement).allowed);

  SqlStatement numbered{u"SELECT $a$ $a$UPDATE_NUMBER$ , $a$ ; DROP TABLE \"Victim\"; SELECT $a$ , $a$UPDATE_NUMBER$ $a$",
                        {}};
  EXPECT_FALSE(planner.PlanStatement(numbered).allowed);
  EXPECT_EQ(numbered.text.find(u"$UPDATE_NUMBER"), std::u16string::npos) << kiv::text::Utf16ToUtf8(numbered.text);

  // Names in the target's form, the number in text and values alike.
  SqlStatement insert{u"INSERT INTO [Orders$] (code, stamp) VALUES (?, '$UPDATE_NUMBER')", {u"x $UPDATE_NUMBER"}};
  EXPECT_TRUE(planner.PlanStatement(insert).allowed);
  const std::u16string number = insert.params[0].substr(2);
  EXPECT_EQ(insert.text, u"INSERT INTO \"Orders\" (code, stamp) VALUES (?, '" + number + u"')");
}

}  // namespace
}  // namespace kiv::db
