// Two- and five-digit add-ons, main set: read after the symbol in its own direction, or
// backwards from the elements before a symbol read from the other side.
#include "decoder.h"
#include "ean_addon_common.h"
#include "ean_upc_reader.h"

namespace kiv::lzr::ean {
namespace {

constexpr std::uint32_t kLogEntry = 25;
constexpr std::uint32_t kLogExit = 26;

}  // namespace

std::int32_t EanAddonDecode(Decoder& d, const Context& c) {
  EanState& s = d.ean;
  d.log.Append(kLogEntry);
  const auto exit = [&](std::uint32_t step, std::int32_t r) {
    d.log.Append(kLogExit, static_cast<std::uint32_t>(r), 0, step);
    return r;
  };
  const std::uint32_t k = d.Tolerance(tolerance::kAddonGap, 4);
  const bool forward = s.reversed == 0;
  // Positions count outward from the symbol: forward from its last bar (the anchor), backward
  // from its first element, so that at(1) is the gap either way. room: positions available.
  const Element* base = forward ? s.addonAnchor : c.start;
  const std::ptrdiff_t room = forward ? c.end - base - 1 : base - d.scanStart;
  if (room < 14) return exit(1, kNotHere);
  const auto at = [&](std::ptrdiff_t i) { return forward ? base[i] : base[-i]; };

  if (!AddonGapFits(at(1), at(0), at(-1), k)) return exit(2, kNotHere);
  // The guard: a one-module bar and space, then a two-module bar.
  if (PairFails(std::uint64_t{at(2)} + at(3), at(4))) return exit(3, kNotHere);
  s.spreadClass = SpreadClass(std::uint64_t{at(4)} + 2 * std::uint64_t{at(3)}, 2 * std::uint64_t{at(4)});
  s.previousWidth = 0;
  s.addonParity = 0;

  int count = 0;
  for (std::ptrdiff_t pos = 5;; pos += 6) {
    if (pos + 3 > room) return exit(4, kNotHere);
    // The digit's elements in array order: space first forward, bar first backward.
    Element e[4];
    for (int i = 0; i < 4; ++i) e[i] = forward ? base[pos + i] : base[-(pos + 3) + i];
    std::uint8_t pattern = 0;
    std::uint8_t odd = 0;
    if (ClassifyCharacter(s, e, forward, &pattern) != CharFailure::kNone ||
        !LookUpDigit(pattern, &s.addonDigits[count], &odd))
      return exit(5, kNotHere);
    const Element w[4] = {forward ? e[0] : e[3], forward ? e[1] : e[2], forward ? e[2] : e[1], forward ? e[3] : e[0]};
    if (!DigitEdgesAgree(w, s.addonDigits[count], odd)) return exit(5, kNotHere);
    ++count;
    s.addonParity = static_cast<std::uint8_t>((s.addonParity << 1) | odd);
    if (count == 5) break;
    const std::ptrdiff_t after = pos + 4;  // the separator's first element
    if (count == 2) {
      const bool nothingAfter = forward ? after > room : after + 1 > room;
      if (nothingAfter || Exact(at(after)) > 5 * s.module) break;
    }
    if (after + 1 > room) return exit(6, kNotHere);
    if (!AddonSeparatorFits(at(after), at(after + 1))) return exit(7, kNotHere);
  }
  if (!AddonParityMatches(s.addonDigits.data(), count, s.addonParity)) return exit(8, kCheckWrong);
  AppendAddon(s, s.addonDigits.data(), count);
  return exit(count == 2 ? 26 : 28, kRead);
}

}  // namespace kiv::lzr::ean
