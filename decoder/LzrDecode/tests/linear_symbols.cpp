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

}  // namespace

Widths LinearScan(const std::vector<std::uint32_t>& modules) {
  SymbolOptions o;
  o.quietModules = 30;
  return Scan(modules, o);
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

char Code39Check(const std::string& text) {
  std::size_t sum = 0;
  for (char c : text) sum += kCode39Set.find(c);
  return kCode39Set[sum % 43];
}

}  // namespace kiv::lzr::testing
