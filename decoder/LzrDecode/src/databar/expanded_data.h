// DataBar Expanded data: the bit string of a checked symbol becomes its GS1 element string
// (application identifiers and their data without parentheses, FNC1 as GS, byte 29). The
// compressed methods put AI 01 (with weights, prices or dates) first; general-purpose data
// follows in the numeric, alphanumeric and ISO/IEC 646 states.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiv::lzr {
class EventLog;
}

namespace kiv::lzr::databar {

// The data bits of a symbol, most significant first: room for the longest symbol (21 data
// characters of 12 bits less the shortest header). Nothing is read or written beyond it.
class BitString {
 public:
  static constexpr std::size_t kBits = 248;
  // n bits (at most 16) from position; bits beyond the string read as 0.
  std::uint32_t Read(std::size_t position, int n) const;
  // The low n bits of value at position; ignored when n > 16 or the bits do not fit.
  void Write(std::size_t position, int n, std::uint32_t value);

 private:
  std::array<std::uint16_t, 16> words_{};
};

// The encodation method the header names: its bits (without the linkage flag) and how many.
struct EncodationMethod {
  std::uint32_t bits;
  int length;
  static constexpr EncodationMethod Gtin() { return {0b1, 1}; }                 // "1"
  static constexpr EncodationMethod General() { return {0b00, 2}; }             // "00"
  static constexpr EncodationMethod WeightKg() { return {0b0100, 4}; }          // "0100": 3103
  static constexpr EncodationMethod WeightLb() { return {0b0101, 4}; }          // "0101": 3202/3203
  static constexpr EncodationMethod Price() { return {0b01100, 5}; }            // "01100": 392x
  static constexpr EncodationMethod PriceCurrency() { return {0b01101, 5}; }    // "01101": 393x
  static constexpr EncodationMethod WeightDate(std::uint32_t abc) { return {0b0111000 | (abc & 7), 7}; }
};

// The decoded text; at most kBytes bytes.
struct ElementString {
  static constexpr std::size_t kBytes = 96;
  std::array<char, kBytes> bytes{};
  std::size_t length = 0;
  bool Append(char c);
  bool Append(const char* text);
};

// Decodes bitCount data bits (bit 0 follows the header) with the given method. False when the
// bits hold a value that no symbol may carry.
bool ExpandedDecodeData(const BitString& bits, std::size_t bitCount, EncodationMethod method, ElementString& text,
                        EventLog& log);

}  // namespace kiv::lzr::databar
