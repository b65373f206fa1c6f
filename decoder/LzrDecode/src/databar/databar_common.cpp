#include "databar_common.h"

#include <algorithm>
#include <cstring>

#include "decoder.h"
#include "event_log.h"

namespace kiv::lzr::databar {
namespace {

// C(n, r) for n up to 17: the width-to-value routine never asks for more (a Limited
// character's 19 odd modules less its first element and one).
constexpr int kMaxCombinations = 17;
using CombinationTable = std::array<std::array<std::int32_t, kMaxCombinations + 1>, kMaxCombinations + 1>;

constexpr CombinationTable MakeCombinations() {
  CombinationTable c{};
  for (int n = 0; n <= kMaxCombinations; ++n) {
    c[n][0] = 1;
    for (int r = 1; r <= n; ++r) c[n][r] = c[n - 1][r - 1] + (r <= n - 1 ? c[n - 1][r] : 0);
  }
  return c;
}
constexpr CombinationTable kCombinations = MakeCombinations();
static_assert(kCombinations[17][8] == 24310 && kCombinations[4][2] == 6);

constexpr std::int32_t Combinations(int n, int r) {
  if (n < 0 || r < 0 || r > n || n > kMaxCombinations) return 0;
  return kCombinations[n][r];
}

}  // namespace

std::size_t AnalysedCount(const Element* start, const Element* end, std::size_t limit) {
  const auto n = static_cast<std::size_t>(end - start);
  std::size_t k = 0;
  while (k < limit && k + 1 < n && start[k + 1] != 0) ++k;
  return k;
}

std::size_t StackableElements(Decoder& d, const Element* start, const Element* end, std::uint32_t stackedMask,
                              std::uint32_t logEntry, std::uint32_t logStep) {
  d.log.Append(logEntry, d.stackCmp);
  const std::size_t minimum = (d.CodeMask() & stackedMask) != 0 ? 20 : 41;
  const std::size_t count = AnalysedCount(start, end, kMaxAnalysed);
  if (static_cast<std::size_t>(end - start) > minimum && count > minimum) return count;
  d.log.Append(logStep, static_cast<std::uint32_t>(count), 0, 1);
  return 0;
}

std::int32_t WidthValue(const std::int32_t* widths, int elements, int maxWidth, bool noNarrow) {
  int n = 0;
  for (int i = 0; i < elements; ++i) n += widths[i];
  std::int32_t value = 0;
  unsigned narrowMask = 0;
  for (int bar = 0; bar < elements - 1; ++bar) {
    int width = 1;
    narrowMask |= 1u << bar;
    // Count the sets that have a narrower element here than this set, the rest alike.
    for (; width < widths[bar]; ++width, narrowMask &= ~(1u << bar)) {
      std::int32_t sub = Combinations(n - width - 1, elements - bar - 2);
      // Sets whose remaining elements would all be wider than one module.
      if (!noNarrow && narrowMask == 0 && n - width - (elements - bar - 1) >= elements - bar - 1)
        sub -= Combinations(n - width - (elements - bar), elements - bar - 2);
      // Sets with an element wider than maxWidth.
      if (elements - bar - 1 > 1) {
        std::int32_t less = 0;
        for (int widest = n - width - (elements - bar - 2); widest > maxWidth; --widest)
          less += Combinations(n - width - widest - 1, elements - bar - 3);
        sub -= less * (elements - 1 - bar);
      } else if (n - width > maxWidth) {
        --sub;
      }
      value += sub;
    }
    n -= width;
  }
  return value;
}

bool CharacterModules(const std::uint64_t (&e)[9], const ModuleScale& scale, std::int64_t anchor, Modules8& m) {
  if (scale.size == 0) return false;
  std::int64_t next = anchor;
  for (int j = 7; j >= 0; --j) {
    const std::int64_t width = scale.Round(e[j] + e[j + 1]) - next;
    if (width < 1) return false;
    m[j] = width;
    next = width;
  }
  return true;
}

std::int64_t CharacterGrowth(const Modules8& m, const std::uint64_t (&e)[9], std::uint64_t moduleSize) {
  const std::int64_t modules = m[0] + m[2] + m[4] + m[6];
  const std::uint64_t counts = e[0] + e[2] + e[4] + e[6];
  return DivideRounded(modules * 1000 - static_cast<std::int64_t>(Divide(counts * 1000000, moduleSize)), 4);
}

namespace {

// Pair sums leave single elements free, so junk before a quiet zone can sum like a finder whose
// widest element is the quiet zone. Each element, allowing for the growth that its colour shows
// in the finder, must lie within half a module of the pattern.
bool ElementsFitPattern(const Element* f, bool wideFirst, const FinderPattern& pattern, std::uint64_t moduleSize,
                        std::int64_t growth) {
  for (int j = 0; j < 5; ++j) {
    const std::uint64_t width = wideFirst ? f[j] : f[4 - j];
    const auto measured = static_cast<std::int64_t>(Divide(width * 1000000, moduleSize));
    const std::int64_t expected = pattern[static_cast<std::size_t>(j)] * 1000 + (j % 2 == 0 ? -growth : growth);
    if (measured - expected >= 500 || expected - measured >= 500) return false;
  }
  return true;
}

}  // namespace

std::optional<Finder> FinderValue(const Element* f, Orientation o, std::span<const FinderPattern> table) {
  const PairSums p(f);
  const bool wideFirst = o == Orientation::kWideFirst;
  // The pair sums from the wide end.
  std::uint64_t e[4];
  for (int j = 0; j < 4; ++j) e[j] = wideFirst ? p.e[j] : p.e[3 - j];
  const std::uint64_t moduleSize = ((e[0] + e[2]) * 1000 + 7) / 14;
  if (moduleSize == 0) return std::nullopt;
  // The last pair must round to two modules; tested without dividing, since most candidates
  // fail here.
  const std::uint64_t last = moduleSize / 2 + e[3] * 1000;
  if (last < 2 * moduleSize || last >= 3 * moduleSize) return std::nullopt;
  std::int64_t modules[4];
  for (int j = 0; j < 3; ++j) modules[j] = static_cast<std::int64_t>(Divide(moduleSize / 2 + e[j] * 1000, moduleSize));
  modules[3] = 2;
  if (modules[3] != 2 || modules[0] + modules[2] != 14) return std::nullopt;
  const std::int64_t a = modules[1] - modules[2] + 1;
  const std::int64_t b = modules[0] - a;
  if (b < 1 || b > 3 || a < 1 || a > 8) return std::nullopt;
  // How far the pair sums lie from the modules they round to: a finder that the symbol's own
  // elements or junk seem to form has pair sums near the rounding limits, a printed one near
  // whole modules.
  std::uint64_t off = 0;
  for (int j = 0; j < 4; ++j) {
    const std::uint64_t whole = static_cast<std::uint64_t>(modules[j]) * moduleSize;
    const std::uint64_t measured = e[j] * 1000;
    off += measured > whole ? measured - whole : whole - measured;
  }
  for (std::size_t value = 0; value < table.size(); ++value) {
    // Pair sums E1 - E2 + 1 and E0 - that give a finder's second and first element.
    if (table[value][1] != a || table[value][0] != b) continue;
    const std::uint64_t odd = wideFirst ? std::uint64_t{f[0]} + f[2] : std::uint64_t{f[2]} + f[4];
    const std::int64_t growth =
        DivideRounded((b + modules[2] - 1) * 1000 - static_cast<std::int64_t>(Divide(odd * 1000000, moduleSize)), 2);
    if (!ElementsFitPattern(f, wideFirst, table[value], moduleSize, growth)) return std::nullopt;
    return Finder{static_cast<int>(value), static_cast<int>(b), growth, static_cast<std::int64_t>(Divide(off * 1000, moduleSize))};
  }
  return std::nullopt;
}

void GtinCheckDigit(char* text) {
  int sum = 0;
  for (int i = 0; i < 13; ++i) sum += (text[i] - '0') * (i % 2 == 0 ? 3 : 1);
  text[13] = static_cast<char>('0' + (10 - sum % 10) % 10);
}

void GtinText(std::int64_t value, char* text) {
  text[0] = '0';
  text[1] = '1';
  for (int i = 14; i >= 2; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
  GtinCheckDigit(text + 2);
  text[16] = 0;
}

bool SlotUpdate(Slot& slot, const Character& c, std::int64_t finderGrowth, std::int64_t charGrowth, std::int64_t limit) {
  if (finderGrowth - charGrowth > limit || charGrowth - finderGrowth > limit) return false;
  const bool elsewhere = c.index != slot.index;
  const std::int32_t lowest = elsewhere ? 1 : 0;
  if (slot.value == -1) {
    slot.value = c.value;
    slot.finder = c.finder;
    slot.checksum = c.checksum;
    slot.confidence = 1;
    slot.index = c.index;
    slot.misfit = c.misfit;
  } else if (slot.value == c.value && slot.finder == c.finder) {
    slot.confidence = std::min(slot.confidence + 1, 3);
  } else if (elsewhere && c.misfit < slot.misfit) {
    slot.altValue = slot.value;
    slot.altFinder = slot.finder;
    slot.altChecksum = slot.checksum;
    slot.altMisfit = slot.misfit;
    slot.value = c.value;
    slot.finder = c.finder;
    slot.checksum = c.checksum;
    slot.confidence = std::max(slot.confidence, 1);
    slot.index = c.index;
    slot.misfit = c.misfit;
  } else if (slot.altValue == -1) {
    slot.confidence = std::max(slot.confidence - 1, lowest);
    slot.altValue = c.value;
    slot.altFinder = c.finder;
    slot.altChecksum = c.checksum;
    slot.altMisfit = c.misfit;
  } else if (slot.altValue == c.value && slot.altFinder == c.finder) {
    if (slot.confidence > lowest) {
      --slot.confidence;
    } else if (slot.confidence == 0) {
      std::swap(slot.value, slot.altValue);
      std::swap(slot.finder, slot.altFinder);
      std::swap(slot.checksum, slot.altChecksum);
      std::swap(slot.misfit, slot.altMisfit);
      slot.confidence = 1;
    }
  } else {
    slot.altValue = c.value;
    slot.altFinder = c.finder;
    slot.altChecksum = c.checksum;
    slot.altMisfit = c.misfit;
  }
  return true;
}

bool Confirm(StackedSlot& memory, const Slot& slot, const Character& c, std::int32_t stackCmp, EventLog& log,
             std::uint32_t logCode, std::uint32_t slotNumber) {
  if (stackCmp >= 1) {
    if (c.value != memory.lastValue || c.finder != memory.lastFinder) {
      memory.count = 0;
      memory.lastValue = c.value;
      memory.lastFinder = c.finder;
      return false;
    }
    ++memory.count;
    log.Append(logCode, slotNumber, static_cast<std::uint32_t>(memory.count), 266);
    if (memory.count < stackCmp) return false;
  }
  memory.value = c.value;
  memory.finder = c.finder;
  memory.checksum = c.checksum;
  memory.confidence = slot.value == c.value && slot.finder == c.finder ? std::max(slot.confidence, 1) : 1;
  return true;
}

bool CopyRead(const char* text, std::size_t length, bool withoutAi01, const ReadBuffer& out) {
  if (withoutAi01 && length >= 2 && text[0] == '0' && text[1] == '1') {
    text += 2;
    length -= 2;
  }
  if (length > out.capacity || length > 0xFFFF) return false;
  if (length != 0) std::memcpy(out.data, text, length);
  *out.length = static_cast<std::uint16_t>(length);
  return true;
}

const Element* Within(const Element* start, const Element* end, std::int64_t index) {
  return start + std::clamp<std::int64_t>(index, 0, end - start);
}

}  // namespace kiv::lzr::databar
