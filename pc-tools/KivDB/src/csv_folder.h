// A text-driver folder as tables of an in-memory SQLite database: every CSV file becomes a
// table named as the file ("T.csv"), its first line giving the column names. Tables changed by
// a unit of work are written back when it succeeds, each file replaced in one step.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kiv::db {

class CsvFolder {
 public:
  // Loads the folder's *.csv and *.txt files over the in-memory database of dbc. Files that do
  // not read as a table (no header line, repeated column names) are left out.
  bool Load(void* dbc, const std::filesystem::path& folder);

  // Writes the tables changed since the last flush, inside the open transaction; false when a
  // file could not be replaced (the caller then rolls back).
  bool Flush(void* dbc);

 private:
  struct FileForm {
    std::filesystem::path path;
    std::string headerLine;  // bytes as read, line end included
    enum class Encoding { Ansi, Utf8Bom, Utf16Le } encoding = Encoding::Ansi;
    std::size_t columns = 0;
  };
  bool LoadFile(void* dbc, const std::filesystem::path& path);
  bool WriteTable(void* dbc, const std::u16string& table, const FileForm& form);

  std::map<std::u16string, FileForm> tables_;  // by table name as created
};

}  // namespace kiv::db
