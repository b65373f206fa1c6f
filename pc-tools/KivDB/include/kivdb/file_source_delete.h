// Whole-table deletes on data sources that are plain files: a text-driver CSV file is emptied
// down to its header line, a spreadsheet sheet (a table of the book's mapped SQLite file) loses
// all its rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kivdb/kiv_odbc.h"
#include "kivdb/source_map.h"

namespace kiv::db {

// Result codes, also message numbers of KivMsgDM.ini.
inline constexpr std::int32_t kDeleteOk = 0;
inline constexpr std::int32_t kDeleteFileFailed = 8015;
// The statement names no table, a name that is not a plain file or sheet name ("..", path
// separators, quotes), or a DELETE with a condition after the table name.
inline constexpr std::int32_t kDeleteRefused = 8016;
// The connection string names no mapped book or folder (the ODBC wrapper's connect failure).
inline constexpr std::int32_t kDeleteNoSource = 8103;

// Keeps the first line of the file (Windows path text), bytes unchanged, line end written as
// CR LF; clears the read-only attribute first. The file is replaced in one step. 0 or
// kDeleteFileFailed.
std::int32_t KivDB_DeleteFileRecord(const std::u16string& filePath);

// A leading "DELETE FROM [name]" first statement on a file source, made into the statement
// that empties the whole table inside the request's own unit of work: a CSV file of a
// text-driver folder (a plain file name in that folder, found without regard to letter case;
// the file keeps its header line), the sheet's table of a book ([Sheet$] names table Sheet), or
// the table of a source redirected to an ODBC connection. Only whole tables are emptied:
// anything after the name is refused.
struct TableDelete {
  SqlStatement statement;
  std::u16string table;       // the table's name as the target knows it
  std::int32_t failure = 0;   // the message whose text answers a failure of the statement
};
// Whether a first statement is a table delete: it begins with "DELETE FROM " (letters compared
// without regard to case).
bool StartsWithDelete(std::u16string_view statement);

// 0 and `out`, or kDeleteRefused, kDeleteNoSource, or kDeleteFileFailed (no such CSV file).
std::int32_t ExcelDeleteRecord(const SourceMap& map, std::u16string_view connectionString,
                               std::u16string_view statement, TableDelete& out);

}  // namespace kiv::db
