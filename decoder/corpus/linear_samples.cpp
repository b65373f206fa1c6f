// The corpus rows of the other one-dimensional codes. Each row's text is the data as the peers
// read it (see the reader table of the differential test), check characters included where the
// decoder keeps them. Every fifth sample or so is long, near the symbology's default maximum.
#include <algorithm>
#include <string_view>

#include "symbologies.h"

namespace kiv::lzr::corpus {
namespace {

constexpr std::string_view kCode39Set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

bool Long(std::size_t index) { return index % 5 == 4; }

std::string Draw(Rng& rng, std::string_view set, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(set[rng() % set.size()]);
  return s;
}

// Length between lo and hi, both included.
std::size_t Between(Rng& rng, std::size_t lo, std::size_t hi) { return lo + rng() % (hi - lo + 1); }

// SymbolStart at the first bar, SymbolEnd at the element after the last in both directions.
Expected Whole(std::string text, std::int32_t code, const Encoded& e) {
  const auto n = static_cast<std::int32_t>(e.modules.size());
  return {std::move(text), code, {0, n}, {0, n}};
}

// ---- Code 39 ----

// The Code 39 characters that stand for one byte in full ASCII.
std::string FullAsciiOf(unsigned char c) {
  if (c == 0) return "%U";
  if (c <= 26) return std::string("$") + static_cast<char>('A' + c - 1);
  if (c <= 31) return std::string("%") + static_cast<char>('A' + c - 27);
  if (c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
    return std::string(1, static_cast<char>(c));
  if (c <= ':') return std::string("/") + static_cast<char>('A' + c - '!');
  if (c <= '?') return std::string("%") + static_cast<char>('F' + c - ';');
  if (c == '@') return "%V";
  if (c <= '_') return std::string("%") + static_cast<char>('K' + c - '[');
  if (c == '`') return "%W";
  if (c <= 'z') return std::string("+") + static_cast<char>('A' + c - 'a');
  return std::string("%") + static_cast<char>('P' + c - '{');
}

char Code39Check(std::string_view characters) {
  std::size_t sum = 0;
  for (char c : characters) sum += kCode39Set.find(c);
  return kCode39Set[sum % 43];
}

Sample Code39Data(Rng& rng, std::size_t index) {
  // Data and check character within CODE39_MAX (52).
  return {Draw(rng, kCode39Set, Long(index) ? Between(rng, 46, 51) : Between(rng, 2, 16)), "", 0};
}

// Printable ASCII and a few control characters, up to 51 Code 39 characters.
Sample Code39AsciiData(Rng& rng, std::size_t index) {
  const std::size_t most = Long(index) ? Between(rng, 40, 51) : Between(rng, 2, 16);
  std::string data;
  std::size_t characters = 0;
  for (;;) {
    const auto c = static_cast<unsigned char>(rng() % 10 == 0 ? 1 + rng() % 31 : ' ' + rng() % 95);
    const std::size_t n = FullAsciiOf(c).size();
    if (characters + n > most) break;
    data.push_back(static_cast<char>(c));
    characters += n;
  }
  return {data, "", 0};
}

std::optional<Expected> Code39Read(const Sample& s, const Encoded& e) {
  return Whole(s.data + Code39Check(s.data), 8, e);
}
std::optional<Expected> Code39NoCheckRead(const Sample& s, const Encoded& e) { return Whole(s.data, 8, e); }

// The check character of the full-ASCII characters follows the data as it is; a check that is
// itself a shift character would make the peers read a pair, so such samples are drawn again.
std::optional<Expected> Code39AsciiRead(const Sample& s, const Encoded& e) {
  std::string characters;
  for (char c : s.data) characters += FullAsciiOf(static_cast<unsigned char>(c));
  const char check = Code39Check(characters);
  if (std::string_view("$/+%").find(check) != std::string_view::npos) return std::nullopt;
  return Whole(s.data + check, 8, e);
}

std::optional<Encoded> Gnu39(const Sample& s) { return EncodeGnu(Gnu::kCode39, s.data); }
std::optional<Encoded> Gnu39NoCheck(const Sample& s) { return EncodeGnu(Gnu::kCode39NoCheck, s.data); }
std::optional<Encoded> Zint39(const Sample& s) { return EncodeZint(Zint::kCode39, 1, s.data); }
std::optional<Encoded> Zint39NoCheck(const Sample& s) { return EncodeZint(Zint::kCode39, 0, s.data); }
std::optional<Encoded> Zint39Ascii(const Sample& s) { return EncodeZint(Zint::kExtendedCode39, 1, s.data); }

}  // namespace

std::vector<CorpusSymbology> LinearRows() {
  return {
      {"code39", Code39Data, Gnu39, Zint39, Code39Read, true},
      {"code39nc", Code39Data, Gnu39NoCheck, Zint39NoCheck, Code39NoCheckRead, true},
      {"code39ascii", Code39AsciiData, nullptr, Zint39Ascii, Code39AsciiRead, true},
  };
}

}  // namespace kiv::lzr::corpus
