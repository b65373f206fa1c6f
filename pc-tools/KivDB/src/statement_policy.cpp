#include "kivdb/statement_policy.h"

#include <sqlite3.h>

#include <array>
#include <memory>
#include <string>

#include "platform/text/text.h"
#include "postgres_tree.h"
#include "sql_allow_list.h"

namespace kiv::db {
namespace {

constexpr std::array<std::u16string_view, 4> kRequestKinds = {u"SELECT", u"INSERT", u"UPDATE", u"DELETE"};

bool IsWordChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c >= 0x80;
}

// The first word of a statement, past blanks and comments (line comments end at CR or LF, block
// comments nest): upper case, empty when there is none.
std::u16string FirstWord(std::u16string_view sql) {
  std::size_t i = 0;
  while (i < sql.size()) {
    if (kiv::text::IsSpace(sql[i])) {
      ++i;
    } else if (sql.substr(i, 2) == u"--") {
      while (i < sql.size() && sql[i] != u'\n' && sql[i] != u'\r') ++i;
    } else if (sql.substr(i, 2) == u"/*") {
      int depth = 0;
      do {
        if (sql.substr(i, 2) == u"/*") {
          ++depth;
          i += 2;
        } else if (sql.substr(i, 2) == u"*/") {
          --depth;
          i += 2;
        } else {
          ++i;
        }
      } while (depth > 0 && i < sql.size());
    } else {
      break;
    }
  }
  std::size_t end = i;
  while (end < sql.size() && IsWordChar(sql[end])) ++end;
  return kiv::text::ToUpper(sql.substr(i, end - i));
}

// Our own reading, for data sources whose grammar we do not have. Quoting is read the way the
// strictest of them reads it, so that nothing this scanner takes for quoted text runs as code
// there: literals end at a quote not doubled, E'...' literals also take backslash escapes,
// dollar quotes ($tag$ ... $tag$) start only where a word does not go on, line comments end
// at CR or LF and block comments nest.
class Scanner {
 public:
  explicit Scanner(std::u16string_view sql) : sql_(sql) {}

  // False when the text cannot be read to its end (an open quote or comment) or holds more
  // than one statement.
  bool Scan() {
    while (i_ < sql_.size()) {
      const char16_t c = sql_[i_];
      const char16_t next = i_ + 1 < sql_.size() ? sql_[i_ + 1] : u'\0';
      if (c == u'\'' || c == u'"' || c == u'`') {
        if (!SkipQuoted(c, false)) return false;
      } else if ((c == u'E' || c == u'e') && next == u'\'' && !AfterWord()) {
        ++i_;
        if (!SkipQuoted(u'\'', true)) return false;
      } else if (c == u'[') {
        if (!SkipUntil(u"]")) return false;
      } else if (c == u'-' && next == u'-') {
        while (i_ < sql_.size() && sql_[i_] != u'\n' && sql_[i_] != u'\r') ++i_;
      } else if (c == u'/' && next == u'*') {
        if (!SkipBlockComment()) return false;
      } else if (c == u'$' && !AfterWord() && DollarTag()) {
        const std::u16string tag(sql_.substr(i_, tagLength_));
        i_ += tagLength_ - 1;
        if (!SkipUntil(tag)) return false;
      } else if (c == u';') {
        ended_ = true;
        ++i_;
      } else if (IsWordChar(c) || c == u'$') {
        // A '$' inside a word belongs to the word (PostgreSQL's names may hold it).
        const std::size_t start = i_;
        while (i_ < sql_.size() && (IsWordChar(sql_[i_]) || sql_[i_] == u'$')) ++i_;
        if (ended_) return false;  // something after the first statement's end
        if (kiv::text::ToUpper(sql_.substr(start, i_ - start)) == u"INTO") into_ = true;
      } else {
        if (ended_ && !kiv::text::IsSpace(c)) return false;
        ++i_;
      }
    }
    return true;
  }

  // Whether the word INTO stands outside quotes and comments.
  bool Into() const { return into_; }

