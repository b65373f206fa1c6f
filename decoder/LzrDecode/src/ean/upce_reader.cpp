// UPC-E, main set: six digits whose parities carry the check digit, read forward when the end
// guard pairs up, else from the other side, each direction with one retry.
#include "decoder.h"
#include "ean_upc_reader.h"

namespace kiv::lzr::ean {
namespace {

constexpr std::uint32_t kLogEntry = 11;
constexpr std::uint32_t kLogExit = 12;

enum class Outcome { kRead, kWidth, kOther };

// Six characters from first (spaceFirst: forward), then the check digit from the parity table.
template <std::size_t N>
Outcome ReadDigits(EanState& s, const Element* first, bool spaceFirst, const std::array<std::uint8_t, N>& table,
                   std::uint8_t* check) {
  std::uint8_t parity = 0;
  for (int i = 0; i < 6; ++i) {
    const Element* p = first + 4 * i;
    s.position = p;
    std::uint8_t pattern = 0;
    std::uint8_t odd = 0;
    const CharFailure f = ClassifyCharacter(s, p, spaceFirst, &pattern);
    if (f == CharFailure::kWidth) return Outcome::kWidth;
    if (f != CharFailure::kNone || !LookUpDigit(pattern, &s.leftDigits[i], &odd)) return Outcome::kOther;
    if (!DigitEdgesAgreeAt(p, spaceFirst, s.leftDigits[i], odd)) return Outcome::kOther;
    parity = static_cast<std::uint8_t>((parity << 1) | odd);
  }
  if (parity >= N || table[parity] == kNoDigit) return Outcome::kOther;
  s.leftParity = parity;
  *check = table[parity];
  return Outcome::kRead;
}

}  // namespace

std::int32_t UpcEDecode(Decoder& d, const Context& c) {
  EanState& s = d.ean;
  const Element* e = c.start;
  d.log.Append(kLogEntry);
  const auto exit = [&](std::uint32_t step, std::int32_t r) {
    d.log.Append(kLogExit, static_cast<std::uint32_t>(r), 0, step);
    return r;
  };
  if (PairFails(e[0], e[2])) return exit(1, kNotHere);
  if (PairFails(e[30], e[32])) return exit(2, kNotHere);
  const std::uint32_t k = d.Tolerance(tolerance::kUpcEQuietZone, 6);
  if (!UpcETrailingQuietFits(c, k)) return exit(4, kNotHere);

  std::uint8_t check = 0;
  Outcome outcome = Outcome::kOther;
  s.reversed = 0;
  const bool forward = !PairFails(e[27], e[29]) && !PairFails(e[28], e[30]) && !PairFails(e[29], e[31]);
  if (forward) {
    s.retry = 0;
    s.spreadClass = SpreadClass(std::uint64_t{e[1]} + e[2], 2 * std::uint64_t{e[2]});
    outcome = ReadDigits(s, e + 3, true, kUpcECheckTable, &check);
    if (outcome == Outcome::kOther) {
      s.retry = 1;
      s.spreadClass = SpreadClass(std::uint64_t{e[29]} + e[30], 2 * std::uint64_t{e[30]});
      outcome = ReadDigits(s, e + 3, true, kUpcECheckTable, &check);
    }
  }
  if (outcome != Outcome::kRead) {
    s.reversed = 1;
    if (PairFails(e[1], e[3]) || PairFails(e[2], e[4]) || PairFails(e[3], e[5])) return exit(10, kNotHere);
    s.retry = 0;
    s.previousWidth = 0;
    s.spreadClass = SpreadClass(e[1], e[2]);
    outcome = ReadDigits(s, e + 6, false, kUpcECheckTableReversed, &check);
    if (outcome == Outcome::kWidth) return exit(11, kNotHere);
    if (outcome == Outcome::kOther) {
      s.retry = 1;
      s.previousWidth = 0;
      s.spreadClass = SpreadClass(e[3], e[4]);
      outcome = ReadDigits(s, e + 6, false, kUpcECheckTableReversed, &check);
      if (outcome != Outcome::kRead) return exit(outcome == Outcome::kWidth ? 14 : 15, kNotHere);
    }
    // Read from the other side, the digits came last first.
    for (int i = 0; i < 3; ++i) std::swap(s.leftDigits[i], s.leftDigits[5 - i]);
  }
  if (UpcECheckWanted(d.options) && !UpcECheckOk(s.leftDigits.data(), check))
    return exit(s.reversed ? 16 : 8, kCheckWrong);
  SetUpcERead(s, check);
  s.addonAnchor = e + 32;
  return exit(s.reversed ? 17 : 9, kRead);
}

}  // namespace kiv::lzr::ean
