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

// ---- NW-7 ----

constexpr std::string_view kNw7Set = "0123456789-$:/.+ABCD";

Sample Nw7Data(Rng& rng, std::size_t index) {
  // Data within NW7_MAX (63) and zint's 60 characters, start and stop letters around it.
  const std::string data = Draw(rng, kNw7Set.substr(0, 16), Long(index) ? Between(rng, 50, 57) : Between(rng, 2, 16));
  return {Draw(rng, "ABCD", 1) + data + Draw(rng, "ABCD", 1), "", 0};
}

std::optional<Expected> Nw7Read(const Sample& s, const Encoded& e) { return Whole(s.data, 9, e); }

// The check character before the stop letter makes the values of all characters a multiple
// of 16.
std::optional<Expected> Nw7CheckedRead(const Sample& s, const Encoded& e) {
  std::size_t sum = 0;
  for (char c : s.data) sum += kNw7Set.find(c);
  const char check = kNw7Set[(16 - sum % 16) % 16];
  return Whole(s.data.substr(0, s.data.size() - 1) + check + s.data.back(), 9, e);
}

// GNU barcode always adds the check character.
std::optional<Encoded> GnuCodabar(const Sample& s) { return EncodeGnu(Gnu::kCodabar, s.data); }
std::optional<Encoded> ZintCodabar(const Sample& s) { return EncodeZint(Zint::kCodabar, 0, s.data); }
std::optional<Encoded> ZintCodabarChecked(const Sample& s) { return EncodeZint(Zint::kCodabar, 1, s.data); }

// ---- Code 93 ----

// Printable ASCII within CODE93_MAX (70) values: characters outside Code 93's own set take two.
Sample Code93Data(Rng& rng, std::size_t index) {
  const std::size_t most = Long(index) ? Between(rng, 60, 70) : Between(rng, 3, 16);
  std::string data;
  std::size_t values = 0;
  for (;;) {
    const auto c = static_cast<char>(' ' + rng() % 95);
    const std::size_t n = kCode39Set.find(c) == std::string_view::npos ? 2 : 1;
    if (values + n > most) break;
    data.push_back(c);
    values += n;
  }
  return {data, "", 0};
}

std::optional<Expected> Code93Read(const Sample& s, const Encoded& e) {
  if (s.data.size() < 3) return std::nullopt;  // CODE93_MIN
  return Whole(s.data, 12, e);
}

std::optional<Encoded> Gnu93(const Sample& s) { return EncodeGnu(Gnu::kCode93, s.data); }
std::optional<Encoded> Zint93(const Sample& s) { return EncodeZint(Zint::kCode93, 0, s.data); }

// ---- Code 128 ----

// SymbolEnd lies on the termination bar forwards, after the start backwards.
Expected Code128Positions(std::string text, const Encoded& e) {
  const auto n = static_cast<std::int32_t>(e.modules.size());
  return {std::move(text), 13, {0, n - 1}, {0, n}};
}

std::string Digits(Rng& rng, std::size_t n) { return Draw(rng, "0123456789", n); }

// Printable ASCII with runs of digits: long ones near CODE128_MAX (98) or, for zint, near its
// own limit of 60 symbol characters.
std::string Code128Text(Rng& rng, std::size_t n) {
  std::string data;
  while (data.size() < n) {
    data += rng() % 3 == 0 ? Digits(rng, Between(rng, 4, 8)) : std::string(1, static_cast<char>(' ' + rng() % 95));
  }
  data.resize(n);
  return data;
}
Sample Code128Data(Rng& rng, std::size_t index) {
  return {Code128Text(rng, Long(index) ? Between(rng, 45, 55) : Between(rng, 2, 20)), "", 0};
}
Sample Code128LongData(Rng& rng, std::size_t index) {
  return {Code128Text(rng, Long(index) ? Between(rng, 85, 98) : Between(rng, 2, 20)), "", 0};
}

Sample Code128DigitData(Rng& rng, std::size_t index) {
  return {Digits(rng, 2 * (Long(index) ? Between(rng, 45, 49) : Between(rng, 1, 10))), "", 0};
}

std::optional<Expected> Code128Read(const Sample& s, const Encoded& e) { return Code128Positions(s.data, e); }

// Application identifiers 10 (batch) and 21 (serial), both of variable length: FNC1 (GS in the
// text) ends the first.
Sample Gs1Data(Rng& rng, std::size_t) {
  constexpr std::string_view kAlphanumeric = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {Draw(rng, kAlphanumeric, Between(rng, 1, 12)), Draw(rng, kAlphanumeric, Between(rng, 1, 12)), 0};
}

