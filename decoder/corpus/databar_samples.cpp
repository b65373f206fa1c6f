// The GS1 DataBar corpus rows: DataBar-14 (single row, stacked, stacked omnidirectional),
// Limited, Expanded and Expanded Stacked, made by zint. A stacked symbol is one stream of
// scans: each row scanned twice (a character is confirmed by its second sighting), the
// separator rows between them once each as junk; the read is due on the last scan.
//
// The texts are GS1 element strings: AIs and data without parentheses, GS (byte 29) after a
// field of variable length that another field follows. Expanded samples cycle through the
// encodation methods (the data decides which one the encoder takes) and the general-purpose
// states. Positions follow the finders, which are found in the encoded modules.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "gs1_text.h"
#include "symbologies.h"

namespace kiv::lzr::corpus {
namespace {

using Elements = std::vector<std::uint32_t>;
using Pattern = std::array<std::uint32_t, 5>;

// The finder patterns of ISO/IEC 24724 in value order, from the wide end.
constexpr Pattern kFinders14[] = {{3, 8, 2, 1, 1}, {3, 5, 5, 1, 1}, {3, 3, 7, 1, 1}, {3, 1, 9, 1, 1}, {2, 7, 4, 1, 1},
                                  {2, 5, 6, 1, 1}, {2, 3, 8, 1, 1}, {1, 5, 7, 1, 1}, {1, 3, 9, 1, 1}};
constexpr Pattern kFindersExpanded[] = {{1, 8, 4, 1, 1}, {3, 6, 4, 1, 1}, {3, 4, 6, 1, 1},
                                        {3, 2, 8, 1, 1}, {2, 6, 5, 1, 1}, {2, 2, 9, 1, 1}};

struct FinderAt {
  std::int32_t index;  // the finder's first element in scan order
  int value;
};

// The finders among exact module widths, read either way.
template <std::size_t N>
std::vector<FinderAt> Finders(const Elements& e, const Pattern (&patterns)[N]) {
  std::vector<FinderAt> found;
  for (std::size_t i = 0; i + 5 <= e.size(); ++i) {
    for (std::size_t v = 0; v < N; ++v) {
      const Pattern& p = patterns[v];
      if (std::equal(p.begin(), p.end(), e.begin() + static_cast<std::ptrdiff_t>(i)) ||
          std::equal(p.rbegin(), p.rend(), e.begin() + static_cast<std::ptrdiff_t>(i)))
        found.push_back({static_cast<std::int32_t>(i), static_cast<int>(v)});
    }
  }
  return found;
}

Elements Reversed(const Elements& e) { return {e.rbegin(), e.rend()}; }

std::string Digits(Rng& rng, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + rng() % 10));
  return s;
}

// The GS1 modulo-10 check digit of a digit string: weight 3 on the last digit, 1 and 3 alternating.
char CheckDigit(std::string_view digits) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string Gtin14(const std::string& thirteen) { return thirteen + CheckDigit(thirteen); }

// ---- DataBar-14 and Limited: GTIN digits ----

enum Form { kOmni, kStacked, kOmniStacked, kLimited };

Sample Gtin13(Rng& rng, std::size_t) { return {Digits(rng, 13), "", kOmni}; }
// Limited holds GTINs whose indicator digit is 0 or 1.
Sample LimitedGtin(Rng& rng, std::size_t) { return {std::string(1, static_cast<char>('0' + rng() % 2)) + Digits(rng, 12), "", kLimited}; }

// A stacked symbol's scans: every row twice, the separator rows between once; the last scan
// apart. Separator rows are those without a finder.
template <std::size_t N>
std::optional<Encoded> Stacked(const std::optional<EncodedRows>& rows, const Pattern (&finders)[N]) {
  if (!rows || rows->rows.size() < 2) return std::nullopt;
  Encoded e;
  e.text = rows->text;
  std::vector<Elements> scans;
  for (const Elements& row : rows->rows) {
    const bool symbolRow = !Finders(row, finders).empty();
    scans.push_back(row);
    if (symbolRow) scans.push_back(row);
  }
  e.modules = scans.back();
  scans.pop_back();
  e.earlierScans = std::move(scans);
  return e;
}

std::optional<Encoded> EncodeOmni(const Sample& s) { return EncodeZint(Zint::kDataBar, 0, s.data); }
std::optional<Encoded> EncodeLimited(const Sample& s) { return EncodeZint(Zint::kDataBarLimited, 0, s.data); }
std::optional<Encoded> EncodeStacked(const Sample& s) {
  return Stacked(EncodeZintRows(Zint::kDataBarStacked, 0, s.data), kFinders14);
}
std::optional<Encoded> EncodeOmniStacked(const Sample& s) {
  return Stacked(EncodeZintRows(Zint::kDataBarOmniStacked, 0, s.data), kFinders14);
}

