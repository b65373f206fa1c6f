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

// Reads a template's SQL once: where its "%s" values go. A "%s" outside quotes (in the text, a
// quoted name or a comment) is pasted into the text; a quoted literal holding "%s" becomes one
// '?' marker whose value is the literal as the textual fill would have stored it.
class TemplateReader {
 public:
  using Piece = SqlTemplate::Piece;
  std::vector<Piece> text{Piece{}};
  std::vector<std::vector<Piece>> markers;
  std::vector<bool> pasted;

  // kFillOk, or kFillBadTemplate where the template stops making sense.
  std::int32_t Read(std::u16string_view sql) {
    std::size_t i = 0;
    while (i < sql.size()) {
      // Plain text up to the next character that may start something, in one append.
      const std::size_t special = std::min(sql.find_first_of(u"'\"[-/?%", i), sql.size());
      Out().append(sql.substr(i, special - i));
      i = special;
      if (i == sql.size()) break;
      const char16_t c = sql[i];
      const char16_t next = i + 1 < sql.size() ? sql[i + 1] : u'\0';
      std::int32_t rc = kFillOk;
      if (c == u'\'') {
        rc = Literal(sql, i);
      } else if (c == u'"' || c == u'[') {
        rc = Enclosed(sql, i, c == u'[' ? u']' : u'"');
      } else if (c == u'-' && next == u'-') {
        rc = Enclosed(sql, i, u'\n', true);
      } else if (c == u'/' && next == u'*') {
        rc = Enclosed(sql, i, u'/', true);
      } else if (c == u'?') {
        rc = kFillBadTemplate;  // a marker of the template's own would take a value's place
      } else if (c == u'%') {
        rc = PlainConversion(sql, i);
      } else {
        Out() += c;
        ++i;
      }
      if (rc != kFillOk) return rc;
    }
    return kFillOk;
  }

 private:
  std::u16string& Out() { return text.back().text; }

  // "%s" or "%%" at sql[i] outside quotes.
  std::int32_t PlainConversion(std::u16string_view sql, std::size_t& i) {
    const char16_t kind = i + 1 < sql.size() ? sql[i + 1] : u'\0';
    i += 2;
    if (kind == u'%') {
      Out() += u'%';
      return kFillOk;
    }
    if (kind != u's') return kFillBadTemplate;
    text.back().value = static_cast<int>(pasted.size());
    pasted.push_back(true);
    text.emplace_back();
    return kFillOk;
  }

  // A quoted name or a comment from sql[i] to its end mark; conversions inside take plain numbers.
  std::int32_t Enclosed(std::u16string_view sql, std::size_t& i, char16_t endMark, bool comment = false) {
    const std::size_t open = i;
    Out() += sql[i++];
    if (comment) Out() += sql[i++];
    while (i < sql.size()) {
      const char16_t c = sql[i];
      if (c == u'%') {
        if (const std::int32_t rc = PlainConversion(sql, i); rc != kFillOk) return rc;
        continue;
      }
      Out() += c;
      ++i;
      if (c != endMark) continue;
      if (endMark == u'/' && (i < open + 4 || sql[i - 2] != u'*')) continue;  // "*/" ends a block comment
      if (endMark == u'"' && i < sql.size() && sql[i] == u'"') {
        Out() += sql[i++];
        continue;
      }
      return kFillOk;
    }
    return endMark == u'\n' ? kFillOk : kFillBadTemplate;
  }

  // A string literal from sql[i]: kept as it is when it holds no "%s", else one bound marker.
  std::int32_t Literal(std::u16string_view sql, std::size_t& i) {
    std::u16string raw;            // as the textual fill writes it between the quotes
    std::vector<Piece> stored(1);  // what the data source stores for it
    bool bound = false;
    ++i;
    for (;;) {
      if (i >= sql.size()) return kFillBadTemplate;
      const char16_t c = sql[i];
      if (c == u'\'') {
        if (i + 1 < sql.size() && sql[i + 1] == u'\'') {
          raw += u"''";
          stored.back().text += u'\'';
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
          stored.back().text += u'%';
        } else if (kind == u's') {
          stored.back().value = static_cast<int>(pasted.size());
          pasted.push_back(false);
          stored.emplace_back();
          bound = true;
        } else {
          return kFillBadTemplate;
        }
        continue;
      }
      raw += c;
      stored.back().text += c;
      ++i;
    }
    if (bound) {
      Out() += u'?';
      if (stored.back().text.empty()) stored.pop_back();
      markers.push_back(std::move(stored));
    } else {
      Out() += u'\'';
      Out() += raw;
      Out() += u'\'';
    }
    return kFillOk;
  }
};

}  // namespace

