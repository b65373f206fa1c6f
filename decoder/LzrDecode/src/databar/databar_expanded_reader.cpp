// DataBar Expanded. Every element is a finder candidate; the characters on both sides of a
// finder fill one of 24 slots named by the finder's value, its orientation (the parity of its
// element index: a finder printed wide end first starts with a space) and the side. The check
// character in slot 0 gives the symbol's character count S, which selects the finder sequence
// the symbol must follow, and the checksum modulo 211 over its characters. Characters of stacked
// rows are confirmed scan by scan into the decoder's memory and assembled from there.
#include "databar_expanded_reader.h"

#include <algorithm>

#include "decoder.h"
#include "expanded_data.h"

namespace kiv::lzr::databar {
namespace {

constexpr std::uint32_t kLogEntry = 31;
constexpr std::uint32_t kLogStep = 32;
constexpr std::uint32_t kSingleRow = 0x4000;
constexpr std::uint32_t kStacked = 0x10000;
constexpr std::uint32_t kReadOneScan = 19;
constexpr std::uint32_t kReadStacked = 25;
constexpr std::uint32_t kOutsideLimits = 21;
constexpr std::int64_t kGrowthLimit = 60000;
constexpr int kMaxCharacters = 22;

constexpr bool SequencesWellFormed() {
  for (std::size_t row = 0; row < kFinderSequences.size(); ++row) {
    const FinderSequence& s = kFinderSequences[row];
    if (s.count != static_cast<int>(row) + 2 || s.finders[0] != 0) return false;
    // Each finder code appears once in a sequence, so every character has a slot of its own.
    for (int p = 0; p < s.count; ++p) {
      if (s.finders[p] < 0 || s.finders[p] > 5) return false;
      for (int q = 0; q < p; ++q)
        if (s.finders[q] == s.finders[p] && q % 2 == p % 2) return false;
    }
  }
  return true;
}
static_assert(SequencesWellFormed());

constexpr bool WeightsArePowersOfThree() {
  int w = 1;
  for (std::size_t s = 1; s < kExpandedSlotWeights.size(); ++s) {
    if (kExpandedSlotWeights[s] != w) return false;
    for (int k = 0; k < 8; ++k) w = w * 3 % 211;
  }
  return kExpandedSlotWeights[0] == 0;
}
static_assert(WeightsArePowersOfThree());

using Slots = std::array<Slot, 24>;

// The slot of character position k (0 the check character) in a finder sequence.
std::size_t SlotOf(const FinderSequence& sequence, int k) {
  const int place = k / 2;
  const int code = 2 * sequence.finders[static_cast<std::size_t>(place)] + place % 2;
  return static_cast<std::size_t>(2 * code + k % 2);
}

struct Assembly {
  int read = 0;  // 0 none, 1 read, 2 read with the linkage flag
  int characters = 0;
  ElementString text;
};

// The variable-length bits say whether S is odd and whether it is 15 or more.
bool LengthBitsFit(std::uint32_t bits, int s) { return ((bits >> 1) & 1u) == static_cast<std::uint32_t>(s % 2) && (bits & 1u) == (s >= 15 ? 1u : 0u); }

void Assemble(Decoder& d, const Slots& slots, Assembly& a) {
  a.read = 0;
  if (slots[0].confidence < 1 || slots[1].confidence < 1) {
    d.log.Append(kLogStep, 0, 0, 3);
    return;
  }
  const int s = slots[0].value / 211 + 4;
  const std::int32_t expected = slots[0].value % 211;
  if (s > kMaxCharacters) return;
  const FinderSequence& sequence = kFinderSequences[static_cast<std::size_t>((s - 3) / 2)];
  std::int32_t checksum = slots[1].checksum;
  for (int k = 2; k < s; ++k) {
    const Slot& slot = slots[SlotOf(sequence, k)];
    if (slot.confidence < 1) {
      d.log.Append(kLogStep, static_cast<std::uint32_t>(k), 0, 4);
      return;
    }
    checksum += slot.checksum;
  }
  checksum %= 211;
  if (checksum != expected) {
    d.log.Append(kLogStep, static_cast<std::uint32_t>(checksum), static_cast<std::uint32_t>(expected), 5);
    return;
  }
  // Data characters carry 12 bits; 4096 and above are check-character values only.
  for (int k = 1; k < s; ++k)
    if (slots[SlotOf(sequence, k)].value > 4095) return;

  const auto header = static_cast<std::uint32_t>(slots[1].value);
  const bool linkage = (header >> 11) & 1u;
  EncodationMethod method{};
  int headerBits = 0;
  int fixedCount = 0;
  std::uint32_t lengthBits = 0;
  if ((header >> 10) & 1u) {
    method = EncodationMethod::Gtin();
    headerBits = 4;
    lengthBits = (header >> 8) & 3u;
  } else if (((header >> 9) & 1u) == 0) {
    method = EncodationMethod::General();
    headerBits = 5;
    lengthBits = (header >> 7) & 3u;
  } else if (((header >> 8) & 1u) == 0) {
    method = (header >> 7) & 1u ? EncodationMethod::WeightLb() : EncodationMethod::WeightKg();
    headerBits = 5;
    fixedCount = 6;
  } else if (((header >> 7) & 1u) == 0) {
    method = (header >> 6) & 1u ? EncodationMethod::PriceCurrency() : EncodationMethod::Price();
    headerBits = 8;
    lengthBits = (header >> 4) & 3u;
  } else {
    method = EncodationMethod::WeightDate((header >> 4) & 7u);
    headerBits = 8;
    fixedCount = 8;
  }
  if (fixedCount != 0 && s != fixedCount) {
    d.log.Append(kLogStep, static_cast<std::uint32_t>(fixedCount), static_cast<std::uint32_t>(s), 7);
    return;
  }
  if (fixedCount == 0 && !LengthBitsFit(lengthBits, s)) {
    d.log.Append(kLogStep, lengthBits, static_cast<std::uint32_t>(s), 6);
    return;
  }
  BitString bits;
  std::size_t count = static_cast<std::size_t>(12 - headerBits);
  bits.Write(0, static_cast<int>(count), header);
  for (int k = 2; k < s; ++k, count += 12) bits.Write(count, 12, static_cast<std::uint32_t>(slots[SlotOf(sequence, k)].value));
  if (!ExpandedDecodeData(bits, count, method, a.text, d.log)) {
    d.log.Append(kLogStep, 0, 0, 8);
    return;
  }
  a.characters = s;
  a.read = linkage ? 2 : 1;
}

// One call's analysis of a scan.
class ScanExpanded {
 public:
  ScanExpanded(Decoder& d, const Element* w, std::size_t count) : d_(d), w_(w), count_(count) {}

