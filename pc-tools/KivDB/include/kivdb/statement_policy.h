// Which statements the data server runs for terminals. Requests and uploads need one statement
// of the kinds SELECT, INSERT, UPDATE and DELETE; statements that create or attach files or
// change a database's settings (ATTACH, VACUUM INTO, PRAGMA, DDL) are refused unless KivDB.ini
// ([SQL] ALLOW, first keywords separated by commas) widens the list. The widening never holds
// for text folders: their in-memory database must not reach files elsewhere.
//
// Where a statement ends is decided by the grammar of the database that runs it, never by a
// reading of our own that could differ from it: PostgreSQL's own parser (libpg_query) for
// PostgreSQL, SQLite's own tokenizer for books and text folders. Only other ODBC data sources
// are read by our scanner, which takes the strictest reading of quotes and comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kivdb/source_map.h"

namespace kiv::db {

// The grammar that decides for a target.
enum class SqlGrammar { Postgres, Sqlite, Other };
SqlGrammar GrammarOf(const SourceTarget& target);

class StatementPolicy {
 public:
  // extraKinds: first keywords besides the four, e.g. "CREATE,DROP"; letter case ignored.
  explicit StatementPolicy(std::u16string_view extraKinds = {});

  // True for one statement whose first keyword is allowed, and for a statement holding nothing
  // but blanks and comments (the data source answers that itself). `sql` is the statement as
  // filled ('?' for bound values, bracketed names as written); it is checked in the form the
  // target runs it. A SELECT that stores its rows (SELECT ... INTO) counts as a table made.
  bool Allows(std::u16string_view sql, const SourceTarget& target) const;

  // The same for one grammar, on the text as the data source receives it.
  bool AllowsText(std::u16string_view sql, SqlGrammar grammar, bool textFolder) const;

 private:
  static bool IsRequestKind(const std::u16string& first);
  bool KindAllowed(const std::u16string& first, bool textFolder) const;

  std::vector<std::u16string> extra_;  // upper case
};

}  // namespace kiv::db