SqlTemplate::SqlTemplate(std::u16string_view templateSource) {
  std::u16string list(Field(templateSource, 1).value_or(u""));
  for (const std::u16string_view mark : {u"/*", u"*/", u"//"})
    for (std::size_t at; (at = list.find(mark)) != std::u16string::npos;) list.erase(at, mark.size());
  const std::u16string_view indexList = Trim(list);
  listed_ = !indexList.empty();
  for (std::size_t start = 0; listed_ && fields_.size() < kMaxTemplateValues;) {
    const std::size_t comma = indexList.find(u',', start);
    fields_.push_back(kiv::text::ParseLong(indexList.substr(start, comma - start)));
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }

  TemplateReader reader;
  status_ = reader.Read(*Field(templateSource, 0));
  text_ = std::move(reader.text);
  markers_ = std::move(reader.markers);
  pasted_ = std::move(reader.pasted);
  if (text_.size() == 1) fixedText_ = text_.front().text;
  afterMinus_.assign(pasted_.size(), false);
  for (const Piece& piece : text_)
    if (piece.value >= 0 && !piece.text.empty() && piece.text.back() == u'-')
      afterMinus_[static_cast<std::size_t>(piece.value)] = true;
}

// The values the template takes, trimmed but not quoted: listed fields or consecutive ones.
std::size_t SqlTemplate::ValuesOf(std::u16string_view data, std::int32_t firstField, Values& values) const {
  std::size_t count = 0;
  for (std::size_t n = 0; n < kMaxTemplateValues; ++n) {
    if (listed_ && n >= fields_.size()) break;
    const std::int64_t field = static_cast<std::int64_t>(firstField) + (listed_ ? fields_[n] : static_cast<std::int64_t>(n));
    const auto value = Field(data, field);
    if (!value) break;
    values[count++] = TrimRight(*value);
  }
  return count;
}

std::int32_t SqlTemplate::Refusal(const Values& values, std::size_t count) const {
  // The conversions in the template's order, each taking the next value.
  for (std::size_t k = 0; k < pasted_.size(); ++k) {
    if (k >= count) return kFillTooFewValues;
    if (pasted_[k] && !IsPlainNumber(values[k])) return kFillUnsafeValue;
    // A minus sign after the template's own would start a comment that hides the rest of its line.
    if (pasted_[k] && afterMinus_[k] && values[k].front() == u'-') return kFillUnsafeValue;
  }
  return status_;
}

void SqlTemplate::Join(const std::vector<Piece>& pieces, const Values& values, std::u16string& out) {
  for (const Piece& piece : pieces) {
    out += piece.text;
    if (piece.value >= 0) out += values[static_cast<std::size_t>(piece.value)];
  }
}

std::int32_t SqlTemplate::Fill(std::u16string_view data, std::int32_t firstField, SqlStatement& statement) const {
  Values values;
  const std::size_t count = ValuesOf(data, firstField, values);
  if (count == 0) return kFillOk;
  if (const std::int32_t rc = Refusal(values, count); rc != kFillOk) return rc;
  SqlStatement filled;
  Join(text_, values, filled.text);
  filled.params.reserve(markers_.size());
  for (const auto& marker : markers_) Join(marker, values, filled.params.emplace_back());
  statement = std::move(filled);
  return kFillOk;
}

std::int32_t SqlTemplate::FillViews(std::u16string_view data, std::int32_t firstField, std::u16string_view& text,
                                    std::vector<std::u16string_view>& params, std::deque<std::u16string>& store) const {
  Values values;
  const std::size_t count = ValuesOf(data, firstField, values);
  if (count == 0) return kFillNoValue;
  if (const std::int32_t rc = Refusal(values, count); rc != kFillOk) return rc;
  if (text_.size() == 1) {
    text = fixedText_;
  } else {
    Join(text_, values, store.emplace_back());
    text = store.back();
  }
  for (const auto& marker : markers_) {
    // A marker that is one value as it stands points into the data.
    if (marker.size() == 1 && marker.front().text.empty()) {
      params.push_back(values[static_cast<std::size_t>(marker.front().value)]);
      continue;
    }
    Join(marker, values, store.emplace_back());
    params.push_back(store.back());
  }
  return kFillOk;
}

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
  const std::int32_t rc = SqlTemplate(templateSource).Fill(data, firstField, statement);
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