  Slots slots{};

  void Analyse() {
    ExpandedMemory& memory = d_.dataBar.expanded;
    memory.scanStart = ExpandedMemory::kNoStart;
    memory.scanEnd = 0;
    for (std::size_t i = 0; i + 4 < count_; ++i) {
      const PairSums p(w_ + i);
      const auto orientation = FinderOrientation(p);
      if (!orientation) continue;
      const auto finder = FinderValue(w_ + i, *orientation, kExpandedFinders);
      if (!finder) continue;
      finder_ = *finder;
      const bool wideFirst = *orientation == Orientation::kWideFirst;
      const std::uint64_t span = wideFirst ? p.e[0] + p.e[2] : p.e[1] + p.e[3];
      const int parity = static_cast<int>(i % 2);
      const int code = 2 * finder->value + parity;
      const auto index = static_cast<std::int32_t>(i);
      // The character on the finder's wide side takes the side of the finder's parity.
      if (i >= 8) {
        std::uint64_t before[9];
        for (int j = 0; j < 8; ++j) before[j] = w_[i - 8 + j];
        before[8] = w_[i];
        Try(2 * code + (wideFirst ? parity : 1 - parity), before, span, wideFirst ? finder->firstModules : 1, index);
      }
      if (i + 13 <= count_) {
        std::uint64_t after[9];
        for (int j = 0; j < 8; ++j) after[j] = w_[i + 12 - j];
        after[8] = w_[i + 4];
        Try(2 * code + (wideFirst ? 1 - parity : parity), after, span, wideFirst ? 1 : finder->firstModules, index);
      }
    }
    // A scan that added nothing leaves the symbol where the last one put it.
    if (memory.scanStart != ExpandedMemory::kNoStart) {
      memory.start = memory.scanStart;
      memory.end = memory.scanEnd;
    }
  }

 private:
  void Try(int slot, const std::uint64_t (&e)[9], std::uint64_t finderSpan, std::int64_t anchor, std::int32_t index) {
    std::uint64_t t = 0;
    for (int j = 0; j < 8; ++j) t += e[j];
    if (!(27 * t <= 35 * finderSpan && 29 * t >= 33 * finderSpan)) return;
    if (!DecodeCharacter(slot, e, anchor, index)) return;
    ExpandedMemory& memory = d_.dataBar.expanded;
    if (Confirm(memory.slots[static_cast<std::size_t>(slot)], slots[static_cast<std::size_t>(slot)], decoded_,
                static_cast<std::int32_t>(d_.stackCmp), d_.log, kLogStep, static_cast<std::uint32_t>(slot))) {
      memory.scanStart = std::min(memory.scanStart, index - 8);
      memory.scanEnd = std::max(memory.scanEnd, index + 13);
    }
  }

