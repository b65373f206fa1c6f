#include "kivdb/sql_template.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dlg_trace.h"
#include "platform/text/text.h"
#include "sql_dialect.h"

namespace kiv::db {
namespace {

// Field k of TAB-separated text; nullopt when the text has fewer than k TABs.
std::optional<std::u16string_view> Field(std::u16string_view text, std::int64_t k) {
  if (k < 0) return std::nullopt;
  std::size_t start = 0;
  for (std::int64_t i = 0; i < k; ++i) {
    const std::size_t tab = text.find(u'\t', start);
    if (tab == std::u16string_view::npos) return std::nullopt;
    start = tab + 1;
  }
  return text.substr(start, text.find(u'\t', start) - start);
}

std::u16string_view TrimRight(std::u16string_view text) {
  while (!text.empty() && kiv::text::IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string_view Trim(std::u16string_view text) {
  text = TrimRight(text);
  while (!text.empty() && kiv::text::IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

std::u16string DoubledQuotes(std::u16string_view text) {
  const std::u16string quoted = Enquoted(text, u'\'');
  return quoted.substr(1, quoted.size() - 2);
}

// The values the template takes, trimmed but not quoted: listed fields or consecutive ones.
std::vector<std::u16string> TemplateValues(std::u16string_view templateSource, std::u16string_view data,
                                           std::int32_t firstField) {
  std::u16string list(Field(templateSource, 1).value_or(u""));
  for (const std::u16string_view mark : {u"/*", u"*/", u"//"})
    for (std::size_t at; (at = list.find(mark)) != std::u16string::npos;) list.erase(at, mark.size());
  const std::u16string_view indexList = Trim(list);

  std::vector<std::u16string> values;
  values.reserve(8);
  for (int n = 0; n < kMaxTemplateValues; ++n) {
    std::int64_t field = static_cast<std::int64_t>(firstField) + n;
    if (!indexList.empty()) {
      std::size_t start = 0;
      for (int i = 0; i < n && start != std::u16string_view::npos; ++i) {
        start = indexList.find(u',', start);
        if (start != std::u16string_view::npos) ++start;
      }
      if (start == std::u16string_view::npos) break;
      const std::u16string_view item = indexList.substr(start, indexList.find(u',', start) - start);
      field = static_cast<std::int64_t>(firstField) + kiv::text::ParseLong(item);
    }
    const auto value = Field(data, field);
    if (!value) break;
    values.emplace_back(TrimRight(*value));
  }
  return values;
}

bool IsPlainNumber(std::u16string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= u'0' && text[i] <= u'9') {
      digits = true;
    } else if (text[i] == u'.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

class Filler {
 public:
  explicit Filler(const std::vector<std::u16string>& values) : values_(values) {}

  std::int32_t Fill(std::u16string_view sql, SqlStatement& out) {
    out.text.reserve(sql.size());
    out.params.reserve(values_.size());
    std::size_t i = 0;
    while (i < sql.size()) {
      // Plain text up to the next character that may start something, in one append.
      const std::size_t special = std::min(sql.find_first_of(u"'\"[-/?%", i), sql.size());
      out.text.append(sql.substr(i, special - i));
      i = special;
      if (i == sql.size()) break;
      const char16_t c = sql[i];
      const char16_t next = i + 1 < sql.size() ? sql[i + 1] : u'\0';
      std::int32_t rc = kFillOk;
      if (c == u'\'') {
        rc = Literal(sql, i, out);
      } else if (c == u'"' || c == u'[') {
        rc = Enclosed(sql, i, c == u'[' ? u']' : u'"', out.text);
      } else if (c == u'-' && next == u'-') {
        rc = Enclosed(sql, i, u'\n', out.text, true);
      } else if (c == u'/' && next == u'*') {
        rc = Enclosed(sql, i, u'/', out.text, true);
      } else if (c == u'?') {
        rc = kFillBadTemplate;  // a marker of the template's own would take a value's place
      } else if (c == u'%') {
        rc = PlainConversion(sql, i, out.text);
      } else {
        out.text += c;
        ++i;
      }
      if (rc != kFillOk) return rc;
    }
    return kFillOk;
  }

 private:
  // "%s" or "%%" at sql[i] outside quotes.
  std::int32_t PlainConversion(std::u16string_view sql, std::size_t& i, std::u16string& out) {
    const char16_t kind = i + 1 < sql.size() ? sql[i + 1] : u'\0';
    i += 2;
    if (kind == u'%') {
      out += u'%';
      return kFillOk;
    }
    if (kind != u's') return kFillBadTemplate;
    if (next_ >= values_.size()) return kFillTooFewValues;
    const std::u16string& value = values_[next_++];
    if (!IsPlainNumber(value)) return kFillUnsafeValue;
    out += value;
    return kFillOk;
  }

  // A quoted name or a comment from sql[i] to its end mark; conversions inside take plain numbers.
  std::int32_t Enclosed(std::u16string_view sql, std::size_t& i, char16_t endMark, std::u16string& out,
                        bool comment = false) {
    const std::size_t open = i;
    out += sql[i++];
    if (comment) out += sql[i++];
    while (i < sql.size()) {
      const char16_t c = sql[i];
      if (c == u'%') {
        if (const std::int32_t rc = PlainConversion(sql, i, out); rc != kFillOk) return rc;
        continue;
      }
      out += c;
      ++i;
      if (c != endMark) continue;
      if (endMark == u'/' && (i < open + 4 || sql[i - 2] != u'*')) continue;  // "*/" ends a block comment
      if (endMark == u'"' && i < sql.size() && sql[i] == u'"') {
        out += sql[i++];
        continue;
      }
      return kFillOk;
    }
    return endMark == u'\n' ? kFillOk : kFillBadTemplate;
  }

  // A string literal from sql[i]: kept as it is when it holds no "%s", else one bound marker.
  std::int32_t Literal(std::u16string_view sql, std::size_t& i, SqlStatement& out) {
    std::u16string raw;     // as the textual fill writes it between the quotes
    std::u16string stored;  // what the data source stores for it
    bool bound = false;
    ++i;
    for (;;) {
      if (i >= sql.size()) return kFillBadTemplate;
      const char16_t c = sql[i];
      if (c == u'\'') {
        if (i + 1 < sql.size() && sql[i + 1] == u'\'') {
          raw += u"''";
          stored += u'\'';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      if (c == u'%') {
        const char16_t kind = i + 1 < sql.size() ? sql[i + 1] : u'\0';
        i += 2;
        if (kind == u'%') {
          raw += u'%';
          stored += u'%';
        } else if (kind == u's') {
          if (next_ >= values_.size()) return kFillTooFewValues;
          stored += values_[next_++];
          bound = true;
        } else {
          return kFillBadTemplate;
        }
        continue;
      }
      raw += c;
      stored += c;
      ++i;
    }
    if (bound) {
      out.text += u'?';
      out.params.push_back(std::move(stored));
    } else {
      out.text += u'\'';
      out.text += raw;
      out.text += u'\'';
    }
    return kFillOk;
  }

  const std::vector<std::u16string>& values_;
  std::size_t next_ = 0;
};

}  // namespace

bool GetSqlStringData(std::u16string& value, std::u16string_view data, std::int32_t field) {
  KIVDB_FUNC_TRACE_START(u"GetSqlStringData", u"field=%d", field);
  const auto found = Field(data, field);
  if (!found) {
    KIVDB_DLG_TRACE_END(u"%s", u"FALSE");
    return false;
  }
  value = DoubledQuotes(TrimRight(*found));
  KIVDB_DLG_TRACE_END(u"TRUE: %s", value.c_str());
  return true;
}

std::int32_t GetSqlString(SqlStatement& statement, std::u16string_view templateSource, std::u16string_view data,
                          std::int32_t firstField) {
  KIVDB_FUNC_TRACE_START(u"GetSqlString", u"%s, %d", std::u16string(templateSource).c_str(), firstField);
  const std::vector<std::u16string> values = TemplateValues(templateSource, data, firstField);
  if (values.empty()) {
    KIVDB_DLG_TRACE_END(u"%d: no value", kFillOk);
    return kFillOk;
  }
  SqlStatement filled;
  const std::int32_t rc = Filler(values).Fill(*Field(templateSource, 0), filled);
  if (rc == kFillOk) statement = std::move(filled);
  KIVDB_DLG_TRACE_END(u"%d: %s", rc, StatementText(statement).c_str());
  return rc;
}

std::u16string StatementText(const SqlStatement& statement) {
  const std::u16string_view text = statement.text;
  std::u16string out;
  std::size_t next = 0;
  std::u16string_view closing;  // what ends the quoted name, literal or comment we are in
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (!closing.empty()) {
      if (text.substr(i, closing.size()) == closing) {
        out += closing;
        i += closing.size() - 1;
        closing = {};
      } else {
        out += c;
      }
      continue;
    }
    const std::u16string_view two = text.substr(i, 2);
    if (c == u'\'') {
      closing = u"'";
    } else if (c == u'"') {
      closing = u"\"";
    } else if (c == u'[') {
      closing = u"]";
    } else if (two == u"--") {
      closing = u"\n";
    } else if (two == u"/*") {
      closing = u"*/";
      out += two;
      ++i;
      continue;
    } else if (c == u'?' && next < statement.params.size()) {
      out += Enquoted(statement.params[next++], u'\'');
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace kiv::db
