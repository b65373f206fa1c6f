#include "gs1_text.h"

#include <algorithm>
#include <iterator>

namespace kiv::lzr::corpus {
namespace {

// AIs of a predefined length, by their first two digits: no separator follows their data.
bool FixedLength(std::string_view ai) {
  static constexpr std::string_view kFixed[] = {"00", "01", "02", "03", "04", "11", "12", "13", "14", "15", "16",
                                                "17", "18", "19", "20", "31", "32", "33", "34", "35", "36", "41"};
  return std::find(std::begin(kFixed), std::end(kFixed), ai.substr(0, 2)) != std::end(kFixed);
}

// The length of the AI that opens text at pos ("[01]" gives 2), or 0.
std::size_t AiAt(std::string_view text, std::size_t pos, char open, char close) {
  if (pos >= text.size() || text[pos] != open) return 0;
  std::size_t n = 0;
  while (pos + 1 + n < text.size() && text[pos + 1 + n] >= '0' && text[pos + 1 + n] <= '9') ++n;
  return n >= 2 && n <= 4 && pos + 1 + n < text.size() && text[pos + 1 + n] == close ? n : 0;
}

}  // namespace

std::string ElementString(std::string_view text, char open, char close) {
  std::string out;
  std::size_t pos = 0;
  while (const std::size_t n = AiAt(text, pos, open, close)) {
    const std::string_view ai = text.substr(pos + 1, n);
    pos += n + 2;
    std::size_t next = pos;
    while (next < text.size() && AiAt(text, next, open, close) == 0) ++next;
    out.append(ai).append(text.substr(pos, next - pos));
    pos = next;
    if (pos < text.size() && !FixedLength(ai)) out.push_back('\x1D');
  }
  return out;
}

}  // namespace kiv::lzr::corpus
