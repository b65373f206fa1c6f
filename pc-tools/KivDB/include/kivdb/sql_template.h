// Filling a statement template from a row of TAB-separated data values.
//
// The template's "%s" places take the values in order and "%%" stands for a percent sign;
// nothing else of the template is read as a conversion. A quoted literal holding "%s" becomes
// one '?' marker whose bound value is the literal as the textual fill would have stored it,
// so a value never becomes SQL text. A "%s" outside quotes takes only a plain number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kivdb/kiv_odbc.h"

namespace kiv::db {

inline constexpr std::int32_t kFillOk = 0;
inline constexpr std::int32_t kFillTooFewValues = 1;   // more "%s" than values found
inline constexpr std::int32_t kFillBadTemplate = 2;    // "%" + other than s or %, an open quote, a '?'
inline constexpr std::int32_t kFillUnsafeValue = 3;    // "%s" outside quotes, value not a plain number
inline constexpr int kMaxTemplateValues = 32;

// Field `field` of the TAB-separated data, trailing white space removed and quotes doubled:
// true when the data holds that field.
bool GetSqlStringData(std::u16string& value, std::u16string_view data, std::int32_t field);

// Fills the template source (template, optional TAB and index list) with the values from
// `firstField` on: kFillOk when the statement is filled or left as given (no value found);
// otherwise one of the codes above and the statement is left as given.
std::int32_t GetSqlString(SqlStatement& statement, std::u16string_view templateSource,
                          std::u16string_view data, std::int32_t firstField);

// The statement as the textual fill would have written it (each marker as its value in quotes,
// quotes doubled): for logs and replies, never for running.
std::u16string StatementText(const SqlStatement& statement);

}  // namespace kiv::db
