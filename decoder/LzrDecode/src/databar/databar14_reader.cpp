// DataBar-14. A symbol is two halves, each an outside character (16 modules), a finder and an
// inside character (15 modules); the two finder values carry the checksum modulo 79. Finders are
// searched at every element; a finder at an even index belongs to the left half (its first
// element is a space), at an odd index to the right half. Characters fill four slots with a
// confidence; a stacked symbol's rows are confirmed scan by scan into the decoder's memory and
// assembled from there.
#include "databar14_reader.h"

#include <array>
#include <optional>

#include "decoder.h"

namespace kiv::lzr::databar {
namespace {

constexpr std::uint32_t kLogEntry = 27;
constexpr std::uint32_t kLogStep = 28;
constexpr std::uint32_t kSingleRow = 0x1000;
constexpr std::uint32_t kStacked = 0x8000;
constexpr std::uint32_t kReadOneScan = 17;
constexpr std::uint32_t kReadStacked = 24;
constexpr std::int64_t kGrowthLimit = 300;  // thousandths of a module
constexpr std::size_t kTextBytes = 32;

constexpr bool WeightsArePowersOfThree() {
  int w = 1;
  for (const auto& slot : kDataBar14Weights) {
    for (int weight : slot) {
      if (weight != w) return false;
      w = w * 3 % 79;
    }
  }
  return true;
}
static_assert(WeightsArePowersOfThree());

using Slots = std::array<Slot, 4>;

// One call's analysis of a scan.
class Scan14 {
 public:
  Scan14(Decoder& d, const Element* w, std::size_t count) : d_(d), w_(w), count_(count) {}

  Slots slots{};
  bool complete = false;

  void Analyse() {
    for (std::size_t i = 0; i + 4 < count_; ++i) {
      const PairSums p(w_ + i);
      const auto orientation = FinderOrientation(p);
      if (!orientation) continue;
      const auto finder = FinderValue(w_ + i, *orientation, kDataBar14Finders);
      if (!finder) continue;
      finder_ = *finder;
      const bool wideFirst = *orientation == Orientation::kWideFirst;
      const std::uint64_t span = wideFirst ? p.e[0] + p.e[2] : p.e[1] + p.e[3];
      const int half = static_cast<int>(i % 2);  // 0 left, 1 right
      std::uint64_t before[9];
      std::uint64_t after[9];
      const bool haveBefore = i >= 8;
      const bool haveAfter = i + 13 <= count_;
      if (haveBefore) {
        for (int j = 0; j < 8; ++j) before[j] = w_[i - 8 + j];
        before[8] = w_[i];
      }
      if (haveAfter) {
        for (int j = 0; j < 8; ++j) after[j] = w_[i + 12 - j];
        after[8] = w_[i + 4];
      }
      const auto index = static_cast<std::int32_t>(i);
      const int outer = 2 * half;
      const bool outerRead =
          (wideFirst ? haveBefore : haveAfter) && Try(outer, wideFirst ? before : after, span, index);
      const Character outerCharacter = decoded_;
      const bool innerRead =
          (wideFirst ? haveAfter : haveBefore) && Try(outer + 1, wideFirst ? after : before, span, index);
      const Character innerCharacter = decoded_;
      if (outerRead) Offer(outer, outerCharacter, innerRead);
      if (innerRead) Offer(outer + 1, innerCharacter, outerRead);
    }
    ConfirmSlots();
  }

 private:
  // True when the character was decoded (decoded_ holds it).
  bool Try(int slot, const std::uint64_t (&e)[9], std::uint64_t finderSpan, std::int32_t index) {
    std::uint64_t t = 0;
    for (int j = 0; j < 8; ++j) t += e[j];
    const bool outside = slot % 2 == 0;
    // A character's width against the finder's 14 modules: 16 (outside) or 15 (inside).
    if (outside ? !(27 * t <= 33 * finderSpan && 29 * t >= 31 * finderSpan)
                : !(27 * t <= 31 * finderSpan && t >= finderSpan))
      return false;
    return DecodeCharacter(slot, e, outside ? finder_.firstModules : 1, index);
  }

  // The candidate of a slot for the stacked memory: one whose finder also gave its half's other
  // character in this scan beats one whose finder gave only it, then the better-fitting finder
  // wins. A quiet zone between junk and a row's guard can form an exact finder whose one
  // character is the row's own first elements; the true finder gives both characters.
  void Offer(int slot, const Character& c, bool withPartner) {
    auto& best = best_[static_cast<std::size_t>(slot)];
    bool& bestWithPartner = bestWithPartner_[static_cast<std::size_t>(slot)];
    if (!best || (withPartner && !bestWithPartner) ||
        (withPartner == bestWithPartner && c.misfit < best->misfit)) {
      best = c;
      bestWithPartner = withPartner;
    }
  }

