// The EAN/UPC corpus rows: EAN-13, EAN-8, UPC-A, UPC-E, and both add-ons riding on each kind.
#include "symbologies.h"

namespace kiv::lzr::corpus {
namespace {

enum EanKind { kEan13, kUpcA, kEan8, kUpcE };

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

Sample Ean13(Rng& rng, std::size_t) { return {EanDigits(rng, 12, true), "", kEan13}; }
Sample UpcA(Rng& rng, std::size_t) { return {Digits(rng, 11), "", kUpcA}; }
Sample Ean8(Rng& rng, std::size_t) { return {EanDigits(rng, 7, false), "", kEan8}; }
// Six digits that compress a UPC-A: after a last digit 3 the third is 3-9, after 4 the fourth
// is not 0, after 5-9 the fifth is not 0.
Sample UpcE(Rng& rng, std::size_t) {
  std::string d = Digits(rng, 6);
  const auto nonZero = [&] { return static_cast<char>('1' + rng() % 9); };
  if (d[5] == '3' && d[2] < '3') d[2] = static_cast<char>('3' + rng() % 7);
  if (d[5] == '4' && d[3] == '0') d[3] = nonZero();
  if (d[5] >= '5' && d[4] == '0') d[4] = nonZero();
  return {"0" + d, "", kUpcE};
}

// Add-ons ride on each main kind in turn.
Sample WithAddon(Rng& rng, std::size_t index, std::size_t digits) {
  static constexpr Sample (*kMains[])(Rng&, std::size_t) = {Ean13, UpcA, Ean8, UpcE};
  Sample s = kMains[index % 4](rng, index);
  s.addon = Digits(rng, digits);
  return s;
}
Sample Addon2(Rng& rng, std::size_t index) { return WithAddon(rng, index, 2); }
Sample Addon5(Rng& rng, std::size_t index) { return WithAddon(rng, index, 5); }

std::optional<Encoded> EncodeGnuEan(const Sample& s) {
  return EncodeGnu(s.kind == kUpcA || s.kind == kUpcE ? Gnu::kUpc : Gnu::kEan, s.data + (s.addon.empty() ? "" : " " + s.addon));
}

std::optional<Encoded> EncodeZintEan(const Sample& s) {
  const Zint z = s.kind == kUpcA ? Zint::kUpcA : s.kind == kUpcE ? Zint::kUpcE : Zint::kEan;
  return EncodeZint(z, 0, s.data + (s.addon.empty() ? "" : "+" + s.addon));
}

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

// The text and code the decoder gives; nothing when the encoder printed another check digit.
// With an add-on the positions grow by 13 or 31 elements on the add-on's side.
std::optional<Expected> ExpectedEanRead(const Sample& s, const Encoded& encoded) {
  std::string main = s.data + CheckDigit(s.kind == kUpcE ? UpcAOf(s.data) : s.data);
  std::string printed;
  for (char c : encoded.text) {
    if (c < '0' || c > '9') break;
    printed.push_back(c);
  }
  if (printed.size() == main.size() && printed != main) return std::nullopt;
  Expected e{};
  std::int32_t mainElements = 0;
  switch (s.kind) {
    case kEan13:
    case kUpcA: {
      if (main.size() == 12) main = "0" + main;  // UPC-A reads as EAN-13
      const char f = main[0];
      e.code = f == '4' && main[1] == '9' ? 1 : f >= '3' ? 2 : f == '0' ? 3 : 6;
      mainElements = 59;
      break;
    }
    case kEan8: {
      const char f = main[0];
      e.code = f == '4' && main[1] == '9' ? 4 : f >= '3' ? 5 : 6;
      mainElements = 43;
      break;
    }
    default:
      e.code = 7;
      mainElements = 33;
      break;
  }
  e.text = main + s.addon;
  std::int32_t addonElements = 0;
  if (s.addon.size() == 2) {
    e.code += 0x4000;
    addonElements = 13;
  } else if (s.addon.size() == 5) {
    e.code += 0x2000;
    addonElements = 31;
  }
  // From the other side the add-on lies before the main symbol.
  const auto total = static_cast<std::int32_t>(encoded.modules.size());
  e.forward = {0, mainElements + addonElements};
  e.reversed = {total - mainElements - addonElements, total};
  return e;
}

}  // namespace

std::vector<CorpusSymbology> EanUpcRows() {
  return {
      {"ean13", Ean13, EncodeGnuEan, EncodeZintEan, ExpectedEanRead, false},
      {"ean8", Ean8, EncodeGnuEan, EncodeZintEan, ExpectedEanRead, false},
      {"upca", UpcA, EncodeGnuEan, EncodeZintEan, ExpectedEanRead, false},
      {"upce", UpcE, EncodeGnuEan, EncodeZintEan, ExpectedEanRead, false},
      {"addon2", Addon2, EncodeGnuEan, EncodeZintEan, ExpectedEanRead, false},
      {"addon5", Addon5, EncodeGnuEan, EncodeZintEan, ExpectedEanRead, false},
  };
}

}  // namespace kiv::lzr::corpus
