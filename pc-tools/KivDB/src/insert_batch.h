// Several rows of one plain INSERT in one statement: "INSERT ... VALUES (a, b)" run for n rows
// as "INSERT ... VALUES (a, b), (a, b), ..." with the rows' values bound in order. Only a
// statement whose VALUES tuple holds nothing but markers, literals and names is joined this
// way: a tuple with a subquery or a call could see the rows before it and must run row by row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kivdb/source_map.h"

namespace kiv::db {

// Whether the target's driver takes several rows in one INSERT: SQLite files, text folders and
// PostgreSQL; other ODBC drivers are not assumed to.
bool JoinsInserts(const SourceTarget& target);

// Where the VALUES tuple of a plain one-row INSERT begins ('('), or npos when the statement is
// not one (other kinds, a nested parenthesis or comment in the tuple, text after it).
std::size_t PlainInsertTuple(std::u16string_view sql);

// True for a plain INSERT of one or more such tuples (as JoinedInsertText makes them).
bool IsPlainInsert(std::u16string_view sql);

// The text that runs `count` rows of one filled INSERT whose tuple begins at `tuple`: the tuple
// repeated, the rows' values bound in row order.
std::u16string JoinedInsertText(std::u16string_view text, std::size_t tuple, std::size_t count);

}  // namespace kiv::db
