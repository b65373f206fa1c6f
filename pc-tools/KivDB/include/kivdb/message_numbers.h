// The numbers of KivMsgDM.ini the data server logs, shows or replies with, in one table: the
// message file the system ships holds a text for each (its test walks this table).
#pragma once

#include <array>
#include <cstdint>

#include "kivdb/file_append.h"
#include "kivdb/file_source_delete.h"
#include "kivdb/kiv_odbc.h"
#include "kivdb/upload_files.h"

namespace kiv::db {

// The texts upload processing reads at each Start: 8005 the navigator's title, 8006 and 8007 a
// pair's outcome and 8008 its records in the day log, 8009 and 8010 around the count of an
// upload's records, 8011 to 8014 the lines of a failed pair's message.
inline constexpr std::int32_t kUploadTextFirst = 8005;
inline constexpr std::int32_t kUploadTextLast = 8014;

inline constexpr std::array<std::int32_t, 21> kKivDBMessageNumbers = [] {
  std::array<std::int32_t, 21> numbers{kUploadIncomplete, kUploadNoDataFile, kAppendInUse,   kAppendFailed,
                                       kDeleteFileFailed, kDeleteRefused,    kOdbcNoEnv,     kOdbcNoDbc,
                                       kOdbcConnect,      kOdbcNoStmt,       kOdbcExec};
  for (std::int32_t n = kUploadTextFirst; n <= kUploadTextLast; ++n) numbers[11 + static_cast<std::size_t>(n - kUploadTextFirst)] = n;
  return numbers;
}();
static_assert(kKivDBMessageNumbers.back() == kUploadTextLast);

}  // namespace kiv::db
