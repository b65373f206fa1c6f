// How connection strings that name Windows drivers reach real targets on this host: a
// spreadsheet book becomes one SQLite file, a text-driver folder a CSV target, any data source
// may be sent to an ODBC DSN instead. Settings live in KivDB.ini.
#pragma once

#include <cstdint>
#include <string>

namespace kiv::db {

struct SourceMap {
  // Filled by LoadSourceMap; its members are private to the data-source layer.
  std::u16string iniPath;
};

// Reads the mapping settings from KivDB.ini: 0, or non-zero when the settings are unusable.
std::int32_t LoadSourceMap(const std::u16string& kivDbIniPath, SourceMap& out);

}  // namespace kiv::db
