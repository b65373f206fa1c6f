#include "insert_batch.h"

#include "platform/text/text.h"

namespace kiv::db {
namespace {

bool IsWordChar(char16_t c) {
  return c == u'_' || c == u'$' || c > 0x7F || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z');
}

// The index after a quoted run that starts at `at` (', " or [), or npos when it does not end.
std::size_t SkipQuoted(std::u16string_view sql, std::size_t at) {
  const char16_t close = sql[at] == u'[' ? u']' : sql[at];
  for (std::size_t i = at + 1; i < sql.size(); ++i) {
    if (sql[i] != close) continue;
    if (close != u']' && i + 1 < sql.size() && sql[i + 1] == close) {
      ++i;  // a doubled quote inside
      continue;
    }
    return i + 1;
  }
  return std::u16string_view::npos;
}

}  // namespace

std::size_t PlainInsertTuple(std::u16string_view sql) {
  constexpr std::size_t npos = std::u16string_view::npos;
  std::size_t start = sql.find_first_not_of(u" \t\r\n");
  std::size_t end = sql.find_last_not_of(u" \t\r\n");
  if (start == npos || sql.size() - start < 6 || !kiv::text::EqualsNoCase(sql.substr(start, 6), u"INSERT")) return npos;
  if (sql[end] != u')') return npos;
  // The first VALUES outside quotes, as a word.
  std::size_t values = npos;
  for (std::size_t i = start; i < sql.size() && values == npos;) {
    const char16_t c = sql[i];
    if (c == u'\'' || c == u'"' || c == u'[') {
      i = SkipQuoted(sql, i);
      if (i == npos) return npos;
      continue;
    }
    if ((c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') || (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*'))
      return npos;
    if (i + 6 <= sql.size() && kiv::text::EqualsNoCase(sql.substr(i, 6), u"VALUES") && (i == 0 || !IsWordChar(sql[i - 1])) &&
        (i + 6 == sql.size() || !IsWordChar(sql[i + 6])))
      values = i + 6;
    ++i;
  }
  if (values == npos) return npos;
  const std::size_t tuple = sql.find_first_not_of(u" \t\r\n", values);
  if (tuple == npos || sql[tuple] != u'(') return npos;
  // Inside the tuple: quoted runs and anything but parentheses, comments and statement ends.
  for (std::size_t i = tuple + 1; i < end;) {
    const char16_t c = sql[i];
    if (c == u'\'' || c == u'"' || c == u'[') {
      i = SkipQuoted(sql, i);
      if (i == npos || i > end) return npos;
      continue;
    }
    if (c == u'(' || c == u')' || c == u';' || (c == u'-' && sql[i + 1] == u'-') || (c == u'/' && sql[i + 1] == u'*'))
      return npos;
    ++i;
  }
  return tuple;
}

SqlStatement JoinedInsert(std::vector<SqlStatement>& rows, std::size_t first, std::size_t count,
                          std::size_t tuple) {
  const SqlStatement& head = rows[first];
  const std::u16string_view text = head.text;
  const std::u16string_view tupleText = text.substr(tuple, text.find_last_of(u')') + 1 - tuple);
  SqlStatement joined;
  joined.text.reserve(text.size() + (tupleText.size() + 2) * (count - 1));
  joined.text = text.substr(0, text.find_last_of(u')') + 1);
  joined.params.reserve(head.params.size() * count);
  for (std::size_t r = first; r < first + count; ++r) {
    if (r > first) {
      joined.text += u", ";
      joined.text += tupleText;
    }
    for (std::u16string& value : rows[r].params) joined.params.push_back(std::move(value));
  }
  return joined;
}

}  // namespace kiv::db
