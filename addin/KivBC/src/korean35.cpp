#include "korean35.h"

#include <array>
#include <string>
#include <string_view>

namespace kiv::kivbc {
namespace {

// The 16 modules of each digit: 1 a bar module, 0 a blank one.
constexpr std::array<std::string_view, 10> kModules = {
    "1001001000000001", "0000001001001001", "0001000001001001", "1000000001001001", "0001001000001001",
    "1000001000001001", "1001000000001001", "0001001001000001", "1000001001000001", "1001000001000001"};
static_assert(16 + (kKorean35MaxDigits - 1) * 18 <= 1024 && 16 + kKorean35MaxDigits * 18 > 1024);

}  // namespace

std::optional<WidthDigits> EncodeKorean35(std::string_view digits) {
  if (digits.size() > kKorean35MaxDigits) return std::nullopt;
  std::string line;
  for (char c : digits) {
    if (!line.empty()) line += "00";
    line += kModules[static_cast<std::size_t>(c - '0')];
  }
  // A symbol starts with its first bar; every digit ends with one, so the line does too.
  const std::size_t first = line.find('1');
  WidthDigits widths;
  for (std::size_t i = first; i < line.size();) {
    std::size_t end = i;
    while (end < line.size() && line[end] == line[i]) ++end;
    widths += static_cast<char>('0' + (end - i));
    i = end;
  }
  return widths;
}

}  // namespace kiv::kivbc