// A single row is read where its finder of the largest index lies: SymbolStart 28 elements
// before it, SymbolEnd 14 after it.
std::optional<Position> Positions14(const Elements& e) {
  const auto f = Finders(e, kFinders14);
  if (f.size() != 2) return std::nullopt;
  const std::int32_t idx = std::max(f[0].index, f[1].index);
  return Position{idx - 28, idx + 14};
}

// A stacked symbol from the last row's finder: 8 elements before it to 21 after that.
std::optional<Position> PositionsStacked14(const Elements& e) {
  const auto f = Finders(e, kFinders14);
  if (f.size() != 1) return std::nullopt;
  return Position{f[0].index - 8, f[0].index - 8 + 21};
}

std::optional<Expected> ExpectedGtin(const Sample& s, const Encoded& e) {
  const auto single = s.kind == kOmni;
  const auto forward = single ? Positions14(e.modules) : PositionsStacked14(e.modules);
  const auto reversed = single ? Positions14(Reversed(e.modules)) : PositionsStacked14(Reversed(e.modules));
  if (!forward || !reversed) return std::nullopt;
  return Expected{"01" + Gtin14(s.data), single ? 17 : 24, *forward, *reversed};
}

// Limited: the first data character follows the leading guard bar (forward) or the trailing
// guard's bar and space (reversed), and the symbol is 42 elements.
std::optional<Expected> ExpectedLimited(const Sample& s, const Encoded& e) {
  if (e.modules.size() != 45) return std::nullopt;
  return Expected{"01" + Gtin14(s.data), 18, {1, 43}, {2, 44}};
}

// ---- Expanded: GS1 element strings ----

constexpr std::string_view kAlphanumeric = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ*,-./";
constexpr std::string_view kIso646 = "!\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

std::string Draw(Rng& rng, std::string_view set, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(set[rng() % set.size()]);
  return s;
}

// ISO/IEC 646 data without "(" before a digit, which would read as an AI in a reader's text.
std::string Iso646Data(Rng& rng) {
  for (;;) {
    std::string s = Draw(rng, kIso646, 1 + rng() % 20);
    bool aiLike = false;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) aiLike = aiLike || (s[i] == '(' && s[i + 1] >= '0' && s[i + 1] <= '9');
    if (!aiLike) return s;
  }
}

std::string Number(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*u", digits, value);
  return text;
}

std::string Date(Rng& rng) { return Number(rng() % 100, 2) + Number(1 + rng() % 12, 2) + Number(rng() % 29, 2); }

// A variable-measure GTIN (indicator digit 9), which the compressed methods need.
std::string VariableMeasure(Rng& rng) { return "[01]" + Gtin14("9" + Digits(rng, 12)); }

// The zint input of an Expanded sample; index picks the method and the general-purpose data.
std::string ExpandedData(Rng& rng, std::size_t index) {
  static constexpr std::string_view kDateAis[] = {"11", "13", "15", "17"};
  switch (index % 8) {
    case 0:  // "1": AI 01, then a lot number now and then
      return "[01]" + Gtin14(Digits(rng, 13)) + (rng() % 2 ? "[10]" + Draw(rng, kAlphanumeric, 1 + rng() % 10) : "");
    case 1:  // "0100": AI 3103 up to 32767
      return VariableMeasure(rng) + "[3103]" + Number(static_cast<std::uint32_t>(rng() % 32768), 6);
    case 2:  // "0101": AI 3202 up to 9999 or 3203 up to 22767
      return VariableMeasure(rng) + (rng() % 2 ? "[3202]" + Number(static_cast<std::uint32_t>(rng() % 10000), 6)
                                               : "[3203]" + Number(static_cast<std::uint32_t>(rng() % 22768), 6));
    case 3:  // "01100": AI 392x, a price
      return VariableMeasure(rng) + "[392" + std::to_string(rng() % 4) + "]" + Digits(rng, 1 + rng() % 12);
    case 4:  // "01101": AI 393x, currency and price
      return VariableMeasure(rng) + "[393" + std::to_string(rng() % 4) + "]" + Digits(rng, 3) + Digits(rng, 1 + rng() % 9);
    case 5:  // "0111abc": AI 310x or 320x up to 99999, with a date or without
      return VariableMeasure(rng) + (rng() % 2 ? "[310" : "[320") + std::to_string(rng() % 10) + "]" +
             Number(static_cast<std::uint32_t>(rng() % 100000), 6) +
             (rng() % 4 ? "[" + std::string(kDateAis[rng() % 4]) + "]" + Date(rng) : "");
    case 6:  // "00": ISO/IEC 646 data
      return "[21]" + Iso646Data(rng) + (rng() % 2 ? "[30]" + Digits(rng, 1 + rng() % 8) : "");
    default:  // "00": alphanumeric and numeric data; the eighth sample is zbar's misread fixture
      if (index == 7) return "[10]ABC[21]123";
      return "[10]" + Draw(rng, kAlphanumeric, 1 + rng() % 12) + "[21]" + Digits(rng, 1 + rng() % 12);
  }
}

