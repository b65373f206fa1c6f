#include "two_of_five.h"

#include <algorithm>
#include <array>

#include "linear_common.h"

namespace kiv::lzr::linear {
namespace {

// The ten digits as five flags, the first element in bit 4.
constexpr std::array<std::uint8_t, 10> kPatterns{0b00110, 0b10001, 0b01001, 0b11000, 0b00101,
                                                 0b10100, 0b01100, 0b00011, 0b10010, 0b01010};

constexpr std::uint8_t ReversedFlags(std::uint8_t f) {
  std::uint8_t r = 0;
  for (int i = 0; i < 5; ++i) {
    if ((f >> i) & 1) r = static_cast<std::uint8_t>(r | (0x10 >> i));
  }
  return r;
}

// Four relations of two bits each (Relation's values), the first highest.
constexpr std::uint8_t RelationsOf(std::uint8_t flags) {
  std::uint8_t code = 0;
  for (int i = 1; i < 5; ++i) {
    const bool before = (flags >> (5 - i)) & 1;
    const bool now = (flags >> (4 - i)) & 1;
    const Relation r = before == now ? Relation::kSame : now ? Relation::kWider : Relation::kNarrower;
    code = static_cast<std::uint8_t>(code * 4 + static_cast<std::uint8_t>(r));
  }
  return code;
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> MakeTable(bool backward, bool relations) {
  std::array<std::uint8_t, N> t{};
  for (auto& v : t) v = kNoDigit;
  for (std::size_t digit = 0; digit < kPatterns.size(); ++digit) {
    const std::uint8_t flags = backward ? ReversedFlags(kPatterns[digit]) : kPatterns[digit];
    t[relations ? RelationsOf(flags) : flags] = static_cast<std::uint8_t>(digit);
  }
  return t;
}

constexpr bool RelationSequencesAreDistinct() {
  for (std::size_t i = 0; i < kPatterns.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (RelationsOf(kPatterns[i]) == RelationsOf(kPatterns[j])) return false;
      if (RelationsOf(ReversedFlags(kPatterns[i])) == RelationsOf(ReversedFlags(kPatterns[j]))) return false;
    }
  }
  return true;
}
static_assert(RelationSequencesAreDistinct());

constexpr auto kByFlags = MakeTable<32>(false, false);
constexpr auto kByFlagsBackward = MakeTable<32>(true, false);
constexpr auto kByRelations = MakeTable<256>(false, true);
constexpr auto kByRelationsBackward = MakeTable<256>(true, true);

}  // namespace

std::uint8_t TwoOfFiveByFlags(std::uint8_t flags, bool backward) {
  return (backward ? kByFlagsBackward : kByFlags)[flags & 31];
}

std::uint8_t TwoOfFiveByRelations(const Element* e, bool backward) {
  std::uint8_t code = 0;
  for (int i = 1; i < 5; ++i) code = static_cast<std::uint8_t>(code * 4 + static_cast<std::uint8_t>(WidthRelation(e[2 * i - 2], e[2 * i])));
  return (backward ? kByRelationsBackward : kByRelations)[code];
}

char GradeTwoOfFive(const Element* widths, std::size_t stride, std::uint32_t t) {
  WidthSplit split;
  for (std::size_t i = 0; i < 5; ++i) split.Add(widths[i * stride], widths[i * stride] > t);
  if (split.Wide() != 2) return 'Z';
  const auto narrow = split.NarrowRatio(t);
  const auto wide = split.WideRatio(t);
  if (!narrow || !wide) return 'Z';
  return GradeLetter(std::min(*narrow, *wide));
}

}  // namespace kiv::lzr::linear
