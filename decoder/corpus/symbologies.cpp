#include "symbologies.h"

namespace kiv::lzr::corpus {
namespace {

std::string Digits(Rng& rng, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + rng() % 10));
  return s;
}

// A fifth of the EAN samples start "49", which has result codes of its own.
std::string EanDigits(Rng& rng, std::size_t n, bool firstNonZero) {
  if (rng() % 5 == 0) return "49" + Digits(rng, n - 2);
  std::string s = Digits(rng, n);
  if (firstNonZero && s[0] == '0') s[0] = static_cast<char>('1' + rng() % 9);
  return s;
}

EanSymbol Ean13(Rng& rng, std::size_t) { return {EanKind::kEan13, EanDigits(rng, 12, true), ""}; }
EanSymbol UpcA(Rng& rng, std::size_t) { return {EanKind::kUpcA, Digits(rng, 11), ""}; }
EanSymbol Ean8(Rng& rng, std::size_t) { return {EanKind::kEan8, EanDigits(rng, 7, false), ""}; }
// Six digits that compress a UPC-A: after a last digit 3 the third is 3-9, after 4 the fourth
// is not 0, after 5-9 the fifth is not 0.
EanSymbol UpcE(Rng& rng, std::size_t) {
  std::string d = Digits(rng, 6);
  const auto nonZero = [&] { return static_cast<char>('1' + rng() % 9); };
  if (d[5] == '3' && d[2] < '3') d[2] = static_cast<char>('3' + rng() % 7);
  if (d[5] == '4' && d[3] == '0') d[3] = nonZero();
  if (d[5] >= '5' && d[4] == '0') d[4] = nonZero();
  return {EanKind::kUpcE, "0" + d, ""};
}

// Add-ons ride on each main kind in turn.
EanSymbol WithAddon(Rng& rng, std::size_t index, std::size_t digits) {
  static constexpr EanSymbol (*kMains[])(Rng&, std::size_t) = {Ean13, UpcA, Ean8, UpcE};
  EanSymbol s = kMains[index % 4](rng, index);
  s.addon = Digits(rng, digits);
  return s;
}
EanSymbol Addon2(Rng& rng, std::size_t index) { return WithAddon(rng, index, 2); }
EanSymbol Addon5(Rng& rng, std::size_t index) { return WithAddon(rng, index, 5); }

// The check digit: weights 3, 1, 3, ... from the rightmost digit.
char CheckDigit(const std::string& digits) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The UPC-A digits (without check) that a UPC-E "0" + d1..d6 stands for.
std::string UpcAOf(const std::string& e) {
  const std::string d = e.substr(1);
  switch (d[5]) {
    case '0':
    case '1':
    case '2': return "0" + d.substr(0, 2) + d[5] + "0000" + d.substr(2, 3);
    case '3': return "0" + d.substr(0, 3) + "00000" + d.substr(3, 2);
    case '4': return "0" + d.substr(0, 4) + "00000" + d[4];
    default: return "0" + d.substr(0, 5) + "0000" + d[5];
  }
}

}  // namespace

const std::vector<CorpusSymbology>& Symbologies() {
  static const std::vector<CorpusSymbology> rows = {
      {"ean13", Ean13}, {"ean8", Ean8}, {"upca", UpcA}, {"upce", UpcE}, {"addon2", Addon2}, {"addon5", Addon5},
  };
  return rows;
}

std::optional<Expected> ExpectedRead(const EanSymbol& symbol, const std::string& encodedText) {
  // Our digits with the check digit; an encoder that printed its own must agree.
  std::string main = symbol.digits + CheckDigit(symbol.kind == EanKind::kUpcE ? UpcAOf(symbol.digits) : symbol.digits);
  std::string printed;
  for (char c : encodedText) {
    if (c < '0' || c > '9') break;
    printed.push_back(c);
  }
  if (printed.size() == main.size() && printed != main) return std::nullopt;
  Expected e{};
  switch (symbol.kind) {
    case EanKind::kEan13:
    case EanKind::kUpcA: {
      if (main.size() == 12) main = "0" + main;  // UPC-A reads as EAN-13
      const char f = main[0];
      e.code = f == '4' && main[1] == '9' ? 1 : f >= '3' ? 2 : f == '0' ? 3 : 6;
      e.mainElements = 59;
      break;
    }
    case EanKind::kEan8: {
      const char f = main[0];
      e.code = f == '4' && main[1] == '9' ? 4 : f >= '3' ? 5 : 6;
      e.mainElements = 43;
      break;
    }
    case EanKind::kUpcE:
      e.code = 7;
      e.mainElements = 33;
      break;
  }
  e.text = main + symbol.addon;
  if (symbol.addon.size() == 2) {
    e.code += 0x4000;
    e.addonElements = 13;
  } else if (symbol.addon.size() == 5) {
    e.code += 0x2000;
    e.addonElements = 31;
  }
  return e;
}

}  // namespace kiv::lzr::corpus
