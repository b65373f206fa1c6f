#include "kivdb/statement_policy.h"

#include <array>

#include "platform/text/text.h"

namespace kiv::db {
namespace {

constexpr std::array<std::u16string_view, 4> kRequestKinds = {u"SELECT", u"INSERT", u"UPDATE", u"DELETE"};

bool IsWordChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c >= 0x80;
}

// The words of a statement outside literals, quoted names and comments, and whether a second
// statement follows a semicolon. Quoting is read the way the strictest of our data sources
// reads it, so that nothing this scanner takes for quoted text runs as code there: literals
// end at a quote not doubled, PostgreSQL's dollar quotes ($tag$ ... $tag$) are quoted text.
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
        if (!SkipQuoted(c)) return false;
      } else if (c == u'[') {
        if (!SkipUntil(u"]")) return false;
      } else if (c == u'-' && next == u'-') {
        const std::size_t end = sql_.find(u'\n', i_);
        i_ = end == std::u16string_view::npos ? sql_.size() : end + 1;
      } else if (c == u'/' && next == u'*') {
        i_ += 2;
        if (!SkipUntil(u"*/")) return false;
      } else if (c == u'$' && DollarTag()) {
        const std::u16string tag(sql_.substr(i_, tagLength_));
        i_ += tagLength_;
        if (!SkipUntil(tag)) return false;
      } else if (c == u';') {
        ended_ = true;
        ++i_;
      } else if (IsWordChar(c)) {
        const std::size_t start = i_;
        while (i_ < sql_.size() && IsWordChar(sql_[i_])) ++i_;
        if (ended_) return false;  // something after the first statement's end
        words_.push_back(kiv::text::ToUpper(sql_.substr(start, i_ - start)));
      } else {
        if (ended_ && !kiv::text::IsSpace(c)) return false;
        ++i_;
      }
    }
    return true;
  }

  const std::vector<std::u16string>& Words() const { return words_; }

 private:
  bool SkipQuoted(char16_t quote) {
    for (++i_; i_ < sql_.size(); ++i_) {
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

  // Moves past the next `mark` from the current position.
  bool SkipUntil(std::u16string_view mark) {
    const std::size_t end = sql_.find(mark, i_ + (mark == u"]" ? 1 : 0));
    if (end == std::u16string_view::npos) return false;
    i_ = end + mark.size();
    return !ended_;
  }

  // "$" [letter or _ [word chars]] "$" at the current position.
  bool DollarTag() {
    std::size_t j = i_ + 1;
    if (j < sql_.size() && ((sql_[j] >= u'0' && sql_[j] <= u'9'))) return false;
    while (j < sql_.size() && IsWordChar(sql_[j])) ++j;
    if (j >= sql_.size() || sql_[j] != u'$') return false;
    tagLength_ = j + 1 - i_;
    return true;
  }

  std::u16string_view sql_;
  std::size_t i_ = 0;
  std::size_t tagLength_ = 0;
  bool ended_ = false;
  std::vector<std::u16string> words_;
};

}  // namespace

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

bool StatementPolicy::Allows(std::u16string_view sql, bool textFolder) const {
  Scanner scanner(sql);
  if (!scanner.Scan()) return false;
  const auto& words = scanner.Words();
  if (words.empty()) return true;
  const std::u16string& first = words.front();
  for (const std::u16string_view kind : kRequestKinds) {
    if (first != kind) continue;
    if (kind != u"SELECT") return true;
    for (const std::u16string& word : words)
      if (word == u"INTO") return false;
    return true;
  }
  if (textFolder) return false;
  for (const std::u16string& kind : extra_)
    if (first == kind) return true;
  return false;
}

}  // namespace kiv::db