  // Each slot a scan decoded counts once towards the stacked memory, with the character Offer
  // chose: a finder that the row's own elements or junk seem to form is read before or after
  // the true one, and its character between two scans' decodes of the true one broke their run.
  void ConfirmSlots() {
    DataBar14Memory& memory = d_.dataBar.fourteen;
    for (std::size_t s = 0; s < slots.size(); ++s) {
      if (!best_[s]) continue;
      if (Confirm(memory.slots[s], slots[s], *best_[s], static_cast<std::int32_t>(d_.stackCmp), d_.log, kLogStep,
                  static_cast<std::uint32_t>(s)))
        memory.startIndex = best_[s]->index - 8;
    }
  }

  bool Reject(int slot, std::int32_t index, std::uint32_t step) {
    d_.log.Append(kLogStep, static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(index), step);
    return false;
  }

  // Decodes one character into its slot; true when decoded (the slot may still ignore it).
  bool DecodeCharacter(int slot, const std::uint64_t (&e)[9], std::int64_t anchor, std::int32_t index) {
    const bool outside = slot % 2 == 0;
    std::uint64_t t = 0;
    for (int j = 0; j < 8; ++j) t += e[j];
    const std::uint64_t size = t * 1000 / (outside ? 16 : 15);
    const ModuleScale scale{size, size / 2};
    Modules8 m{};
    if (!CharacterModules(e, scale, anchor, m)) return false;
    std::int32_t odd[4];
    std::int32_t even[4];
    std::int64_t oddSum = 0, evenSum = 0, oddMax = 0, evenMax = 0;
    bool oddNarrow = false, evenNarrow = false;
    for (int k = 0; k < 4; ++k) {
      oddSum += m[2 * k];
      evenSum += m[2 * k + 1];
      oddMax = std::max(oddMax, m[2 * k]);
      evenMax = std::max(evenMax, m[2 * k + 1]);
      oddNarrow = oddNarrow || m[2 * k] == 1;
      evenNarrow = evenNarrow || m[2 * k + 1] == 1;
    }
    std::int32_t value = 0;
    if (outside) {
      if (oddSum % 2 != 0 || oddSum < 4 || oddSum > 12) return Reject(slot, index, 4);
      const CharacterGroup& g = kOutsideGroups[static_cast<std::size_t>((12 - oddSum) / 2)];
      if (oddMax > g.oddWidest) return Reject(slot, index, 5);
      if (evenSum != g.evenModules || !evenNarrow) return Reject(slot, index, 6);
      if (evenMax > g.evenWidest) return Reject(slot, index, 7);
      for (int k = 0; k < 4; ++k) {
        odd[k] = static_cast<std::int32_t>(m[2 * k]);
        even[k] = static_cast<std::int32_t>(m[2 * k + 1]);
      }
      value = g.first + WidthValue(odd, 4, g.oddWidest, true) * g.evenCombinations +
              WidthValue(even, 4, g.evenWidest, false);
    } else {
      if (evenSum % 2 != 0 || evenSum < 4 || evenSum > 10) return Reject(slot, index, 8);
      const CharacterGroup& g = kInsideGroups[static_cast<std::size_t>((10 - evenSum) / 2)];
      if (evenMax > g.evenWidest) return Reject(slot, index, 9);
      // A first element of five modules or more has a value beyond the group's.
      if (m[0] > 4 || oddSum != g.oddModules || !oddNarrow) return Reject(slot, index, 10);
      if (oddMax > g.oddWidest) return Reject(slot, index, 11);
      for (int k = 0; k < 4; ++k) {
        odd[k] = static_cast<std::int32_t>(m[2 * k]);
        even[k] = static_cast<std::int32_t>(m[2 * k + 1]);
      }
      value = g.first + WidthValue(even, 4, g.evenWidest, true) * g.oddCombinations +
              WidthValue(odd, 4, g.oddWidest, false);
    }
    std::int64_t checksum = 0;
    for (int j = 0; j < 8; ++j) checksum += m[j] * kDataBar14Weights[static_cast<std::size_t>(slot)][j];
    decoded_ = Character{value, finder_.value, static_cast<std::int32_t>(checksum % 79), index, finder_.misfit};
    const Character& c = decoded_;
    Slot& s = slots[static_cast<std::size_t>(slot)];
    if (SlotUpdate(s, c, finder_.growth, CharacterGrowth(m, e, size), kGrowthLimit)) {
      complete = true;
      for (const Slot& x : slots) complete = complete && x.value != -1 && x.confidence >= 1;
      complete = complete && slots[0].finder == slots[1].finder && slots[2].finder == slots[3].finder;
    }
    return true;
  }

