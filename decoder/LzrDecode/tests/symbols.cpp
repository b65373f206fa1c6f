#include "symbols.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kiv::lzr::testing {
namespace {

// Element widths of the odd-parity (L) set, space first; R is the same widths bar first, G the
// L widths reversed.
const char* const kLWidths[10] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
const char* const kFirstDigitSets[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                        "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
const char* const kUpcESets[10] = {"GGGLLL", "GGLGLL", "GGLLGL", "GGLLLG", "GLGGLL",
                                  "GLLGGL", "GLLLGG", "GLGLGL", "GLGLLG", "GLLGLG"};
const char* const kAddon5Sets[10] = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL", "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};
const char* const kAddon2Sets[4] = {"LL", "LG", "GL", "GG"};

void AddDigit(std::vector<std::uint32_t>& m, char digit, char set) {
  std::string w = kLWidths[digit - '0'];
  if (set == 'G') std::reverse(w.begin(), w.end());
  for (char c : w) m.push_back(static_cast<std::uint32_t>(c - '0'));
}

void Add(std::vector<std::uint32_t>& m, const char* widths) {
  for (const char* p = widths; *p; ++p) m.push_back(static_cast<std::uint32_t>(*p - '0'));
}

void AddAddon(std::vector<std::uint32_t>& m, const SymbolOptions& o) {
  if (o.addon.empty()) return;
  std::string sets;
  if (o.addon.size() == 2) {
    sets = kAddon2Sets[std::stoi(o.addon) % 4];
  } else if (o.addon.size() == 5) {
    const auto d = [&](int i) { return o.addon[i] - '0'; };
    sets = kAddon5Sets[(3 * (d(0) + d(2) + d(4)) + 9 * (d(1) + d(3))) % 10];
  } else {
    throw std::invalid_argument("add-on of 2 or 5 digits");
  }
  m.push_back(o.gapModules);
  Add(m, "112");
  for (std::size_t i = 0; i < o.addon.size(); ++i) {
    if (i > 0) Add(m, "11");
    AddDigit(m, o.addon[i], sets[i]);
  }
}

}  // namespace

char CheckDigit(const std::string& digits) {
  int sum = 0;
  // Weights 3, 1, 3, ... from the rightmost digit before the check digit.
  for (std::size_t i = 0; i < digits.size(); ++i) sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::vector<std::uint32_t> Ean13Modules(const std::string& d, const SymbolOptions& o) {
  std::vector<std::uint32_t> m;
  Add(m, "111");
  for (int i = 0; i < 6; ++i) AddDigit(m, d[1 + i], kFirstDigitSets[d[0] - '0'][i]);
  Add(m, "11111");
  for (int i = 0; i < 6; ++i) AddDigit(m, d[7 + i], 'R');
  Add(m, "111");
  AddAddon(m, o);
  return m;
}

std::vector<std::uint32_t> Ean8Modules(const std::string& d, const SymbolOptions& o) {
  std::vector<std::uint32_t> m;
  Add(m, "111");
  for (int i = 0; i < 4; ++i) AddDigit(m, d[i], 'L');
  Add(m, "11111");
  for (int i = 0; i < 4; ++i) AddDigit(m, d[4 + i], 'R');
  Add(m, "111");
  AddAddon(m, o);
  return m;
}

std::vector<std::uint32_t> UpcEModules(const std::string& d, const SymbolOptions& o) {
  std::vector<std::uint32_t> m;
  Add(m, "111");
  for (int i = 0; i < 6; ++i) AddDigit(m, d[1 + i], kUpcESets[d[7] - '0'][i]);
  Add(m, "111111");
  AddAddon(m, o);
  return m;
}

Widths Scan(const std::vector<std::uint32_t>& modules, const SymbolOptions& o) {
  Widths w;
  w.push_back(o.quietModules * o.x);
  for (std::uint32_t m : modules) w.push_back(m * o.x);
  w.push_back(o.quietModules * o.x);
  return w;
}

Widths ScanAt(const std::vector<std::uint32_t>& modules, double x, std::uint32_t quietModules, double phase) {
  std::vector<std::uint32_t> all{quietModules};
  all.insert(all.end(), modules.begin(), modules.end());
  all.push_back(quietModules);
  Widths w;
  double at = phase;
  for (std::uint32_t m : all) {
    const double next = at + m * x;
    w.push_back(static_cast<std::uint32_t>(std::lround(next) - std::lround(at)));
    at = next;
  }
  return w;
}

Widths Reversed(Widths w) {
  std::reverse(w.begin(), w.end());
  return w;
}

}  // namespace kiv::lzr::testing
