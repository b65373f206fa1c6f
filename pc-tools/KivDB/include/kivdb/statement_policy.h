// Which statements the data server runs for terminals: a request may read and write rows of its
// data source, nothing else. Requests and uploads need one statement of the kinds SELECT,
// INSERT, UPDATE and DELETE, calling the functions of the allow-list (sql_allow_list.h);
// statements that create or attach files or change a database's settings (ATTACH, VACUUM
// INTO, PRAGMA, SET, DDL) are refused unless KivDB.ini ([SQL] ALLOW, first keywords separated
// by commas) widens the list, and even then call listed functions only. The widening never
// holds for text folders: their in-memory database must not reach files elsewhere.
//
// The database that runs a statement decides what it is, never a reading of our own that could
// differ from it: PostgreSQL's own parser (libpg_query) gives the tree of every statement,
// kinds and function calls included; for books and text folders SQLite's own tokenizer tells
// where the statement ends, and SQLite's authorizer judges its functions as the connection
// compiles it (sqlite_guard.h). Only other ODBC data sources are read by our scanner, which
// takes the strictest reading of quotes and comments (their functions are theirs to judge).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kivdb/kiv_odbc.h"
#include "kivdb/source_map.h"

namespace kiv::db {

// The grammar that decides for a target.
enum class SqlGrammar { Postgres, Sqlite, Other };
SqlGrammar GrammarOf(const SourceTarget& target);

// What the policy makes of one statement.
struct Verdict {
  bool allowed = false;
  // Rows, or Widened for a kind KivDB.ini adds; the scope the data source judges it in.
  StatementScope scope = StatementScope::Rows;
  std::u16string why;  // a refusal's reason, for the log
};

class StatementPolicy {
 public:
  // extraKinds: first keywords besides the four, e.g. "CREATE,DROP"; letter case ignored.
  explicit StatementPolicy(std::u16string_view extraKinds = {});

  // Allowed: one statement whose kind is allowed, calling allowed functions, and a statement
  // holding nothing but blanks and comments (the data source answers that itself). `sql` is
  // exactly the text that runs ('?' for bound values, names in the target's form). A SELECT
  // that stores its rows (SELECT ... INTO) counts as a table made.
  Verdict Judge(std::u16string_view sql, const SourceTarget& target) const;

  // The same for one grammar.
  Verdict JudgeText(std::u16string_view sql, SqlGrammar grammar, bool textFolder) const;

 private:
  static bool IsRequestKind(const std::u16string& first);
  bool KindAllowed(const std::u16string& first, bool textFolder) const;

  std::vector<std::u16string> extra_;  // upper case
};

}  // namespace kiv::db
