// How connection strings that name Windows drivers reach real targets on this host: a
// spreadsheet book becomes one SQLite file, a text-driver folder a CSV target, any data source
// may be sent to an ODBC connection (PostgreSQL) instead. Settings live in KivDB.ini, section
// [DBMAP]:
//   ROOT01, ROOT02, ...   folders that books and text folders must lie in (Windows path text,
//                         relative to the folder of KivDB.ini); none: that folder itself
//   SOURCE01, ...         a data source: the dbq path as the connection string writes it, or the
//                         whole connection string when it has no dbq part (letter case ignored)
//   TARGET01, ...         the ODBC connection string used instead for SOURCE of the same number
//   WAL                   1: the books' SQLite files run in write-ahead-log mode (default 0);
//                         either way every commit is synced to the disk in full
// Numbered lists end at their first empty key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::db {

struct SourceMap {
  std::u16string iniPath;
  std::u16string baseFolder;  // Windows path text relative dbq paths are joined to
  std::vector<std::filesystem::path> roots;  // host folders, canonical
  struct Redirect {
    std::u16string source;
    std::u16string target;
  };
  std::vector<Redirect> redirects;
  bool walBooks = false;
};

enum class SourceKind { Book, TextFolder, Odbc };

// Where one connection string leads.
struct SourceTarget {
  SourceKind kind = SourceKind::Odbc;
  bool namedBook = false;            // the connection string names a spreadsheet driver
  std::u16string driverConnect;      // what the driver manager is given
  std::filesystem::path hostPath;    // the book's SQLite file or the text folder
  bool walBook = false;              // a book in write-ahead-log mode
};

// Reads the mapping settings from KivDB.ini: 0, or non-zero when the settings are unusable.
std::int32_t LoadSourceMap(const std::u16string& kivDbIniPath, SourceMap& out);

// The dbq part of a connection string ("dbq=" compared without letter case), empty when none.
std::u16string ConnectDbq(std::u16string_view connectionString);

// Whether an ODBC connection string names PostgreSQL's driver.
bool NamesPostgres(std::u16string_view driverConnect);

// Whether the connection string names the text driver.
bool IsTextDriver(std::u16string_view connectionString);

// The host path of a dbq path: joined to the base folder, mapped, and inside one of the roots;
// false otherwise.
bool ResolveDataPath(const SourceMap& map, std::u16string_view dbq, std::filesystem::path& out);

// The target of a connection string; false when it maps to nothing usable (unknown driver,
// path outside the roots, missing book or folder).
bool ResolveSource(const SourceMap& map, std::u16string_view connectionString, SourceTarget& out);

}  // namespace kiv::db
