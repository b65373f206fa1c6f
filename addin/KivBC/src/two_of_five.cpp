#include "two_of_five.h"

#include <array>
#include <string_view>

namespace kiv::kivbc {
namespace {

// The five bars of each digit (weights 1, 2, 4, 7 and parity; 2 is wide) with a 1-module space
// between each two.
constexpr std::array<std::string_view, 10> kDigits = {
    "111121211", "211111112", "112111112", "212111111", "111121112",
    "211121111", "112121111", "111111212", "211111211", "112111211"};

WidthDigits Encode(std::string_view digits, std::string_view start, std::string_view stop) {
  WidthDigits widths(start);
  widths += '1';
  for (char c : digits) {
    widths += kDigits[static_cast<std::size_t>(c - '0')];
    widths += '1';
  }
  widths += stop;
  return widths;
}

}  // namespace

WidthDigits EncodeIata25(std::string_view digits) { return Encode(digits, "111", "211"); }

WidthDigits EncodeIndustrial25(std::string_view digits) { return Encode(digits, "21211", "21112"); }

}  // namespace kiv::kivbc
