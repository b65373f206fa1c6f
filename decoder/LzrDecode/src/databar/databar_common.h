// What the three GS1 DataBar readers share: the elements they analyse, module widths from
// element-pair sums anchored at a finder element, finder identification, the width-to-value
// computation of ISO/IEC 24724, the GTIN check digit, character slots with confidence and the
// confirmation of characters over scans for stacked symbols.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "types.h"

namespace kiv::lzr {
class EventLog;
}

namespace kiv::lzr::databar {

// DataBar-14 and Expanded analyse at most this many elements, Limited one more.
inline constexpr std::size_t kMaxAnalysed = 999;

// The elements analysed from the array start: at most limit, stopping before an element that
// is followed by a zero-width one. The element after the array counts as zero, so the array's
// last element is never analysed (it can only be a quiet zone).
std::size_t AnalysedCount(const Element* start, const Element* end, std::size_t limit);

// The start of the DataBar-14 and Expanded readers, whose forms come in one row and stacked:
// the entry log (logEntry, with StackCmp), then the elements to analyse, or 0 (logged under
// logStep, step 1) when the scan is too short for the forms the code mask has on, more than 20
// elements for a stacked row (stackedMask) and more than 41 for a single row.
std::size_t StackableElements(Decoder& d, const Element* start, const Element* end, std::uint32_t stackedMask,
                              std::uint32_t logEntry, std::uint32_t logStep);

// a / d rounded half away from zero (d > 0).
constexpr std::int64_t DivideRounded(std::int64_t a, std::int64_t d) {
  return a >= 0 ? (a + d / 2) / d : -((-a + d / 2) / d);
}

// One row of a character table of the standard: a character's odd and even elements each span
// a fixed number of modules with a widest element; the values of the group are
// first + V_odd x evenCombinations + V_even (DataBar-14 inside characters swap the roles).
struct CharacterGroup {
  int oddModules;
  int evenModules;
  int oddWidest;
  int evenWidest;
  int oddCombinations;
  int evenCombinations;
  int first;  // G_sum: the group's first value
};

// The groups follow one another without gaps and hold count values in all.
template <std::size_t N>
constexpr bool GroupsChain(const std::array<CharacterGroup, N>& groups, int count) {
  int next = 0;
  for (const CharacterGroup& g : groups) {
    if (g.first != next) return false;
    next += g.oddCombinations * g.evenCombinations;
  }
  return next == count;
}

// The value of a set of element widths among all sets of that many elements and modules whose
// widest element is at most maxWidth (the standard's width-to-value routine). Without
// noNarrow, sets without any one-module element do not count.
std::int32_t WidthValue(const std::int32_t* widths, int elements, int maxWidth, bool noNarrow);

// a / b, in 32 bits when both fit: the widths of real scans do, and the narrow division is
// several times faster on the terminals' and our processors.
inline std::uint64_t Divide(std::uint64_t a, std::uint64_t b) {
  return ((a | b) >> 32) == 0 ? std::uint64_t{static_cast<std::uint32_t>(a) / static_cast<std::uint32_t>(b)} : a / b;
}

// Module widths from pair sums: x counts (a pair sum) is Round(x) modules.
struct ModuleScale {
  std::uint64_t size;  // thousandths of a count per module
  std::uint64_t half;  // added before dividing
  std::int64_t Round(std::uint64_t x) const { return static_cast<std::int64_t>(Divide(x * 1000 + half, size)); }
};

// The eight module widths of a character given as its elements e[0..7] from its outer end
// towards the finder and e[8], the finder element next to it, anchor modules wide. False when a
// width comes out below one module.
using Modules8 = std::array<std::int64_t, 8>;
bool CharacterModules(const std::uint64_t (&e)[9], const ModuleScale& scale, std::int64_t anchor, Modules8& m);

// How much wider than their modules the odd elements of a character are printed, in
// thousandths of a module.
std::int64_t CharacterGrowth(const Modules8& m, const std::uint64_t (&e)[9], std::uint64_t moduleSize);

// A finder pattern of the standard: five elements, 15 modules, the last two one module each.
using FinderPattern = std::array<int, 5>;

template <std::size_t N>
constexpr bool FindersWellFormed(const std::array<FinderPattern, N>& finders) {
  for (const FinderPattern& f : finders) {
    if (f[0] + f[1] + f[2] + f[3] + f[4] != 15 || f[3] != 1 || f[4] != 1) return false;
  }
  return true;
}

// Whether a finder shows its wide element first or last in the scan.
enum class Orientation { kWideFirst, kWideLast };

// Pair sums e[j] = w[i+j] + w[i+j+1] of five elements.
struct PairSums {
  std::uint64_t e[4];
  explicit PairSums(const Element* w) {
    for (int j = 0; j < 4; ++j) e[j] = std::uint64_t{w[j]} + w[j + 1];
  }
};

// The orientation a finder candidate's proportions allow, if any: its wide pair (the wide
// element and the one after it) spans 19/24 to 25/28 of the wide pair and the last pair
// together. Inline: every element of a scan is a candidate.
inline std::optional<Orientation> FinderOrientation(const PairSums& p) {
  const std::uint64_t* e = p.e;
  if (19 * (e[1] + e[3]) <= 24 * e[1] && 25 * (e[1] + e[3]) >= 28 * e[1]) return Orientation::kWideFirst;
  if (19 * (e[0] + e[2]) <= 24 * e[2] && 25 * (e[0] + e[2]) >= 28 * e[2]) return Orientation::kWideLast;
  return std::nullopt;
}

struct Finder {
  int value;
  int firstModules;    // width of the finder element next to the character on its wide side
  std::int64_t growth;  // bar growth in thousandths of a module
  std::int64_t misfit;  // how far its pair sums lie from whole modules, in thousandths of a module
};

// The finder that five elements form in the given orientation, from the table of the
// symbology.
std::optional<Finder> FinderValue(const Element* f, Orientation o, std::span<const FinderPattern> table);

// Writes the GS1 modulo-10 check digit of the 13 digits at text[0..12] as text[13].
void GtinCheckDigit(char* text);

// "01", value (below 10^13) as 13 digits with leading zeros, its check digit and a NUL: 17 bytes.
void GtinText(std::int64_t value, char* text);

// A character slot of one scan: the stored character with its confidence and an alternate.
struct Slot {
  std::int32_t value = -1;
  std::int32_t finder = -1;
  std::int32_t checksum = 0;
  std::int32_t confidence = 0;
  std::int32_t index = 0;  // the finder's element index when the slot was first filled
  std::int32_t altValue = -1;
  std::int32_t altFinder = -1;
  std::int32_t altChecksum = 0;
  std::int64_t misfit = 0;  // the stored character's finder's
  std::int64_t altMisfit = 0;
};

struct Character {
  std::int32_t value;
  std::int32_t finder;
  std::int32_t checksum;
  std::int32_t index;
  std::int64_t misfit = 0;  // its finder's
};

// Updates a slot with a decoded character, unless the character's bar growth and its finder's
// differ by more than limit thousandths of a module. True when the slot took it. A character
// that another finder position reads differently lowers the stored one's confidence no further
// than a clean read's, and takes its place when its finder fits its pattern better: the
// symbol's own elements can seem to form a finder before the true one, and the first character
// in a slot is otherwise the one kept.
bool SlotUpdate(Slot& slot, const Character& c, std::int64_t finderGrowth, std::int64_t charGrowth, std::int64_t limit);

// A slot of the memory that collects a stacked symbol over scans.
struct StackedSlot {
  std::int32_t value = -1;
  std::int32_t finder = -1;
  std::int32_t checksum = -1;
  std::int32_t confidence = -1;
  // The last character seen in the slot and how often in a row since.
  std::int32_t lastValue = -1;
  std::int32_t lastFinder = -1;
  std::int32_t count = 0;
};

// Confirms a decoded character for the stacked memory: copied once it has been decoded
// stackCmp more times in a row with the same value and finder (at once when stackCmp < 1). The
// character is the one just decoded, not the slot's stored one: otherwise any second decode in
// the slot, even of another character in the same scan, would confirm what the slot first
// took (junk beside a row). Its confidence is the slot's when the slot holds it, else 1. Logs
// each repeat under logCode. True when copied.
bool Confirm(StackedSlot& memory, const Slot& slot, const Character& c, std::int32_t stackCmp, EventLog& log,
             std::uint32_t logCode, std::uint32_t slotNumber);

// The stacked memory's characters as slots to assemble.
template <std::size_t N>
std::array<Slot, N> StackedSlots(const std::array<StackedSlot, N>& memory) {
  std::array<Slot, N> slots{};
  for (std::size_t s = 0; s < N; ++s) {
    slots[s].value = memory[s].value;
    slots[s].finder = memory[s].finder;
    slots[s].checksum = memory[s].checksum;
    slots[s].confidence = memory[s].confidence;
  }
  return slots;
}

// Copies a read into the caller's buffer, dropping a leading "01" when asked; false (nothing
// copied) when it does not fit.
bool CopyRead(const char* text, std::size_t length, bool withoutAi01, const ReadBuffer& out);

// p clamped to [start, end].
const Element* Within(const Element* start, const Element* end, std::int64_t index);

}  // namespace kiv::lzr::databar