std::optional<Expected> Gs1Read(const Sample& s, const Encoded& e) {
  return Code128Positions("10" + s.data + "\x1D" + "21" + s.addon, e);
}

std::optional<Encoded> Gnu128(const Sample& s) { return EncodeGnu(Gnu::kCode128, s.data); }
std::optional<Encoded> Gnu128B(const Sample& s) { return EncodeGnu(Gnu::kCode128B, s.data); }
std::optional<Encoded> Gnu128C(const Sample& s) { return EncodeGnu(Gnu::kCode128C, s.data); }
std::optional<Encoded> Zint128(const Sample& s) { return EncodeZint(Zint::kCode128, 0, s.data); }
std::optional<Encoded> ZintGs1(const Sample& s) { return EncodeZint(Zint::kGs1_128, 0, "[10]" + s.data + "[21]" + s.addon); }

// ---- The 2 of 5 family ----

// Weights 3, 1, 3, ... from the rightmost digit.
char Mod10Weight3(const std::string& digits) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// An odd number of digits, so that with the check digit no leading zero is added; within
// ITF_MAX (94) and zint's 90.
Sample InterleavedData(Rng& rng, std::size_t index) {
  return {Digits(rng, 2 * (Long(index) ? Between(rng, 40, 43) : Between(rng, 1, 9)) + 1), "", 0};
}
Sample Itf14Data(Rng& rng, std::size_t) { return {Digits(rng, 13), "", 0}; }
// Within IDF_MAX (67), IATA_MAX (65) and zint's 45, check digit included.
Sample IndustrialData(Rng& rng, std::size_t index) {
  return {Digits(rng, Long(index) ? Between(rng, 38, 44) : Between(rng, 4, 16)), "", 0};
}

// Interleaved: SymbolEnd after the stop forwards, on the last bar backwards.
std::optional<Expected> InterleavedRead(const Sample& s, const Encoded& e) {
  const auto n = static_cast<std::int32_t>(e.modules.size());
  return Expected{s.data + Mod10Weight3(s.data), 11, {0, n}, {0, n - 1}};
}
// Industrial: SymbolEnd on the last bar.
std::optional<Expected> IndustrialRead(const Sample& s, const Encoded& e) {
  const auto n = static_cast<std::int32_t>(e.modules.size());
  return Expected{s.data + Mod10Weight3(s.data), 10, {0, n - 1}, {0, n - 1}};
}
std::optional<Expected> IataRead(const Sample& s, const Encoded& e) { return Whole(s.data + Mod10Weight3(s.data), 16, e); }
std::optional<Expected> IataNoCheckRead(const Sample& s, const Encoded& e) { return Whole(s.data, 16, e); }

std::optional<Encoded> GnuInterleaved(const Sample& s) { return EncodeGnu(Gnu::kInterleaved, s.data); }
std::optional<Encoded> ZintInterleaved(const Sample& s) { return EncodeZint(Zint::kInterleaved, 1, s.data); }
std::optional<Encoded> ZintItf14(const Sample& s) { return EncodeZint(Zint::kItf14, 0, s.data); }
std::optional<Encoded> ZintIndustrial(const Sample& s) { return EncodeZint(Zint::kIndustrial, 1, s.data); }
std::optional<Encoded> ZintIata(const Sample& s) { return EncodeZint(Zint::kIata, 1, s.data); }
std::optional<Encoded> ZintIataNoCheck(const Sample& s) { return EncodeZint(Zint::kIata, 0, s.data); }

// ---- MSI ----

// Within MSI_MAX (57), check digits included.
Sample MsiData(Rng& rng, std::size_t index) { return {Digits(rng, Long(index) ? Between(rng, 48, 55) : Between(rng, 1, 16)), "", 0}; }

// Luhn: doubled digits from the rightmost on, their digit sums added.
char MsiMod10(const std::string& digits) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    int v = digits[digits.size() - 1 - i] - '0';
    if (i % 2 == 0) v = v * 2 >= 10 ? v * 2 - 9 : v * 2;
    sum += v;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Weights 2 to 7 repeating from the rightmost digit; a check value of 10 has no digit.
