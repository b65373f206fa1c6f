#include "linear_symbols.h"

#include <map>
#include <stdexcept>

namespace kiv::lzr::testing {
namespace {

const std::string kCode39Set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";

const std::map<char, std::string>& Code39Table() {
  static const std::map<char, std::string> table = {
      {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"}, {'4', "nnnwwnnnw"},
      {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"}, {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"},
      {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"}, {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"},
      {'F', "nnwnwwnnn"}, {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
      {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"}, {'O', "wnnnwnnwn"},
      {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"}, {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"},
      {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"}, {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"},
      {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'$', "nwnwnwnnn"},
      {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"}, {'*', "nwnnwnwnn"},
  };
  return table;
}

void AddNarrowWide(std::vector<std::uint32_t>& m, const std::string& pattern, TwoWidths t) {
  for (char c : pattern) m.push_back(c == 'w' ? t.wide : t.narrow);
}

const std::map<char, std::string>& Nw7Table() {
  static const std::map<char, std::string> table = {
      {'0', "nnnnnww"}, {'1', "nnnnwwn"}, {'2', "nnnwnnw"}, {'3', "wwnnnnn"}, {'4', "nnwnnwn"},
      {'5', "wnnnnwn"}, {'6', "nwnnnnw"}, {'7', "nwnnwnn"}, {'8', "nwwnnnn"}, {'9', "wnnwnnn"},
      {'-', "nnnwwnn"}, {'$', "nnwwnnn"}, {':', "wnnnwnw"}, {'/', "wnwnnnw"}, {'.', "wnwnwnn"},
      {'+', "nnwnwnw"}, {'A', "nnwwnwn"}, {'B', "nwnwnnw"}, {'C', "nnnwnww"}, {'D', "nnnwwwn"},
  };
  return table;
}

// Code 93's 48 characters by value as module widths.
const char* const kCode93Widths[48] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111", "211113", "211212",
    "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112", "132111", "111123", "111222", "111321",
    "121122", "131121", "212112", "212211", "211122", "211221", "221121", "222111", "112122", "112221", "122121", "123111",
    "121131", "311112", "311211", "321111", "112131", "113121", "211131", "121221", "312111", "311121", "122211", "111141"};
const std::string kCode93Set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// Code 128's 107 characters by value as module widths (the stop without its termination bar).
const char* const kCode128Widths[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "233111"};

// The 2 of 5 digits as five elements.
const char* const kTwoOfFive[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw", "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};

void AddModules(std::vector<std::uint32_t>& m, const char* widths) {
  for (const char* p = widths; *p; ++p) m.push_back(static_cast<std::uint32_t>(*p - '0'));
}

std::uint32_t Width(char c, TwoWidths t) { return c == 'w' ? t.wide : t.narrow; }

}  // namespace

Widths LinearScan(const std::vector<std::uint32_t>& modules) {
  SymbolOptions o;
  o.quietModules = 40;
  return Scan(modules, o);
}

Widths InkSpread(Widths w, std::int32_t counts) {
  for (std::size_t i = 1; i + 1 < w.size(); i += 2) {
    w[i] = static_cast<std::uint32_t>(static_cast<std::int32_t>(w[i]) + counts);
    if (i + 2 < w.size()) w[i + 1] = static_cast<std::uint32_t>(static_cast<std::int32_t>(w[i + 1]) - counts);
  }
  return w;
}

std::vector<std::uint32_t> Code39Modules(const std::string& text, TwoWidths t) {
  std::vector<std::uint32_t> m;
  const std::string all = "*" + text + "*";
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto it = Code39Table().find(all[i]);
    if (it == Code39Table().end()) throw std::invalid_argument("not a Code 39 character");
    if (i > 0) m.push_back(t.narrow);
    AddNarrowWide(m, it->second, t);
  }
  return m;
}

std::vector<std::uint32_t> Nw7Modules(const std::string& text, TwoWidths t) {
  std::vector<std::uint32_t> m;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) m.push_back(t.narrow);
    AddNarrowWide(m, Nw7Table().at(text[i]), t);
  }
  return m;
}

std::vector<int> Code93Values(const std::string& text) {
  std::vector<int> v;
  for (char c : text) v.push_back(static_cast<int>(kCode93Set.find(c)));
  return v;
}

std::vector<std::uint32_t> Code93Modules(const std::vector<int>& data, int cDelta) {
  const auto check = [](const std::vector<int>& values, int maxWeight) {
    int sum = 0;
    for (std::size_t i = 0; i < values.size(); ++i) sum += values[values.size() - 1 - i] * static_cast<int>(i % maxWeight + 1);
    return sum % 47;
  };
  std::vector<int> all = data;
  all.push_back((check(data, 20) + cDelta) % 47);
  all.push_back(check(all, 15));
  std::vector<std::uint32_t> m;
  AddModules(m, kCode93Widths[47]);
  for (int v : all) AddModules(m, kCode93Widths[v]);
  AddModules(m, kCode93Widths[47]);
  m.push_back(1);  // termination bar
  return m;
}

std::vector<std::uint32_t> Code128Modules(const std::vector<int>& values, int checkDelta) {
  int sum = values[0];
  for (std::size_t i = 1; i < values.size(); ++i) sum += values[i] * static_cast<int>(i);
  std::vector<std::uint32_t> m;
  for (int v : values) AddModules(m, kCode128Widths[v]);
  AddModules(m, kCode128Widths[(sum + checkDelta) % 103]);
  AddModules(m, kCode128Widths[106]);
  m.push_back(2);  // termination bar
  return m;
}

std::vector<std::uint32_t> MsiModules(const std::string& digits, TwoWidths t) {
  std::vector<std::uint32_t> m = {t.wide, t.narrow};
  for (char c : digits) {
    for (int bit = 3; bit >= 0; --bit) {
      const bool one = (((c - '0') >> bit) & 1) != 0;
      m.push_back(one ? t.wide : t.narrow);
      m.push_back(one ? t.narrow : t.wide);
    }
  }
  for (std::uint32_t w : {t.narrow, t.wide, t.narrow}) m.push_back(w);
  return m;
}

std::vector<std::uint32_t> IndustrialModules(const std::string& digits, TwoWidths t) {
  std::vector<std::uint32_t> m = {t.wide, t.narrow, t.wide, t.narrow, t.narrow, t.narrow};
  for (char c : digits) {
    for (char e : std::string(kTwoOfFive[c - '0'])) m.push_back(Width(e, t)), m.push_back(t.narrow);
  }
  for (std::uint32_t w : {t.wide, t.narrow, t.narrow, t.narrow, t.wide}) m.push_back(w);
  return m;
}

std::vector<std::uint32_t> InterleavedModules(const std::string& digits, TwoWidths t) {
  std::vector<std::uint32_t> m(4, t.narrow);
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    const std::string bars = kTwoOfFive[digits[i] - '0'];
    const std::string spaces = kTwoOfFive[digits[i + 1] - '0'];
    for (int k = 0; k < 5; ++k) m.push_back(Width(bars[k], t)), m.push_back(Width(spaces[k], t));
  }
  for (std::uint32_t w : {t.wide, t.narrow, t.narrow}) m.push_back(w);
  return m;
}

std::vector<std::uint32_t> IataModules(const std::string& digits, TwoWidths t) {
  std::vector<std::uint32_t> m(4, t.narrow);
  for (char c : digits) {
    for (char e : std::string(kTwoOfFive[c - '0'])) m.push_back(Width(e, t)), m.push_back(t.narrow);
  }
  for (std::uint32_t w : {t.wide, t.narrow, t.narrow}) m.push_back(w);
  return m;
}

char Code39Check(const std::string& text) {
  std::size_t sum = 0;
  for (char c : text) sum += kCode39Set.find(c);
  return kCode39Set[sum % 43];
}

}  // namespace kiv::lzr::testing