 private:
  bool AfterWord() const { return i_ > 0 && (IsWordChar(sql_[i_ - 1]) || sql_[i_ - 1] == u'$'); }

  bool SkipQuoted(char16_t quote, bool escapes) {
    for (++i_; i_ < sql_.size(); ++i_) {
      if (escapes && sql_[i_] == u'\\') {
        ++i_;
        continue;
      }
      if (sql_[i_] != quote) continue;
      if (i_ + 1 < sql_.size() && sql_[i_ + 1] == quote) {
        ++i_;
        continue;
      }
      ++i_;
      return !ended_;
    }
    return false;
  }

  bool SkipBlockComment() {
    int depth = 0;
    while (i_ < sql_.size()) {
      if (sql_.substr(i_, 2) == u"/*") {
        ++depth;
        i_ += 2;
      } else if (sql_.substr(i_, 2) == u"*/") {
        i_ += 2;
        if (--depth == 0) return !ended_;
      } else {
        ++i_;
      }
    }
    return false;
  }

  // Moves past the next `mark` after the current position.
  bool SkipUntil(std::u16string_view mark) {
    const std::size_t end = sql_.find(mark, i_ + 1);
    if (end == std::u16string_view::npos) return false;
    i_ = end + mark.size();
    return !ended_;
  }

  // "$" [letter or _ [word chars]] "$" at the current position.
  bool DollarTag() {
    std::size_t j = i_ + 1;
    if (j < sql_.size() && sql_[j] >= u'0' && sql_[j] <= u'9') return false;
    while (j < sql_.size() && IsWordChar(sql_[j])) ++j;
    if (j >= sql_.size() || sql_[j] != u'$') return false;
    tagLength_ = j + 1 - i_;
    return true;
  }

  std::u16string_view sql_;
  std::size_t i_ = 0;
  std::size_t tagLength_ = 0;
  bool ended_ = false;
  bool into_ = false;
};

// The text in PostgreSQL's form: '?' markers (bound values) as numbered parameters.
std::string PostgresText(std::u16string_view sql) {
  std::u16string text;
  text.reserve(sql.size() + 8);
  int marker = 0;
  for (const char16_t c : sql) {
    if (c != u'?') {
      text += c;
      continue;
    }
    text += kiv::text::Utf8ToUtf16(" $" + std::to_string(++marker) + " ");
  }
  return kiv::text::Utf16ToUtf8(text);
}

struct SqliteClose {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// Whether the text after a statement's end holds nothing SQLite would run: blanks, comments and
// empty statements only.
bool SqliteNothingMore(const char* rest) {
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    return false;
  }
  const std::unique_ptr<sqlite3, SqliteClose> db(raw);
  while (*rest != '\0') {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // A statement would need a schema here: any statement at all fails or comes back.
    if (sqlite3_prepare_v2(db.get(), rest, -1, &stmt, &tail) != SQLITE_OK || stmt != nullptr) {
      sqlite3_finalize(stmt);
      return false;
    }
    if (tail == nullptr || tail == rest) break;
    rest = tail;
  }
  return true;
}

// SQLite's reading: the first statement ends at the first semicolon that completes it by
// SQLite's own tokenizer; anything after it must be nothing SQLite would run.
bool SqliteOneStatement(const std::string& sql) {
  // A quote left open is refused as before: the data source could only fail on it.
  if (sqlite3_complete((sql + "\n;").c_str()) == 0) return false;
  for (std::size_t semicolon = sql.find(';'); semicolon != std::string::npos; semicolon = sql.find(';', semicolon + 1)) {
    const std::string head = sql.substr(0, semicolon + 1);
    if (sqlite3_complete(head.c_str()) == 0) continue;
    return SqliteNothingMore(sql.c_str() + semicolon + 1);
  }
  return true;  // no end inside: all of it is one statement
}

}  // namespace

SqlGrammar GrammarOf(const SourceTarget& target) {
  if (target.kind != SourceKind::Odbc) return SqlGrammar::Sqlite;
  const std::u16string driver = kiv::text::ToLower(target.driverConnect);
  if (NamesPostgres(driver)) return SqlGrammar::Postgres;
  if (driver.find(u"sqlite") != std::u16string::npos) return SqlGrammar::Sqlite;
  return SqlGrammar::Other;
}

