#include "kivdb/file_source_delete.h"

namespace kiv::db {

std::int32_t KivDB_DeleteFileRecord(const std::u16string&) { return kDeleteFileFailed; }

std::int32_t ExcelDeleteRecord(const SourceMap&, std::u16string_view, std::u16string_view) {
  return kDeleteNoSource;
}

}  // namespace kiv::db
