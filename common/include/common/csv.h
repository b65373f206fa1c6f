// Field access in comma-separated lines and separator-split texts.
//
// The tokenizer cuts a writable, zero-terminated line in place: it writes terminators into it,
// removes quotes and hands out pointers into the line, which stay valid as long as the line.
// The caller keeps a cursor (a pointer into the line) that each call advances.
#pragma once

#include <cstdint>

namespace kiv::cmn {

// Field types reported by csv_gettexttype (the letters d, s and n).
inline constexpr int kCsvPlainField = 100;
inline constexpr int kCsvQuotedField = 115;
inline constexpr int kCsvNoField = 110;

// The next field, or null (type kCsvNoField) at the end of the line. A field ends at a comma
// (commas inside quotes count only when the field itself begins with a quote), CR, LF or the
// end of text; CR and LF end the line. A field that begins with a quote loses it and a closing
// quote; every doubled quote becomes one. type may be null.
char16_t* csv_gettexttype(char16_t** cursor, int* type);
char16_t* csv_gettext(char16_t** cursor);

// The next field, or an empty text when there is none (never null).
const char16_t* Kiv_CsvGetFldText(char16_t** cursor);
// The next field's leading decimal integer (white space and sign allowed), 0 when none.
std::int32_t Kiv_CsvGetFldLong(char16_t** cursor);

// Field index (from 0) of text split at each separator, as a leading decimal integer; 0 when
// the field does not exist or text is null.
int AfxExtractSubInt(const char16_t* text, int index, char16_t separator);

}  // namespace kiv::cmn
