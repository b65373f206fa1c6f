// Filling a statement template from a row of TAB-separated data values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kivdb/kiv_odbc.h"

namespace kiv::db {

// Field `field` of the TAB-separated data, trailing white space removed and quotes doubled:
// true when the data holds that field.
bool GetSqlStringData(std::u16string& value, std::u16string_view data, std::int32_t field);

// Fills the template source (template, optional TAB and index list) with the values from
// `firstField` on: 0 when the statement is filled or left as given (no value found), non-zero
// when the request is refused (fewer values than placeholders, or a conversion other than %s
// and %%).
std::int32_t GetSqlString(SqlStatement& statement, std::u16string_view templateSource,
                          std::u16string_view data, std::int32_t firstField);

}  // namespace kiv::db
