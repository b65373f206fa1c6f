#include "kivapp/lookup_query.h"

#include <algorithm>

namespace kiv::app {
namespace {

bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsPlainCharacter(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'.';
}

// A key that can stand in a query without quotes and mean nothing but a value: no quote,
// blank, operator or comment ("--") can get in.
bool IsPlain(std::u16string_view key) {
  if (!key.empty() && key.front() == u'-') key.remove_prefix(1);
  return !key.empty() && std::all_of(key.begin(), key.end(), IsPlainCharacter);
}

std::u16string QuotesDoubled(std::u16string_view key) {
  std::u16string text;
  for (const char16_t c : key) {
    text += c;
    if (c == u'\'') text += u'\'';
  }
  return text;
}

}  // namespace

std::optional<std::u16string> FillLookupQuery(std::u16string_view pattern, std::u16string_view key) {
  if (std::any_of(key.begin(), key.end(), IsControl)) return std::nullopt;
  const std::u16string quotedKey = QuotesDoubled(key);
  // Where the pattern stands: a string needs only its quotes doubled; a [name] or "name"
  // (a sheet name may hold a quote) is no string, and neither is plain query text.
  char16_t closing = 0;
  std::u16string query;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's') {
      if (closing != u'\'' && !IsPlain(key)) return std::nullopt;
      query += quotedKey;
      ++i;
      continue;
    }
    if (c == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'%') {
      query += u'%';
      ++i;
      continue;
    }
    // A doubled closing character inside ends and reopens, and so keeps the state right.
    if (closing == 0 && (c == u'\'' || c == u'"' || c == u'[')) {
      closing = c == u'[' ? u']' : c;
    } else if (closing != 0 && c == closing) {
      closing = 0;
    }
    query += c;
  }
  return query;
}

std::optional<std::u16string> BuildLookupRequest(std::u16string_view command, std::u16string_view connection,
                                                 std::u16string_view pattern, std::u16string_view key) {
  const std::optional<std::u16string> query = FillLookupQuery(pattern, key);
  if (!query) return std::nullopt;
  std::u16string request;
  request.append(command).append(u"\t").append(connection).append(u"\t").append(*query);
  if (request.size() > kMaxRequestCharacters) return std::nullopt;
  return request;
}

}  // namespace kiv::app