StatementPolicy::StatementPolicy(std::u16string_view extraKinds) {
  std::size_t start = 0;
  while (start <= extraKinds.size()) {
    std::size_t end = extraKinds.find(u',', start);
    if (end == std::u16string_view::npos) end = extraKinds.size();
    std::u16string_view item = extraKinds.substr(start, end - start);
    while (!item.empty() && kiv::text::IsSpace(item.front())) item.remove_prefix(1);
    while (!item.empty() && kiv::text::IsSpace(item.back())) item.remove_suffix(1);
    if (!item.empty()) extra_.push_back(kiv::text::ToUpper(item));
    start = end + 1;
  }
}

bool StatementPolicy::IsRequestKind(const std::u16string& first) {
  for (const std::u16string_view kind : kRequestKinds)
    if (first == kind) return true;
  return false;
}

bool StatementPolicy::KindAllowed(const std::u16string& first, bool textFolder) const {
  if (IsRequestKind(first)) return true;
  if (textFolder) return false;
  for (const std::u16string& kind : extra_)
    if (first == kind) return true;
  return false;
}

Verdict StatementPolicy::Judge(std::u16string_view sql, const SourceTarget& target) const {
  return JudgeText(sql, GrammarOf(target), target.kind == SourceKind::TextFolder);
}

Verdict StatementPolicy::JudgeText(std::u16string_view sql, SqlGrammar grammar, bool textFolder) const {
  const std::u16string first = FirstWord(sql);
  const auto refused = [](std::u16string why) { return Verdict{false, StatementScope::Rows, std::move(why)}; };
  constexpr char16_t kNotRows[] = u"not one SELECT, INSERT, UPDATE or DELETE";
  switch (grammar) {
    case SqlGrammar::Postgres: {
      const PostgresReading reading = ReadPostgres(PostgresText(sql));
      if (!reading.read) return refused(u"not read by PostgreSQL's parser");
      if (reading.statements == 0) return Verdict{true, StatementScope::Rows, {}};
      if (reading.statements > 1) return refused(u"more than one statement");
      // Functions are judged whatever the kind: a widened kind calls listed ones only.
      for (const auto& name : reading.functions) {
        const bool catalog = name.size() == 2 && name[0] == "pg_catalog";
        if ((name.size() == 1 || catalog) && PostgresFunctionAllowed(name.back())) continue;
        std::string written;
        for (const std::string& part : name) written += (written.empty() ? "" : ".") + part;
        return refused(u"function " + kiv::text::Utf8ToUtf16(written));
      }
      if (!PostgresStatementAllowed(reading.kind)) {
        // Any other kind needs its first keyword widened in.
        if (KindAllowed(first, textFolder) && !IsRequestKind(first)) return Verdict{true, StatementScope::Widened, {}};
        return refused(kNotRows);
      }
      if (reading.storesRows) return refused(u"SELECT ... INTO makes a table");
      for (const std::string& kind : reading.nestedKinds)
        if (!PostgresStatementAllowed(kind)) return refused(u"a statement of kind " + kiv::text::Utf8ToUtf16(kind) + u" inside");
      return Verdict{true, StatementScope::Rows, {}};
    }
    case SqlGrammar::Sqlite:
      if (!SqliteOneStatement(kiv::text::Utf16ToUtf8(sql))) return refused(u"not one statement by SQLite's reading");
      break;
    case SqlGrammar::Other: {
      Scanner scanner(sql);
      if (!scanner.Scan()) return refused(u"not one statement");
      if (first == u"SELECT" && scanner.Into()) return refused(u"SELECT ... INTO makes a table");
      break;
    }
  }
  if (first.empty() || IsRequestKind(first)) return Verdict{true, StatementScope::Rows, {}};
  if (KindAllowed(first, textFolder)) return Verdict{true, StatementScope::Widened, {}};
  return refused(kNotRows);
}

}  // namespace kiv::db
