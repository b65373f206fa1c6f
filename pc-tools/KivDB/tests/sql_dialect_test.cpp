#include "sql_dialect.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/text/text.h"

namespace kiv::db {
namespace {

struct NameCase {
  std::u16string_view sql;
  std::u16string_view sqlite;    // a book mapped to SQLite
  std::u16string_view postgres;  // a book redirected to PostgreSQL
};

TEST(BracketNamesTest, OnlyNamesOutsideLiteralsAndCommentsChange) {
  static constexpr std::array<NameCase, 6> kCases = {{
      {u"SELECT * FROM [Sheet1$] WHERE [key]='%s';", u"SELECT * FROM [Sheet1] WHERE [key]='%s';",
       u"SELECT * FROM \"Sheet1\" WHERE \"key\"='%s';"},
      {u"SELECT '[a$]', 'it''s [b]' FROM [T.csv]", u"SELECT '[a$]', 'it''s [b]' FROM [T.csv]",
       u"SELECT '[a$]', 'it''s [b]' FROM \"T.csv\""},
      {u"SELECT \"[x]\" -- [y]\n FROM [z]", u"SELECT \"[x]\" -- [y]\n FROM [z]", u"SELECT \"[x]\" -- [y]\n FROM \"z\""},
      {u"/* [c] */ SELECT [a\"b]", u"/* [c] */ SELECT [a\"b]", u"/* [c] */ SELECT \"a\"\"b\""},
      {u"SELECT [open", u"SELECT [open", u"SELECT [open"},
      {u"SELECT 'open [x]", u"SELECT 'open [x]", u"SELECT 'open [x]"},
  }};
  for (const auto& c : kCases) {
    const std::string sql = kiv::text::Utf16ToUtf8(c.sql);
    EXPECT_EQ(RewriteBracketNames(c.sql, {true, false}), c.sqlite) << sql;
    EXPECT_EQ(RewriteBracketNames(c.sql, {true, true}), c.postgres) << sql;
  }
}

}  // namespace
}  // namespace kiv::db
