// The request of a real-time lookup: the data-server command, TAB, the data source's connection
// text, TAB, the query with the looked-up key in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::app {

// The query: pattern with the key in place of every "%s" ("%%" is one percent sign, any other
// "%" stays as written). The key goes in with its single quotes doubled, so that inside a
// single-quoted string it stays one string of the query; where a "%s" stands anywhere else (in
// the query text, a [name] or a "name") only a plain key (ASCII letters, digits, "_" and ".",
// after an optional leading "-") may go in.
// Nothing when the key is refused: it holds a control character (TAB included), or it is not
// plain where it must be.
std::optional<std::u16string> FillLookupQuery(std::u16string_view pattern, std::u16string_view key);

// Requests are at most this many characters; a longer one is refused, never cut.
inline constexpr std::size_t kMaxRequestCharacters = 2047;

// command TAB connection TAB query, or nothing when the key is refused or the request would be
// longer than kMaxRequestCharacters.
std::optional<std::u16string> BuildLookupRequest(std::u16string_view command, std::u16string_view connection,
                                                 std::u16string_view pattern, std::u16string_view key);

}  // namespace kiv::app
