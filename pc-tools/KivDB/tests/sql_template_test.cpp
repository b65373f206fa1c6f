#include "kivdb/sql_template.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/text/text.h"

namespace kiv::db {
namespace {

std::string U8(std::u16string_view s) { return kiv::text::Utf16ToUtf8(s); }

struct FieldCase {
  std::u16string_view data;
  std::int32_t field;
  bool found;
  std::u16string_view value;
};

TEST(SqlStringDataTest, TakesTrimsAndQuotesOneField) {
  static constexpr std::array<FieldCase, 8> kCases = {{
      {u"a\tO'Neil  ", 1, true, u"O''Neil"},
      {u"a\tb\r\n", 1, true, u"b"},
      {u"a\t \u3000x\u3000\t", 1, true, u" \u3000x"},  // leading white space stays
      {u"a\t", 1, true, u""},
      {u"a", 1, false, u""},
      {u"a", -1, false, u""},
      {u"", 0, true, u""},
      {u"x\v\f", 0, true, u"x"},
  }};
  for (const auto& c : kCases) {
    std::u16string value = u"before";
    EXPECT_EQ(GetSqlStringData(value, c.data, c.field), c.found) << U8(c.data);
    if (c.found) {
      EXPECT_EQ(value, c.value) << U8(c.data);
    }
  }
}

struct FillCase {
  const char* name;
  std::u16string_view templateSource;
  std::u16string_view data;
  std::int32_t firstField;
  std::int32_t rc;
  std::u16string_view text;  // the statement handed to the driver
  std::vector<std::u16string> params;
  std::u16string_view shown;  // as the textual fill writes it
};

TEST(SqlStringTest, FillsTemplatesSafely) {
  const std::vector<FillCase> cases = {
      {"quoted values are bound", u"INSERT INTO [DATA.csv] VALUES ('%s','%s')", u"CMD\tA\tO'Neil  ", 1, kFillOk,
       u"INSERT INTO [DATA.csv] VALUES (?,?)", {u"A", u"O'Neil"}, u"INSERT INTO [DATA.csv] VALUES ('A','O''Neil')"},
      {"no first field: untouched", u"INSERT INTO T VALUES ('%s')", u"CMD\tconn\ttemplate", 3, kFillOk, u"keep", {},
       u"keep"},
      {"one empty field, no conversions", u"DELETE FROM T", u"CMD\tconn\ttemplate\t", 3, kFillOk, u"DELETE FROM T",
       {}, u"DELETE FROM T"},
      {"index list in comment marks", u"UPDATE T SET A='%s' WHERE B='%s'\t/*2,0*/", u"f0\tf1\tf2", 0, kFillOk,
       u"UPDATE T SET A=? WHERE B=?", {u"f2", u"f0"}, u"UPDATE T SET A='f2' WHERE B='f0'"},
      {"empty index item reads 0", u"VALUES ('%s','%s','%s')\t 1,,3 ", u"a\tb\tc\td", 0, kFillOk,
       u"VALUES (?,?,?)", {u"b", u"a", u"d"}, u"VALUES ('b','a','d')"},
      {"index list stops at a missing field", u"VALUES ('%s')\t//0,9//", u"a\tb", 0, kFillOk, u"VALUES (?)", {u"a"},
       u"VALUES ('a')"},
      {"trailing CR LF trimmed", u"VALUES ('%s')", u"x\tlast\r\n", 1, kFillOk, u"VALUES (?)", {u"last"},
       u"VALUES ('last')"},
      {"literal around the value", u"WHERE K LIKE 'it''s %s%%' AND P='%%'", u"v", 0, kFillOk,
       u"WHERE K LIKE ? AND P='%'", {u"it's v%"}, u"WHERE K LIKE 'it''s v%' AND P='%'"},
      {"number outside quotes", u"UPDATE T SET N=%s WHERE K='%s'", u"-12.5\tk", 0, kFillOk,
       u"UPDATE T SET N=-12.5 WHERE K=?", {u"k"}, u"UPDATE T SET N=-12.5 WHERE K='k'"},
      {"quotes and brackets in names", u"SELECT \"a'%%\", [b'] FROM T WHERE c='%s'", u"v", 0, kFillOk,
       u"SELECT \"a'%\", [b'] FROM T WHERE c=?", {u"v"}, u"SELECT \"a'%\", [b'] FROM T WHERE c='v'"},
      {"text outside quotes refused", u"UPDATE T SET N=%s", u"1; DROP TABLE T", 0, kFillUnsafeValue, u"keep", {},
       u"keep"},
      {"empty value outside quotes refused", u"UPDATE T SET N=%s", u"", 0, kFillUnsafeValue, u"keep", {}, u"keep"},
      {"fewer values than places", u"VALUES ('%s','%s')", u"only", 0, kFillTooFewValues, u"keep", {}, u"keep"},
      {"other conversions refused", u"VALUES ('%d')", u"1", 0, kFillBadTemplate, u"keep", {}, u"keep"},
      {"printf width refused", u"VALUES ('%10s')", u"1", 0, kFillBadTemplate, u"keep", {}, u"keep"},
      {"lone percent at the end", u"VALUES ('%s') %", u"1", 0, kFillBadTemplate, u"keep", {}, u"keep"},
      {"open literal refused", u"VALUES ('%s", u"1", 0, kFillBadTemplate, u"keep", {}, u"keep"},
      {"marker of its own refused", u"VALUES ('%s', ?)", u"1", 0, kFillBadTemplate, u"keep", {}, u"keep"},
      {"marks in comments are no markers", u"INSERT INTO T /* why? '%s */ VALUES ('%s') -- ok?\n", u"1\tv", 0,
       kFillOk, u"INSERT INTO T /* why? '1 */ VALUES (?) -- ok?\n", {u"v"},
       u"INSERT INTO T /* why? '1 */ VALUES ('v') -- ok?\n"},
      {"update number passes as text", u"VALUES ('$UPDATE_NUMBER','%s')", u"$UPDATE_NUMBER", 0, kFillOk,
       u"VALUES ('$UPDATE_NUMBER',?)", {u"$UPDATE_NUMBER"}, u"VALUES ('$UPDATE_NUMBER','$UPDATE_NUMBER')"},
  };
  for (const auto& c : cases) {
    SqlStatement statement{u"keep", {}};
    EXPECT_EQ(GetSqlString(statement, c.templateSource, c.data, c.firstField), c.rc) << c.name;
    EXPECT_EQ(U8(statement.text), U8(c.text)) << c.name;
    EXPECT_EQ(statement.params, c.params) << c.name;
    EXPECT_EQ(U8(StatementText(statement)), U8(c.shown)) << c.name;
  }
}

TEST(SqlStringTest, TakesAtMost32Values) {
  std::u16string data;
  std::u16string templateText;
  std::vector<std::u16string> expected;
  for (int i = 0; i < 40; ++i) {
    const std::u16string value = u"v" + kiv::text::Utf8ToUtf16(std::to_string(i));
    data += (i > 0 ? u"\t" : u"") + value;
    if (i < 32) expected.push_back(value);
  }
  for (int i = 0; i < 32; ++i) templateText += i > 0 ? u",'%s'" : u"'%s'";
  SqlStatement statement;
  EXPECT_EQ(GetSqlString(statement, templateText, data, 0), kFillOk);
  EXPECT_EQ(statement.params, expected);
  EXPECT_EQ(GetSqlString(statement, templateText + u",'%s'", data, 0), kFillTooFewValues);
}

}  // namespace
}  // namespace kiv::db
