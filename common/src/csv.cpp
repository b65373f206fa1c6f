/*
 * Reads CSV fields one after another from a line in the caller's buffer, which it changes: each
 * field is ended and unquoted in place, and the cursor moves on to the next. The text and number
 * readers all go through csv_gettexttype. AfxExtractSubInt stands apart and leaves its text
 * unchanged.
 */
#include "common/csv.h"

#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace kiv::cmn {
namespace {

// Replaces each pair of adjacent quotes by one, left to right, in place.
void CollapseDoubledQuotes(char16_t* field) {
  char16_t* out = field;
  for (const char16_t* in = field; *in != 0; ++in) {
    *out++ = *in;
    if (in[0] == u'"' && in[1] == u'"') ++in;
  }
  *out = 0;
}

}  // namespace

char16_t* csv_gettexttype(char16_t** cursor, int* type) {
  char16_t* const start = cursor != nullptr ? *cursor : nullptr;
  if (start == nullptr || *start == 0) {
    if (type != nullptr) *type = kCsvNoField;
    return nullptr;
  }
  const bool quoted = *start == u'"';
  bool inQuotes = false;
  char16_t* stop = start;
  for (; *stop != 0 && *stop != u'\r' && *stop != u'\n'; ++stop) {
    if (*stop == u'"') {
      // A doubled quote switches this twice and so leaves it as it was; a comma after it still
      // counts as inside.
      inQuotes = !inQuotes;
    } else if (*stop == u',' && !(quoted && inQuotes)) {
      break;
    }
  }
  *cursor = *stop == u',' ? stop + 1 : stop;
  *stop = 0;

  char16_t* field = start;
  int fieldType = kCsvPlainField;
  if (quoted) {
    fieldType = kCsvQuotedField;
    ++field;
    const std::size_t length = std::char_traits<char16_t>::length(field);
    if (length > 0 && field[length - 1] == u'"') field[length - 1] = 0;
  }
  // Runs after the outer quotes are gone: "a,""b""" has become a,""b"" and ends as a,"b".
  CollapseDoubledQuotes(field);
  if (type != nullptr) *type = fieldType;
  return field;
}

char16_t* csv_gettext(char16_t** cursor) { return csv_gettexttype(cursor, nullptr); }

const char16_t* Kiv_CsvGetFldText(char16_t** cursor) {
  const char16_t* field = csv_gettext(cursor);
  return field != nullptr ? field : u"";
}

std::int32_t Kiv_CsvGetFldLong(char16_t** cursor) {
  const char16_t* field = csv_gettext(cursor);
  return field != nullptr ? kiv::text::ParseLong(field) : 0;
}

int AfxExtractSubInt(const char16_t* text, int index, char16_t separator) {
  if (text == nullptr || index < 0) return 0;
  std::u16string_view rest(text);
  // Index counts from 0: in 10,20,30 index 1 gives 20.
  for (int i = 0; i < index; ++i) {
    const std::size_t next = rest.find(separator);
    if (next == std::u16string_view::npos) return 0;
    rest.remove_prefix(next + 1);
  }
  return kiv::text::ParseLong(rest.substr(0, rest.find(separator)));
}

}  // namespace kiv::cmn