Sample Expanded(Rng& rng, std::size_t index) { return {ExpandedData(rng, index), "", 0}; }
// Stacked: one to three segment pairs per row.
Sample ExpandedStacked(Rng& rng, std::size_t index) { return {ExpandedData(rng, index), "", 1 + static_cast<int>(index % 3)}; }

std::optional<Encoded> EncodeExpanded(const Sample& s) { return EncodeZint(Zint::kDataBarExpanded, 0, s.data); }
// Fewer segment pairs per row when the data fits in one row of the sample's width.
std::optional<Encoded> EncodeExpandedStacked(const Sample& s) {
  for (int pairs = s.kind; pairs >= 1; --pairs) {
    const auto rows = EncodeZintRows(Zint::kDataBarExpandedStacked, pairs, s.data);
    if (rows && rows->rows.size() >= 2) return Stacked(rows, kFindersExpanded);
  }
  return std::nullopt;
}

// A single row is read from its finder of the largest index x (value f): the symbol ends with
// that finder, or with the character after it, and spans 8 elements per character and 5 per
// finder. The character count is what the finders and the guards leave.
std::optional<Position> PositionsExpanded(const Elements& e) {
  const auto f = Finders(e, kFindersExpanded);
  if (f.empty()) return std::nullopt;
  const auto finders = static_cast<std::int32_t>(f.size());
  for (std::int32_t k = 1; k < finders; ++k)
    if (f[static_cast<std::size_t>(k)].index - f[static_cast<std::size_t>(k - 1)].index != 21) return std::nullopt;
  const std::int32_t s = (static_cast<std::int32_t>(e.size()) - 5 * finders - 2) / 8;
  const std::int32_t x = f.back().index;
  const int value = f.back().value;
  const std::int32_t end = (value != 0 || s == 4 || s % 2 == 0) ? x + 8 * ((s + 1) % 2) + 4 : x + 8 * (s % 2) + 4;
  return Position{end + 1 - 8 * s - 5 * ((s + 1) / 2), end};
}

// A stacked symbol from the last row's finders: 8 elements before the first to 13 after the last.
std::optional<Position> PositionsExpandedStacked(const Elements& e) {
  const auto f = Finders(e, kFindersExpanded);
  if (f.empty()) return std::nullopt;
  return Position{f.front().index - 8, f.back().index + 13};
}

std::optional<Expected> ExpectedExpanded(const Sample& s, const Encoded& e) {
  const bool stacked = !e.earlierScans.empty();
  const auto positions = stacked ? PositionsExpandedStacked : PositionsExpanded;
  const auto forward = positions(e.modules);
  const auto reversed = positions(Reversed(e.modules));
  if (!forward || !reversed) return std::nullopt;
  return Expected{ElementString(s.data), stacked ? 25 : 19, *forward, *reversed};
}

}  // namespace

std::vector<CorpusSymbology> DataBarRows() {
  return {
      {"dbar14", Gtin13, nullptr, EncodeOmni, ExpectedGtin, false},
      {"dbar14stk", [](Rng& rng, std::size_t i) { return Sample{Gtin13(rng, i).data, "", kStacked}; }, nullptr,
       EncodeStacked, ExpectedGtin, false},
      {"dbar14ostk", [](Rng& rng, std::size_t i) { return Sample{Gtin13(rng, i).data, "", kOmniStacked}; }, nullptr,
       EncodeOmniStacked, ExpectedGtin, false},
      {"dbarltd", LimitedGtin, nullptr, EncodeLimited, ExpectedLimited, false},
      {"dbarexp", Expanded, nullptr, EncodeExpanded, ExpectedExpanded, false},
      {"dbarexpstk", ExpandedStacked, nullptr, EncodeExpandedStacked, ExpectedExpanded, false},
  };
}

}  // namespace kiv::lzr::corpus
