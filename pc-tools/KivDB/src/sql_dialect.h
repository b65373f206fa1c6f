// Bracketed names of the Windows drivers ([Sheet$], [T.csv]) in the form a target accepts.
#pragma once

#include <string>
#include <string_view>

#include "kivdb/source_map.h"

namespace kiv::db {

struct NameStyle {
  bool dropSheetDollar = false;  // [Sheet$] names the table Sheet
  bool doubleQuotes = false;     // [x] becomes "x"
};

// The names a target accepts: SQLite keeps [name], ODBC connections (PostgreSQL) get "name";
// a spreadsheet's [Sheet$] names the table Sheet.
NameStyle NameStyleOf(const SourceTarget& target);

// text between two quote characters, each quote inside doubled: a literal ('), a name (").
std::u16string Enquoted(std::u16string_view text, char16_t quote);

// Rewrites every [name] outside string literals, quoted names and comments.
std::u16string RewriteBracketNames(std::u16string_view sql, NameStyle style);

}  // namespace kiv::db
