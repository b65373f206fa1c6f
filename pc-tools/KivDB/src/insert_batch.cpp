#include "insert_batch.h"

#include "kivdb/statement_policy.h"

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

// Where the first VALUES tuple of an INSERT begins ('('), or npos when the statement is not an
// INSERT with one.
std::size_t FirstTuple(std::u16string_view sql) {
  constexpr std::size_t npos = std::u16string_view::npos;
  std::size_t start = sql.find_first_not_of(u" \t\r\n");
  if (start == npos || sql.size() - start < 6 || !kiv::text::EqualsNoCase(sql.substr(start, 6), u"INSERT")) return npos;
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
  return tuple;
}

// The index after the tuple that begins at `at` ('('), or npos when it holds anything but
// quoted runs, markers, literals and names (a parenthesis, a comment, a statement end).
std::size_t TupleEnd(std::u16string_view sql, std::size_t at) {
  constexpr std::size_t npos = std::u16string_view::npos;
  for (std::size_t i = at + 1; i < sql.size();) {
    const char16_t c = sql[i];
    if (c == u')') return i + 1;
    if (c == u'\'' || c == u'"' || c == u'[') {
      i = SkipQuoted(sql, i);
      if (i == npos) return npos;
      continue;
    }
    if (c == u'(' || c == u';' || (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') ||
        (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*'))
      return npos;
    ++i;
  }
  return npos;
}

}  // namespace

bool JoinsInserts(const SourceTarget& target) {
  return target.kind != SourceKind::Odbc || GrammarOf(target) == SqlGrammar::Postgres;
}

std::size_t PlainInsertTuple(std::u16string_view sql) {
  constexpr std::size_t npos = std::u16string_view::npos;
  const std::size_t tuple = FirstTuple(sql);
  if (tuple == npos) return npos;
  const std::size_t end = TupleEnd(sql, tuple);
  if (end == npos || sql.find_first_not_of(u" \t\r\n", end) != npos) return npos;
  // A backslash or a dollar sign, which PostgreSQL may read as an escape or a quote where this
  // reading sees none, makes no tuple to repeat either: the joined text would not be the one
  // the policy judged, repeated.
  if (sql.substr(tuple, end - tuple).find_first_of(u"\\$") != npos) return npos;
  return tuple;
}

bool IsPlainInsert(std::u16string_view sql) {
  constexpr std::size_t npos = std::u16string_view::npos;
  std::size_t at = FirstTuple(sql);
  while (at != npos) {
    const std::size_t end = TupleEnd(sql, at);
    if (end == npos) return false;
    at = sql.find_first_not_of(u" \t\r\n", end);
    if (at == npos) return true;
    if (sql[at] != u',') return false;
    at = sql.find_first_not_of(u" \t\r\n", at + 1);
    if (at == npos || sql[at] != u'(') return false;
  }
  return false;
}

std::u16string JoinedInsertText(std::u16string_view text, std::size_t tuple, std::size_t count) {
  const std::size_t close = text.find_last_of(u')') + 1;
  const std::u16string_view tupleText = text.substr(tuple, close - tuple);
  std::u16string joined;
  joined.reserve(close + (tupleText.size() + 2) * (count - 1));
  joined = text.substr(0, close);
  for (std::size_t r = 1; r < count; ++r) {
    joined += u", ";
    joined += tupleText;
  }
  return joined;
}

}  // namespace kiv::db
