#include "sql_dialect.h"

namespace kiv::db {
namespace {

// Copies a quoted run starting at text[i] (the opening quote) up to and including its closing
// quote (a doubled quote stays inside); returns the index after it.
std::size_t CopyQuoted(std::u16string_view text, std::size_t i, std::u16string& out) {
  const char16_t quote = text[i];
  out += text[i++];
  while (i < text.size()) {
    out += text[i];
    if (text[i++] == quote) {
      if (i < text.size() && text[i] == quote) {
        out += text[i++];
        continue;
      }
      break;
    }
  }
  return i;
}

std::size_t CopyComment(std::u16string_view text, std::size_t i, std::u16string& out) {
  const bool block = text[i + 1] == u'*';
  const std::size_t end = block ? text.find(u"*/", i + 2) : text.find(u'\n', i + 2);
  const std::size_t stop = end == std::u16string_view::npos ? text.size() : end + (block ? 2 : 1);
  out.append(text.substr(i, stop - i));
  return stop;
}

}  // namespace

NameStyle NameStyleOf(const SourceTarget& target) {
  NameStyle style;
  style.dropSheetDollar = target.namedBook;
  style.doubleQuotes = target.kind == SourceKind::Odbc;
  return style;
}

std::u16string Enquoted(std::u16string_view text, char16_t quote) {
  std::u16string out(1, quote);
  for (char16_t c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  return out + quote;
}

std::u16string RewriteBracketNames(std::u16string_view sql, NameStyle style) {
  std::u16string out;
  out.reserve(sql.size());
  std::size_t i = 0;
  while (i < sql.size()) {
    const char16_t c = sql[i];
    const char16_t next = i + 1 < sql.size() ? sql[i + 1] : u'\0';
    if (c == u'\'' || c == u'"') {
      i = CopyQuoted(sql, i, out);
    } else if ((c == u'-' && next == u'-') || (c == u'/' && next == u'*')) {
      i = CopyComment(sql, i, out);
    } else if (c == u'[') {
      const std::size_t close = sql.find(u']', i + 1);
      if (close == std::u16string_view::npos) {
        out.append(sql.substr(i));
        break;
      }
      std::u16string_view name = sql.substr(i + 1, close - i - 1);
      if (style.dropSheetDollar && !name.empty() && name.back() == u'$') name.remove_suffix(1);
      if (style.doubleQuotes) {
        out += Enquoted(name, u'"');
      } else {
        out += u'[';
        out.append(name);
        out += u']';
      }
      i = close + 1;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace kiv::db
