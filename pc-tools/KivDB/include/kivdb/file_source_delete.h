// Whole-table deletes on data sources that are plain files: a text-driver CSV file is emptied
// down to its header line, a spreadsheet sheet (a table of the book's mapped SQLite file) loses
// all its rows. The data source itself never sees the DELETE statement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
// Books and redirected sources: the ODBC wrapper's codes of its DELETE (8105 when it failed).

// Keeps the first line of the file (Windows path text), bytes unchanged, line end written as
// CR LF; clears the read-only attribute first. The file is replaced in one step. 0 or
// kDeleteFileFailed.
std::int32_t KivDB_DeleteFileRecord(const std::u16string& filePath);

// The delete of a leading "DELETE FROM [name]" first statement on a file source: a CSV file of
// a text-driver folder (a plain file name in that folder, found without regard to letter
// case), the sheet's table of the book's SQLite file ([Sheet$] names table Sheet), or the table
// of a source redirected to an ODBC connection. Only whole tables are emptied: anything after
// the name is refused. 0 when the rows are deleted, otherwise one of the codes above.
std::int32_t ExcelDeleteRecord(const SourceMap& map, std::u16string_view connectionString,
                               std::u16string_view statement);

}  // namespace kiv::db