std::optional<char> MsiMod11(const std::string& digits) {
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) sum += (digits[digits.size() - 1 - i] - '0') * static_cast<int>(2 + i % 6);
  const int check = (11 - sum % 11) % 11;
  if (check == 10) return std::nullopt;
  return static_cast<char>('0' + check);
}

// SymbolEnd on the stop's last bar forwards, after the start backwards.
Expected MsiPositions(std::string text, const Encoded& e) {
  const auto n = static_cast<std::int32_t>(e.modules.size());
  return {std::move(text), 14, {0, n - 1}, {0, n}};
}

std::optional<Expected> MsiRead(const Sample& s, const Encoded& e) { return MsiPositions(s.data + MsiMod10(s.data), e); }
std::optional<Expected> Msi1010Read(const Sample& s, const Encoded& e) {
  const std::string first = s.data + MsiMod10(s.data);
  return MsiPositions(first + MsiMod10(first), e);
}
std::optional<Expected> Msi1110Read(const Sample& s, const Encoded& e) {
  const auto check = MsiMod11(s.data);
  if (!check) return std::nullopt;
  const std::string first = s.data + *check;
  return MsiPositions(first + MsiMod10(first), e);
}
std::optional<Expected> MsiNoCheckRead(const Sample& s, const Encoded& e) { return MsiPositions(s.data, e); }

std::optional<Encoded> GnuMsi(const Sample& s) { return EncodeGnu(Gnu::kMsi, s.data); }
// zint's MSI check options: 1 modulo 10, 2 modulo 10 twice, 4 modulo 11 (IBM weights) then 10.
std::optional<Encoded> ZintMsi(const Sample& s) { return EncodeZint(Zint::kMsi, 1, s.data); }
std::optional<Encoded> ZintMsi1010(const Sample& s) { return EncodeZint(Zint::kMsi, 2, s.data); }
std::optional<Encoded> ZintMsi1110(const Sample& s) { return EncodeZint(Zint::kMsi, 4, s.data); }
std::optional<Encoded> ZintMsiNoCheck(const Sample& s) { return EncodeZint(Zint::kMsi, 0, s.data); }

}  // namespace

std::vector<CorpusSymbology> LinearRows() {
  return {
      {"code39", Code39Data, Gnu39, Zint39, Code39Read, true},
      {"code39nc", Code39Data, Gnu39NoCheck, Zint39NoCheck, Code39NoCheckRead, true},
      {"code39ascii", Code39AsciiData, nullptr, Zint39Ascii, Code39AsciiRead, true},
      // The margin test asks for more than six times the narrower of a symbol's second and third
      // elements: both wide (three modules) before NW-7's stop "D" read backwards.
      {"nw7", Nw7Data, nullptr, ZintCodabar, Nw7Read, true, {19, 10}},
      {"nw7c", Nw7Data, GnuCodabar, ZintCodabarChecked, Nw7CheckedRead, true, {19, 10}},
      // Code 93's main reader measures edge distances in eighths of their counts: below about 40
      // counts a module the rounding carries distances across its decision points.
      {"code93", Code93Data, Gnu93, Zint93, Code93Read, false, {12, 40}},
      {"code128", Code128Data, Gnu128, Zint128, Code128Read, false},
      {"code128b", Code128LongData, Gnu128B, nullptr, Code128Read, false},
      {"code128c", Code128DigitData, Gnu128C, nullptr, Code128Read, false},
      {"gs1128", Gs1Data, nullptr, ZintGs1, Gs1Read, false},
      {"itf", InterleavedData, GnuInterleaved, ZintInterleaved, InterleavedRead, true},
      {"itf14", Itf14Data, nullptr, ZintItf14, InterleavedRead, true},
      // The trailing quiet zone must exceed four times the stop's last bar, a wide one.
      {"industrial", IndustrialData, nullptr, ZintIndustrial, IndustrialRead, true, {13, 10}},
      {"iata", IndustrialData, nullptr, ZintIata, IataRead, true},
      {"iatanc", IndustrialData, nullptr, ZintIataNoCheck, IataNoCheckRead, true},
      {"msi", MsiData, GnuMsi, ZintMsi, MsiRead, true},
      {"msi1010", MsiData, nullptr, ZintMsi1010, Msi1010Read, true},
      {"msi1110", MsiData, nullptr, ZintMsi1110, Msi1110Read, true},
      {"msinc", MsiData, nullptr, ZintMsiNoCheck, MsiNoCheckRead, true},
  };
}

}  // namespace kiv::lzr::corpus
