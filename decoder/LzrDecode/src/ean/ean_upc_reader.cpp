// The EAN/UPC entries: three starts two elements apart, the kinds that fit, the add-on, the
// positions, and the read written to the caller's buffer.
#include "ean_upc_reader.h"

#include "decoder.h"

namespace kiv::lzr::ean {
namespace {

constexpr std::uint32_t kLogEntry = 9;
constexpr std::uint32_t kLogExit = 10;
constexpr std::uint32_t kMaskWpcAddon = 0x4;
constexpr std::uint32_t kMaskWpc = 0x8;
constexpr std::uint32_t kMaskUpcEAddon = 0x10;
constexpr std::uint32_t kMaskUpcE = 0x20;

// The decoders one entry uses.
struct Set {
  std::int32_t (*ean)(Decoder&, const Context&);
  std::int32_t (*upcE)(Decoder&, const Context&);
  std::int32_t (*addon)(Decoder&, const Context&);
  bool logs;
};

constexpr Set kMainSet{EanMethodSelect, UpcEDecode, EanAddonDecode, true};
constexpr Set kSecondSet{EanDecode2, UpcEDecode2, EanAddonDecode2, false};

void Log(Decoder& d, const Set& set, std::uint32_t code, std::uint32_t a = 0, std::uint32_t b = 0, std::uint32_t c = 0) {
  if (set.logs) d.log.Append(code, a, b, c);
}

std::uint32_t Index(const Decoder& d, const Element* p) { return static_cast<std::uint32_t>(p - d.scanStart); }

// Writes the digits of the read as ASCII; 21 when they do not fit the buffer.
std::uint32_t WriteRead(const EanState& s, std::uint32_t code, const ReadBuffer& out) {
  if (s.read.count > out.capacity) return result::kDoesNotFit;
  for (std::uint8_t i = 0; i < s.read.count; ++i) out.data[i] = static_cast<std::uint8_t>('0' + s.read.digits[i]);
  *out.length = s.read.count;
  return code;
}

std::uint32_t Decode(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out, const Set& set) {
  EanState& s = d.ean;
  Log(d, set, kLogEntry);
  const std::uint32_t mask = d.CodeMask();
  const bool eanOn = (mask & (kMaskWpcAddon | kMaskWpc)) != 0;
  const bool upcEOn = (mask & (kMaskUpcEAddon | kMaskUpcE)) != 0;
  std::int32_t found = kNotHere;
  int kind = kEan13;
  for (s.attempt = 0; s.attempt < 3 && found != kRead; ++s.attempt) {
    const auto available = static_cast<std::size_t>(end - start);
    if (available < 2u * s.attempt + kSymbolElements[kUpcE]) return 0;
    const Element* attemptStart = start + 2 * s.attempt;
    const std::size_t n = available - 2u * s.attempt;
    const int first = !eanOn && upcEOn ? kUpcE : n >= 59 ? kEan13 : n >= 43 ? kEan8 : kUpcE;
    for (kind = first; kind <= kUpcE; ++kind) {
      s.kind = static_cast<std::int8_t>(kind);
      s.attemptStart = attemptStart;
      s.position = attemptStart;
      s.reversed = 0;
      s.previousWidth = 0;
      if (n < kSymbolElements[kind]) continue;
      const Context c{attemptStart, end};
      if (kind != kUpcE) {
        if (!eanOn) continue;
        found = set.ean(d, c);
      } else {
        if (!upcEOn) continue;
        found = set.upcE(d, c);
      }
      if (found == kRead) break;
      if (found == kCheckWrong) {
        Log(d, set, kLogExit, 0, 0, 1);
        return result::kCheckFailed;
      }
    }
  }
  if (found != kRead) {
    Log(d, set, kLogExit, 0, 0, 2);
    return 0;
  }

  const Element* attemptStart = s.attemptStart;
  const std::int16_t code = s.read.code;
  d.scanEnd = end;
  d.symbolStart = attemptStart;
  const std::uint32_t span = code <= 3 ? 59 : code <= 5 ? 43 : code == 6 ? (s.read.count == 8 ? 43 : 59) : 33;
  d.symbolEnd = attemptStart + span;

  const bool withAddonOn = (mask & (kind == kUpcE ? kMaskUpcEAddon : kMaskWpcAddon)) != 0;
  const bool withoutAddonOn = (mask & (kind == kUpcE ? kMaskUpcE : kMaskWpc)) != 0;
  const std::uint8_t mainCount = s.read.count;
  const std::int32_t addon = set.addon(d, Context{attemptStart, end});
  if (addon != kRead) {
    if (withoutAddonOn) {
      s.read.count = mainCount;
      Log(d, set, kLogExit, static_cast<std::uint32_t>(code), Index(d, d.symbolEnd), 0);
      return WriteRead(s, static_cast<std::uint32_t>(code), out);
    }
    Log(d, set, kLogExit, 0, 0, 3);
    return addon == kCheckWrong ? result::kCheckFailed : 0;
  }
  if (!withAddonOn) {
    Log(d, set, kLogExit, 0, 0, 4);
    return 0;  // only the variant without add-on is enabled
  }
  const std::uint32_t flag = s.read.count - mainCount == 2 ? result::kAddon2 : result::kAddon5;
  const std::uint32_t more = flag == result::kAddon2 ? 13 : 31;
  if (s.reversed == 0) {
    d.symbolEnd += more;
  } else {
    d.symbolStart -= more;
  }
  Log(d, set, kLogExit, static_cast<std::uint32_t>(code) + flag, Index(d, d.symbolEnd), 0);
  return WriteRead(s, static_cast<std::uint32_t>(code) + flag, out);
}

}  // namespace

std::uint32_t EanUpcDecode(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  return Decode(d, start, end, out, kMainSet);
}

std::uint32_t EanUpcDecode2(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  return Decode(d, start, end, out, kSecondSet);
}

std::int32_t EanMethodSelect(Decoder& d, const Context& c) {
  switch (d.options ? d.options->level : 0) {
    case 0: return EanDecodeA(d, c);
    case 1: {
      const std::int32_t a = EanDecodeA(d, c);
      return a >= 0 ? a : EanDecodeB(d, c);
    }
    case 2: return EanDecodeB(d, c);
    default: return kNotHere;
  }
}

bool EanQuietZonesPass(const Decoder& d, const Context& c, int kind, std::uint32_t k, std::uint32_t leadingK) {
  const Element* e = c.start;
  const auto n = static_cast<std::size_t>(c.end - c.start);
  if (kind == kEan8) {
    // Against the symbol's module (its 43 elements are 67 modules), as UPC-E's trailing zone:
    // a single bar is off by a count at low resolution and grows with ink spread while the
    // quiet zone shrinks, and a standard quiet zone of 7 modules failed against it.
    std::uint64_t symbol = 0;
    for (int i = 0; i < 43; ++i) symbol += e[i];
    if (n <= 43 || 67 * std::uint64_t{e[43]} <= k * symbol) return false;
    if (c.start > d.scanStart && 67 * std::uint64_t{e[-1]} < leadingK * symbol) return false;
    return true;
  }
  // EAN-13: only the trailing side; a wide space or a very wide bar within five elements
  // passes. Only the elements the scan holds can pass it, and its end proves no quiet zone: a
  // reading shifted by one element into the symbol meets the true quiet zone as a "bar" and the
  // scan's end right after.
  if (n <= 59) return false;
  const std::uint64_t m = std::uint64_t{k} * std::min(e[57], e[58]);
  for (std::size_t i = 59; i < std::min<std::size_t>(n, 64); ++i) {
    const bool space = i % 2 == 1;
    if (space ? e[i] >= m : e[i] >= 32768) return true;
  }
  return false;
}

bool UpcETrailingQuietFits(const Context& c, std::uint32_t k) {
  if (c.end - c.start <= 33) return false;  // the scan's end proves no quiet zone
  const Element* e = c.start;
  std::uint64_t symbol = 0;
  for (int i = 0; i < 33; ++i) symbol += e[i];
  return 51 * std::uint64_t{e[33]} > k * symbol;
}

}  // namespace kiv::lzr::ean
