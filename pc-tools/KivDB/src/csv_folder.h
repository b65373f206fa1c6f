// A text-driver folder as tables of an in-memory SQLite database: every CSV file becomes a
// table named as the file ("T.csv"), its first line giving the column names. Tables changed by
// a unit of work are written back when it succeeds, all of its files replaced in one step
// (FolderCommit). The folder's record of stored upload pairs is the table "kiv$applied", kept
// in a file of that name beside the tables and written in the same step as they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kiv::db {

class CsvFolder {
 public:
  // Finishes or drops a replacement of files that died, then loads the folder's *.csv and *.txt
  // files and its record of stored pairs over the in-memory database of dbc. Files that do not
  // read as a table (no header line, repeated column names) are left out.
  bool Load(void* dbc, const std::filesystem::path& folder);

  // Writes the tables changed since the last flush, inside the open transaction; false when a
  // file could not be replaced (the caller then rolls back).
  bool Flush(void* dbc);

  // Whether the folder's table files differ from what was loaded or last written here (a file
  // added, removed or changed by another program), or a replacement is left to finish.
  bool Stale() const;

  // The table's file may be rewritten even when it is read-only (its attribute is cleared).
  void AllowRewrite(std::u16string_view table);
  // Forgets the permissions of AllowRewrite (a unit rolled back).
  void ForgetRewrites() { rewritable_.clear(); }

 private:
  struct FileForm {
    std::filesystem::path path;
    std::string headerLine;  // bytes as read, line end included
    enum class Encoding { Ansi, Utf8Bom, Utf16Le } encoding = Encoding::Ansi;
    std::size_t columns = 0;
  };
  // What tells a file's content apart without reading it.
  struct Stamp {
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uintmax_t inode = 0;
    bool operator==(const Stamp&) const = default;
  };
  using Stamps = std::map<std::filesystem::path, Stamp>;
  static bool StampOf(const std::filesystem::path& path, Stamp& out);
  static Stamps TableFiles(const std::filesystem::path& folder);
  bool LoadFile(void* dbc, const std::filesystem::path& path);
  bool LoadRecord(void* dbc);
  bool MakeTable(void* dbc, const std::u16string& table, const std::vector<std::vector<std::u16string>>& records,
                 FileForm form);
  // The table's file as it is to be written; false when it cannot be read or may not be written.
  bool TableBytes(void* dbc, const std::u16string& table, const FileForm& form, std::string& bytes);

  std::filesystem::path folder_;
  std::map<std::u16string, FileForm> tables_;  // by table name as created
  Stamps stamps_;
  std::set<std::u16string> rewritable_;  // lower-case table names
  bool unfinished_ = false;               // a replacement of files is left to Load
};

}  // namespace kiv::db
