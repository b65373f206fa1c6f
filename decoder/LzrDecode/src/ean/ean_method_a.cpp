// EAN-13 and EAN-8, method A: guard and quiet-zone tests, one classification of each character
// with a spread correction from the start guard, and one retry with the centre guard's.
#include "decoder.h"
#include "ean_upc_reader.h"

namespace kiv::lzr::ean {
namespace {

constexpr std::uint32_t kLogEntry = 23;
constexpr std::uint32_t kLogExit = 24;

struct Layout {
  int digitsPerHalf;
  int centreBar;  // first bar of the centre guard
  int endBar;     // first bar of the end guard
};
constexpr Layout kLayouts[2] = {{6, 28, 56}, {4, 20, 40}};

// Classifies both halves from element 3; false on any failure.
bool ReadHalves(EanState& s, const Element* e, const Layout& layout) {
  s.leftParity = 0;
  s.rightParity = 0;
  const Element* p = e + 3;
  for (int half = 0; half < 2; ++half) {
    const bool left = half == 0;
    for (int i = 0; i < layout.digitsPerHalf; ++i, p += 4) {
      s.position = p;
      std::uint8_t pattern = 0;
      std::uint8_t digit = 0;
      std::uint8_t odd = 0;
      if (ClassifyCharacter(s, p, left, &pattern) != CharFailure::kNone) return false;
      if (!LookUpDigit(pattern, &digit, &odd) || !DigitEdgesAgreeAt(p, left, digit, odd)) return false;
      (left ? s.leftDigits : s.rightDigits)[i] = digit;
      (left ? s.leftParity : s.rightParity) = static_cast<std::uint8_t>(((left ? s.leftParity : s.rightParity) << 1) | odd);
    }
    if (left) p += 5;  // the centre guard
  }
  return true;
}

}  // namespace

std::int32_t EanDecodeA(Decoder& d, const Context& c) {
  EanState& s = d.ean;
  const int kind = s.kind;
  const Layout& layout = kLayouts[kind];
  const Element* e = c.start;
  d.log.Append(kLogEntry);
  const auto exit = [&](std::uint32_t step, std::int32_t r) {
    d.log.Append(kLogExit, static_cast<std::uint32_t>(r), 0, step);
    return r;
  };
  if (PairFails(e[layout.centreBar], e[layout.centreBar + 2])) return exit(1, kNotHere);
  if (PairFails(e[layout.endBar], e[layout.endBar + 2])) return exit(2, kNotHere);
  const std::uint32_t k = d.Tolerance(tolerance::kEanQuietZone, 5);
  if (!EanQuietZonesPass(d, c, kind, k, k)) return exit(kind == kEan8 ? 3 : 5, kNotHere);

  s.retry = 0;
  s.spreadClass = SpreadClass(std::uint64_t{e[1]} + e[2], 2 * std::uint64_t{e[2]});
  bool ok = ReadHalves(s, e, layout) && AssembleEan(s, kind);
  if (!ok) {
    s.retry = 1;
    s.position = c.start;
    const int space = layout.centreBar + 1;  // the centre guard's first space
    s.spreadClass = SpreadClass(std::uint64_t{e[space]} + e[space + 1], 2 * std::uint64_t{e[space + 1]});
    ok = ReadHalves(s, e, layout) && AssembleEan(s, kind);
    if (!ok) return exit(13, kNotHere);
  }
  const bool ean13 = kind == kEan13;
  if (EanCheckWanted(d.options) && !(ean13 ? Ean13CheckOk(s.read.digits.data()) : Ean8CheckOk(s.read.digits.data())))
    return exit(ean13 ? 11 : 9, kCheckWrong);
  s.read.code = EanResultCode(s.read.digits.data(), s.read.count);
  s.addonAnchor = e + layout.endBar + 2;
  return exit(ean13 ? 12 : 10, kRead);
}

}  // namespace kiv::lzr::ean
