#include "kivdb/sql_template.h"

namespace kiv::db {

// Placeholder until template filling lands.
bool GetSqlStringData(std::u16string& value, std::u16string_view, std::int32_t) {
  value.clear();
  return false;
}

std::int32_t GetSqlString(SqlStatement&, std::u16string_view, std::u16string_view, std::int32_t) { return 0; }

}  // namespace kiv::db
