// What every stage of the decoder shares: element widths, the caller's read buffer, the shape of
// a symbology decoder, result codes, tolerance sets and grade letters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiv::lzr {

class Decoder;
struct LzrOptions;

// One measured bar or space width in the scanner's timer counts; bars and spaces alternate.
using Element = std::uint32_t;

// The most elements one scan may hold (the capacity of the working copies).
inline constexpr std::size_t kMaxElements = 1024;

// Where a decoder writes its read: capacity bytes of data and the 16-bit length. Every write is
// bounded by the capacity; a read that does not fit is refused with result 21.
struct ReadBuffer {
  std::uint8_t* data;
  std::size_t capacity;
  std::uint16_t* length;
};

// A symbology decoder: reads a symbol that starts at start (the element after a margin) and
// lies before end. Returns 0 when nothing is read here; any other low 16 bits end the pass.
// A read sets SymbolStart and SymbolEnd, the data and the length.
using SymbolDecoder = std::uint32_t (*)(Decoder& decoder, const Element* start, const Element* end,
                                        const ReadBuffer& out);

// Whether a listed decoder's read of this result tested a check character (its code's check
// option asks for one).
using CheckTested = bool (*)(const LzrOptions& options, std::uint32_t result);

namespace result {
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kUpcE = 7;               // last code of the EAN/UPC family
inline constexpr std::uint32_t kCheckFailed = 20;       // symbol found, check failed
inline constexpr std::uint32_t kDoesNotFit = 21;        // text does not fit (or outside length limits)
inline constexpr std::uint32_t kNotConvertible = 22;    // full-ASCII pair cannot be converted
inline constexpr std::uint32_t kAddon5 = 0x2000;
inline constexpr std::uint32_t kAddon2 = 0x4000;
}  // namespace result

constexpr std::uint16_t Low16(std::uint32_t r) { return static_cast<std::uint16_t>(r); }
// 20, 21 and 22 end a pass like a read but count as no read.
constexpr bool IsFailedCheck(std::uint32_t r) { return Low16(r) >= 20 && Low16(r) <= 22; }
// A read that counts: low 16 bits neither 0 nor 20 to 22.
constexpr bool IsRead(std::uint32_t r) { return Low16(r) != 0 && !IsFailedCheck(r); }
// A plain EAN/UPC read (no add-on flag), which a request may hold as a candidate.
constexpr bool IsPlainEanUpc(std::int32_t r) { return r >= 1 && r <= static_cast<std::int32_t>(result::kUpcE); }

// Quiet-zone ratio and per-decoder tolerances; word 0 is the margin test's ratio.
using ToleranceSet = std::array<std::uint32_t, 12>;
namespace tolerance {
inline constexpr std::size_t kMargin = 0;
inline constexpr std::size_t kAddonGap = 4;
inline constexpr std::size_t kEanQuietZone = 5;
inline constexpr std::size_t kUpcEQuietZone = 6;
}  // namespace tolerance

inline constexpr std::array<ToleranceSet, 4> kToleranceSets{{
    {6, 6, 8, 5, 4, 5, 6, 4, 8, 0, 4, 3},
    {4, 4, 6, 5, 3, 4, 4, 3, 6, 0, 4, 3},
    {3, 3, 3, 5, 2, 3, 3, 3, 4, 0, 3, 2},
    {2, 2, 2, 5, 1, 2, 2, 2, 2, 0, 3, 2},
}};

// Bar-width adjustment values: low 16 bits the amount in tenths of the narrowest element, bit 30
// subtract, bit 31 the colour of element changed.
inline constexpr std::array<std::uint32_t, 9> kAdjustmentChoices{
    0, 0x40000006, 0x4000000C, 0xC0000009, 0xC000000C, 0x00000006, 0x0000000C, 0x80000006, 0x8000000C};

// Print-quality grade of one character from its quality ratio 0-100; 'Z' cannot be graded.
constexpr char GradeLetter(std::uint32_t ratio) {
  return ratio >= 62 ? 'A' : ratio >= 50 ? 'B' : ratio >= 37 ? 'C' : ratio >= 25 ? 'D' : 'F';
}

}  // namespace kiv::lzr