  Decoder& d_;
  const Element* w_;
  std::size_t count_;
  Finder finder_{};
  Character decoded_{};  // the last character decoded
  std::array<std::optional<Character>, 4> best_{};  // per slot, the candidate Offer chose
  std::array<bool, 4> bestWithPartner_{};
};

// The text of four slots: 0 no read, 1 read, 2 read with the linkage flag.
int Assemble(Decoder& d, const Slots& slots, char (&text)[kTextBytes]) {
  std::int32_t checksum = 0;
  for (const Slot& s : slots) checksum += s.checksum;
  checksum %= 79;
  std::int32_t c = 9 * slots[0].finder + slots[2].finder;
  // The finder pairs (0, 8) and (8, 0) stand for no checksum.
  if (c == 8 || c == 72) {
    d.log.Append(kLogStep, 0, 0, 2);
    return 0;
  }
  if (c > 72) --c;
  if (c >= 9) --c;
  if (c != checksum) {
    d.log.Append(kLogStep, static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(checksum), 3);
    return 0;
  }
  // Exact in 64 bits: the largest value, 2840 x 1597 + 1596 times 4537077 and more, is below 2^45.
  std::int64_t value = (std::int64_t{1597} * slots[0].value + slots[1].value) * 4537077 +
                       std::int64_t{1597} * slots[2].value + slots[3].value;
  constexpr std::int64_t kLinkage = 10000000000000;
  const bool linkage = value >= kLinkage;
  if (linkage) value -= kLinkage;
  // Beyond 13 digits even without the linkage flag: no symbol holds it.
  if (value >= kLinkage) return 0;
  GtinText(value, text);
  return linkage ? 2 : 1;
}

bool OutFormatWithoutAi(const Decoder& d, Symbology s) { return d.options->Code(s).outFormat == 1; }

}  // namespace

std::uint32_t DataBar14Decode(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  const std::size_t count = StackableElements(d, start, end, kStacked, kLogEntry, kLogStep);
  if (count == 0) return 0;
  const std::uint32_t mask = d.CodeMask();
  Scan14 scan(d, start, count);
  scan.Analyse();
  char text[kTextBytes] = {};
  DataBar14Memory& memory = d.dataBar.fourteen;
  if (!scan.complete || Assemble(d, scan.slots, text) == 0) {
    if ((mask & kStacked) == 0) {
      d.log.Append(kLogStep, 0, 0, 1);
      return 0;
    }
    for (std::size_t s = 0; s < memory.slots.size(); ++s) {
      const StackedSlot& m = memory.slots[s];
      if (m.value == -1 || m.finder == -1 || m.checksum == -1) {
        d.log.Append(kLogStep, static_cast<std::uint32_t>(s), 0, 14);
        return 0;
      }
    }
    if (Assemble(d, StackedSlots(memory.slots), text) == 0) {
      d.log.Append(kLogStep, 0, 0, 1);
      return 0;
    }
    const std::int32_t index = memory.startIndex;
    memory = {};
    if (!CopyRead(text, 16, OutFormatWithoutAi(d, Symbology::DataBar14Stacked), out)) return 0;
    d.symbolStart = Within(start, end, index);
    d.symbolEnd = Within(start, end, std::int64_t{index} + 21);
    d.log.Append(kLogStep, *out.length, static_cast<std::uint32_t>(index), 15);
    return kReadStacked;
  }
  memory = {};
  if ((mask & kSingleRow) == 0) {
    d.log.Append(kLogStep, 0, 0, 13);
    return 0;
  }
  std::int32_t idx = 0;
  for (const Slot& s : scan.slots) idx = std::max(idx, s.index);
  if (!CopyRead(text, 16, OutFormatWithoutAi(d, Symbology::DataBar14), out)) return 0;
  d.symbolStart = Within(start, end, std::int64_t{idx} - 28);
  d.symbolEnd = Within(start, end, std::int64_t{idx} + 14);
  d.log.Append(kLogStep, *out.length, static_cast<std::uint32_t>(idx - 28), 0);
  return kReadOneScan;
}

}  // namespace kiv::lzr::databar
