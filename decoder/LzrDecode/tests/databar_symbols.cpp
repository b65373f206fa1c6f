#include "databar_symbols.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "databar/databar14_reader.h"
#include "databar/databar_expanded_reader.h"
#include "databar/databar_limited_reader.h"

namespace kiv::lzr::testing {
namespace {

using Modules = std::vector<std::uint32_t>;
using databar::CharacterGroup;

void Append(Modules& to, const Modules& from) { to.insert(to.end(), from.begin(), from.end()); }
Modules Backwards(Modules m) { return {m.rbegin(), m.rend()}; }

// Odd and even widths alternately, the odd one first.
Modules Interleaved(const Modules& odd, const Modules& even) {
  Modules m;
  for (std::size_t k = 0; k < odd.size(); ++k) m.push_back(odd[k]), m.push_back(even[k]);
  return m;
}

template <std::size_t N>
const CharacterGroup& GroupOf(const std::array<CharacterGroup, N>& groups, std::int64_t value) {
  for (const CharacterGroup& g : groups)
    if (value >= g.first && value < g.first + std::int64_t{g.oddCombinations} * g.evenCombinations) return g;
  throw std::out_of_range("character value");
}

// A character whose value is first + V_odd x evenCombinations + V_even (oddFirst) or first +
// V_even x oddCombinations + V_odd; the no-narrow flag goes with the set named first.
template <std::size_t N>
Modules CharacterModules(const std::array<CharacterGroup, N>& groups, std::int64_t value, int elements, bool oddFirst,
                         bool firstNoNarrow) {
  const CharacterGroup& g = GroupOf(groups, value);
  const std::int64_t v = value - g.first;
  const std::int64_t major = v / (oddFirst ? g.evenCombinations : g.oddCombinations);
  const std::int64_t minor = v % (oddFirst ? g.evenCombinations : g.oddCombinations);
  const std::int64_t oddValue = oddFirst ? major : minor;
  const std::int64_t evenValue = oddFirst ? minor : major;
  const bool oddNoNarrow = oddFirst == firstNoNarrow;
  return Interleaved(NthWidths(oddValue, g.oddModules, elements, g.oddWidest, oddNoNarrow),
                     NthWidths(evenValue, g.evenModules, elements, g.evenWidest, !oddNoNarrow));
}

Modules FinderModules(const databar::FinderPattern& f) { return Modules(f.begin(), f.end()); }

}  // namespace

std::vector<std::uint32_t> NthWidths(std::int64_t value, int modules, int elements, int widest, bool noNarrow) {
  Modules widths(static_cast<std::size_t>(elements));
  std::int64_t left = value;
  // Walks the sets in increasing order until the value-th valid one.
  std::function<bool(int, int, bool)> walk = [&](int at, int rest, bool narrow) {
    if (at == elements - 1) {
      if (rest < 1 || rest > widest || !(noNarrow || narrow || rest == 1)) return false;
      widths[static_cast<std::size_t>(at)] = static_cast<std::uint32_t>(rest);
      return left-- == 0;
    }
    for (int w = 1; w <= std::min(widest, rest - (elements - at - 1)); ++w) {
      widths[static_cast<std::size_t>(at)] = static_cast<std::uint32_t>(w);
      if (walk(at + 1, rest - w, narrow || w == 1)) return true;
    }
    return false;
  };
  if (!walk(0, modules, false)) throw std::out_of_range("width set value");
  return widths;
}

DataBar14Symbol DataBar14(double value, int leftFinder, int rightFinder) {
  const auto v = static_cast<std::int64_t>(std::llround(value));
  const std::int64_t left = v / 4537077;
  const std::int64_t right = v % 4537077;
  const std::int64_t values[4] = {left / 1597, left % 1597, right / 1597, right % 1597};
  Modules characters[4];
  int checksum = 0;
  for (int s = 0; s < 4; ++s) {
    const bool outside = s % 2 == 0;
    characters[s] = outside ? CharacterModules(databar::kOutsideGroups, values[s], 4, true, true)
                            : CharacterModules(databar::kInsideGroups, values[s], 4, false, true);
    for (int j = 0; j < 8; ++j)
      checksum += static_cast<int>(characters[s][static_cast<std::size_t>(j)]) * databar::kDataBar14Weights[s][j];
  }
  int c = checksum % 79;
  if (c >= 8) ++c;
  if (c >= 72) ++c;
  const auto& finders = databar::kDataBar14Finders;
  const Modules leftFinderModules = FinderModules(finders[static_cast<std::size_t>(leftFinder >= 0 ? leftFinder : c / 9)]);
  const Modules rightFinderModules = FinderModules(finders[static_cast<std::size_t>(rightFinder >= 0 ? rightFinder : c % 9)]);

  // Each half: outside character from its outer end, finder, inside character towards it.
  Modules leftHalf = characters[0];
  Append(leftHalf, leftFinderModules);
  Append(leftHalf, Backwards(characters[1]));
  Modules rightHalf = characters[3];
  Append(rightHalf, Backwards(rightFinderModules));
  Append(rightHalf, Backwards(characters[2]));

  DataBar14Symbol symbol;
  symbol.single = {1};
  Append(symbol.single, leftHalf);
  Append(symbol.single, rightHalf);
  Append(symbol.single, {1, 1});
  symbol.top = {1};
  Append(symbol.top, leftHalf);
  symbol.top.push_back(1);
  symbol.bottom = {1, 1};  // the right half keeps its colours: its first element is a bar
  Append(symbol.bottom, rightHalf);
  Append(symbol.bottom, {1, 1});
  return symbol;
}

std::vector<std::uint32_t> DataBarLimited(double value) {
  const auto v = static_cast<std::int64_t>(std::llround(value));
  const std::int64_t values[2] = {v / 2013571, v % 2013571};
  Modules characters[2];
  int checksum = 0;
  for (int k = 0; k < 2; ++k) {
    characters[k] = CharacterModules(databar::kLimitedGroups, values[k], 7, true, true);
    for (int j = 0; j < 14; ++j)
      checksum += static_cast<int>(characters[k][static_cast<std::size_t>(j)]) * databar::kLimitedWeights[k][j];
  }
  const int cell = databar::kLimitedCheckCells[static_cast<std::size_t>(checksum % 89)];
  Modules check = Interleaved(NthWidths(cell / 21, 8, 6, 3, true), NthWidths(cell % 21, 8, 6, 3, false));
  Append(check, {1, 1});
  Modules m = {1};
  Append(m, characters[0]);
  Append(m, check);
  Append(m, characters[1]);
  Append(m, {1, 1});
  return m;
}

std::vector<std::vector<std::uint32_t>> DataBarExpanded(const std::vector<int>& values, int pairsPerRow, int characters) {
  const int s = characters > 0 ? characters : static_cast<int>(values.size()) + 1;
  const auto& sequence = databar::kFinderSequences[static_cast<std::size_t>((s - 3) / 2)];
  const auto slotOf = [&](int k) {
    const int place = k / 2;
    return 2 * (2 * sequence.finders[static_cast<std::size_t>(place)] + place % 2) + k % 2;
  };
  std::vector<Modules> chars(static_cast<std::size_t>(s));
  int checksum = 0;
  for (int k = 1; k < s; ++k) {
    const int value = k - 1 < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(k - 1)] : 0;
    chars[static_cast<std::size_t>(k)] = CharacterModules(databar::kExpandedGroups, value, 4, true, false);
    int weight = databar::kExpandedSlotWeights[static_cast<std::size_t>(slotOf(k))];
    for (int j = 0; j < 8; ++j, weight = weight * 3 % 211)
      checksum += static_cast<int>(chars[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)]) * weight;
  }
  chars[0] = CharacterModules(databar::kExpandedGroups, 211 * (s - 4) + checksum % 211, 4, true, false);

  // Pairs: left character from its outer end, finder (wide end first at an even place), right
  // character towards it. A row starts and ends with a guard.
  std::vector<Modules> rows;
  Modules row;
  const int pairs = (s + 1) / 2;
  for (int p = 0; p < pairs; ++p) {
    if (p % pairsPerRow == 0) row = p % 2 == 0 ? Modules{1} : Modules{1, 1};
    Append(row, chars[static_cast<std::size_t>(2 * p)]);
    const Modules finder = FinderModules(databar::kExpandedFinders[static_cast<std::size_t>(sequence.finders[static_cast<std::size_t>(p)])]);
    Append(row, p % 2 == 0 ? finder : Backwards(finder));
    if (2 * p + 1 < s) Append(row, Backwards(chars[static_cast<std::size_t>(2 * p + 1)]));
    if (p % pairsPerRow == pairsPerRow - 1 || p == pairs - 1) {
      // Elements so far end with a bar when their count is odd.
      Append(row, row.size() % 2 == 1 ? Modules{1, 1} : Modules{1});
      rows.push_back(row);
    }
  }
  return rows;
}

std::vector<int> CharacterValues(const std::string& bits) {
  std::vector<int> values;
  for (std::size_t at = 0; at < bits.size(); at += 12) {
    int v = 0;
    for (std::size_t k = 0; k < 12; ++k) v = v * 2 + (at + k < bits.size() && bits[at + k] == '1');
    values.push_back(v);
  }
  return values;
}

std::vector<int> GeneralPurpose(const std::string& dataBits, bool linkage) {
  // At least the check character and three data characters: the shortest finder sequence.
  const std::size_t characters = std::max<std::size_t>(4, (5 + dataBits.size() + 11) / 12 + 1);
  std::string bits = std::string(linkage ? "1" : "0") + "00" + (characters % 2 == 1 ? "1" : "0") +
                     (characters >= 15 ? "1" : "0") + dataBits;
  bits.resize(12 * (characters - 1), '0');
  return CharacterValues(bits);
}

}  // namespace kiv::lzr::testing