  bool DecodeCharacter(int slot, const std::uint64_t (&e)[9], std::int64_t anchor, std::int32_t index) {
    std::uint64_t t = 0;
    for (int j = 0; j < 8; ++j) t += e[j];
    const ModuleScale scale{t * 1000 / 17, t * 1000 / 34};
    Modules8 m{};
    if (!CharacterModules(e, scale, anchor, m)) return false;
    std::int64_t oddSum = 0, evenSum = 0, oddMax = 0, evenMax = 0;
    bool oddNarrow = false;
    for (int k = 0; k < 4; ++k) {
      oddSum += m[2 * k];
      evenSum += m[2 * k + 1];
      oddMax = std::max(oddMax, m[2 * k]);
      evenMax = std::max(evenMax, m[2 * k + 1]);
      oddNarrow = oddNarrow || m[2 * k] == 1;
    }
    // A first element of five modules or more has a value beyond the group's.
    if (m[0] > 4 || oddSum % 2 != 0 || oddSum < 4 || oddSum > 12 || !oddNarrow) return false;
    const CharacterGroup& g = kExpandedGroups[static_cast<std::size_t>((12 - oddSum) / 2)];
    if (oddMax > g.oddWidest || evenSum != g.evenModules || evenMax > g.evenWidest) return false;
    std::int32_t odd[4];
    std::int32_t even[4];
    for (int k = 0; k < 4; ++k) {
      odd[k] = static_cast<std::int32_t>(m[2 * k]);
      even[k] = static_cast<std::int32_t>(m[2 * k + 1]);
    }
    const std::int32_t value =
        g.first + WidthValue(odd, 4, g.oddWidest, false) * g.evenCombinations + WidthValue(even, 4, g.evenWidest, true);
    std::int64_t checksum = 0;
    std::int64_t weight = kExpandedSlotWeights[static_cast<std::size_t>(slot)];
    for (int j = 0; j < 8; ++j, weight = weight * 3 % 211) checksum += m[j] * weight;
    decoded_ = Character{value, finder_.value, static_cast<std::int32_t>(checksum % 211), index, finder_.misfit};
    const Character& c = decoded_;
    SlotUpdate(slots[static_cast<std::size_t>(slot)], c, finder_.growth, CharacterGrowth(m, e, scale.size), kGrowthLimit);
    return true;
  }

  Decoder& d_;
  const Element* w_;
  std::size_t count_;
  Finder finder_{};
  Character decoded_{};  // the last character decoded
};

// The length limits of a form's options: single-row MIN and MAX are signed bytes.
bool WithinLimits(const Decoder& d, Symbology s, std::size_t length) {
  const LzrCodeOption& o = d.options->Code(s);
  const auto n = static_cast<std::int64_t>(length);
  if (s == Symbology::DataBarExpanded) return n >= static_cast<std::int8_t>(o.min) && n <= static_cast<std::int8_t>(o.max);
  return n >= o.min && n <= o.max;
}

}  // namespace

std::uint32_t DataBarExpandedDecode(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  const std::size_t count = StackableElements(d, start, end, kStacked, kLogEntry, kLogStep);
  if (count == 0) return 0;
  const std::uint32_t mask = d.CodeMask();
  ScanExpanded scan(d, start, count);
  scan.Analyse();
  Assembly a;
  Assemble(d, scan.slots, a);
  ExpandedMemory& memory = d.dataBar.expanded;
  const char* text = a.text.bytes.data();
  if (a.read == 0) {
    if ((mask & kStacked) == 0) {
      d.log.Append(kLogStep, 0, 0, 1);
      return 0;
    }
    Assemble(d, StackedSlots(memory.slots), a);
    if (a.read == 0) {
      d.log.Append(kLogStep, 0, 0, 1);
      return 0;
    }
    const std::int32_t first = memory.start;
    const std::int32_t last = memory.end;
    memory = {};
    if (!WithinLimits(d, Symbology::DataBarExpandedStacked, a.text.length) || !CopyRead(text, a.text.length, false, out)) {
      d.log.Append(kLogStep, static_cast<std::uint32_t>(a.text.length), 0, 9);
      return kOutsideLimits;
    }
    d.symbolStart = Within(start, end, first);
    d.symbolEnd = Within(start, end, last);
    d.log.Append(kLogStep, *out.length, static_cast<std::uint32_t>(first), 10);
    return kReadStacked;
  }
  memory = {};
  if ((mask & kSingleRow) == 0) {
    d.log.Append(kLogStep, 0, 0, 10);
    return 0;
  }
  const int s = a.characters;
  const FinderSequence& sequence = kFinderSequences[static_cast<std::size_t>((s - 3) / 2)];
  std::int64_t x = -1;
  int f = 0;
  for (int k = 0; k < s; ++k) {
    const Slot& slot = scan.slots[SlotOf(sequence, k)];
    if (slot.index > x) {
      x = slot.index;
      f = slot.finder;
    }
  }
  // The last element of the symbol in scan order: the last finder's, or its outer character's.
  const std::int64_t last = (f != 0 || s == 4 || s % 2 == 0) ? x + 8 * ((s + 1) % 2) + 4 : x + 8 * (s % 2) + 4;
  if (!WithinLimits(d, Symbology::DataBarExpanded, a.text.length) || !CopyRead(text, a.text.length, false, out)) {
    d.log.Append(kLogStep, static_cast<std::uint32_t>(a.text.length), 0, 2);
    return kOutsideLimits;
  }
  d.symbolEnd = Within(start, end, last);
  d.symbolStart = Within(start, end, last + 1 - 8 * s - 5 * ((s + 1) / 2));
  d.log.Append(kLogStep, *out.length, static_cast<std::uint32_t>(s), 0);
  return kReadOneScan;
}

}  // namespace kiv::lzr::databar
