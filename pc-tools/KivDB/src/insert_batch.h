// Several rows of one plain INSERT in one statement: "INSERT ... VALUES (a, b)" run for n rows
// as "INSERT ... VALUES (a, b), (a, b), ..." with the rows' values bound in order. Only a
// statement whose VALUES tuple holds nothing but markers, literals and names is joined this
// way: a tuple with a subquery or a call could see the rows before it and must run row by row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kivdb/kiv_odbc.h"

namespace kiv::db {

// Where the VALUES tuple of a plain one-row INSERT begins ('('), or npos when the statement is
// not one (other kinds, a nested parenthesis or comment in the tuple, text after it).
std::size_t PlainInsertTuple(std::u16string_view sql);

// The statement for rows [first, first + count) of `rows`, all filled from one template whose
// text is rows[first].text with its tuple at `tuple`. The rows' values are moved into it.
SqlStatement JoinedInsert(std::vector<SqlStatement>& rows, std::size_t first, std::size_t count,
                          std::size_t tuple);

}  // namespace kiv::db
