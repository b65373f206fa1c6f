// What a terminal's statement may do, in one place: read and write rows, with the functions the
// statements of a design use (aggregates, text, numbers, dates and times, conversions). Anything
// else a database offers through a statement (loading a library, reading or writing files,
// changing the session's settings, reaching other servers, making huge values) is refused,
// whatever the rights of the database user the server connects as.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace kiv::db {

// SQLite's authorizer actions of a statement that reads and writes rows (a function call is an
// action too: its name must be in kSqliteFunctions). The transaction actions are the ODBC
// driver's own BEGIN and COMMIT around the statement; a terminal's statement of those kinds is
// refused before it is made (statement_policy.h).
inline constexpr auto kSqliteRowActions =
    std::to_array<int>({SQLITE_SELECT, SQLITE_READ, SQLITE_INSERT, SQLITE_UPDATE, SQLITE_DELETE, SQLITE_RECURSIVE,
                        SQLITE_FUNCTION, SQLITE_TRANSACTION, SQLITE_SAVEPOINT});

// SQLite's functions as its authorizer names them (operators that are functions included: LIKE
// and GLOB, CURRENT_TIMESTAMP and the like).
inline constexpr auto kSqliteFunctions = std::to_array<std::string_view>({
    // aggregates and window functions
    "count", "sum", "total", "avg", "min", "max", "group_concat", "string_agg", "row_number", "rank", "dense_rank",
    // text
    "length", "lower", "upper", "substr", "substring", "trim", "ltrim", "rtrim", "replace", "instr", "char", "unicode",
    "printf", "format", "concat", "concat_ws", "like", "glob",
    // numbers
    "abs", "round", "sign", "ceil", "ceiling", "floor", "trunc", "mod",
    // dates and times
    "date", "time", "datetime", "julianday", "strftime", "unixepoch", "current_date", "current_time",
    "current_timestamp",
    // conversions and choices
    "coalesce", "ifnull", "nullif", "iif", "typeof", "hex",
    // the row an insert made, for the statement after it
    "last_insert_rowid",
});

// PostgreSQL's statements that read and write rows, as its parser names them; a statement of
// another kind anywhere in the tree (a data-changing WITH included) is refused.
inline constexpr auto kPostgresRowStatements =
    std::to_array<std::string_view>({"SelectStmt", "InsertStmt", "UpdateStmt", "DeleteStmt"});

// PostgreSQL's functions by name, unqualified or in pg_catalog (SQL syntax such as EXTRACT, TRIM
// or SUBSTRING ... FROM calls these too). COALESCE, NULLIF, GREATEST, LEAST, CASE, CAST and
// CURRENT_TIMESTAMP are expressions of their own, not calls.
inline constexpr auto kPostgresFunctions = std::to_array<std::string_view>({
    // aggregates and window functions
    "count", "sum", "avg", "min", "max", "string_agg", "array_agg", "bool_and", "bool_or", "every", "row_number", "rank",
    "dense_rank",
    // text
    "length", "char_length", "character_length", "octet_length", "lower", "upper", "initcap", "substr", "substring",
    "trim", "btrim", "ltrim", "rtrim", "lpad", "rpad", "replace", "translate", "concat", "concat_ws", "left", "right",
    "strpos", "position", "reverse", "split_part", "format", "overlay",
    // numbers
    "abs", "round", "trunc", "ceil", "ceiling", "floor", "mod", "sign", "div", "power", "sqrt",
    // dates and times
    "now", "date_trunc", "date_part", "extract", "age", "make_date", "make_timestamp", "to_char", "to_date",
    "to_timestamp", "timezone", "clock_timestamp",
    // conversions
    "to_number",
    // keys an insert takes from a sequence
    "nextval", "currval",
});

namespace allow_list_detail {
constexpr bool Listed(const auto& list, const auto& item) { return std::find(list.begin(), list.end(), item) != list.end(); }
}  // namespace allow_list_detail

constexpr bool SqliteFunctionAllowed(std::string_view name) {
  return allow_list_detail::Listed(kSqliteFunctions, name);
}
constexpr bool PostgresFunctionAllowed(std::string_view name) {
  return allow_list_detail::Listed(kPostgresFunctions, name);
}
constexpr bool PostgresStatementAllowed(std::string_view kind) {
  return allow_list_detail::Listed(kPostgresRowStatements, kind);
}
constexpr bool SqliteActionAllowed(int action) {
  return allow_list_detail::Listed(kSqliteRowActions, action);
}

static_assert(SqliteFunctionAllowed("upper") && !SqliteFunctionAllowed("load_extension"));
static_assert(PostgresFunctionAllowed("upper") && !PostgresFunctionAllowed("pg_read_file") &&
              !PostgresFunctionAllowed("set_config"));

}  // namespace kiv::db
