#include "code128.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace kiv::kivbc {
namespace {

// Bar and space widths of each symbol value (ISO/IEC 15417); the stop has a seventh element.
constexpr std::array<std::string_view, 107> kPatterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int kShift = 98;
constexpr int kCodeC = 99;
constexpr int kCodeB = 100;
constexpr int kCodeA = 101;
constexpr int kFnc1 = 102;
constexpr int kStartA = 103;
constexpr int kStop = 106;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The set the rest of the text first needs: 'A' for a control character, 'B' for a lower-case
// one, 0 when every character is in both.
char SetNeeded(std::string_view text) {
  for (unsigned char c : text) {
    if ((c >= 1 && c <= 31) || c == 128) return 'A';
    if (c >= 96 && c <= 127) return 'B';
  }
  return 0;
}

int ValueInSet(char set, unsigned char c) {
  switch (c) {
    case 193: return kFnc1;
    case 194: return 97;  // FNC2
    case 195: return 96;  // FNC3
    case 196: return set == 'A' ? kCodeA : kCodeB;  // FNC4
    default: break;
  }
  if (c >= 32 && c <= 95) return c - 32;
  if (c == 128) return 64;
  if (c < 32) return c + 64;
  return c - 32;
}

}  // namespace

std::vector<int> MakeCode128Values(std::string_view text, int variant) {
  std::vector<int> values;
  values.reserve(2 * text.size() + 5);
  const auto digitAt = [&](std::size_t i) { return i < text.size() && IsDigit(static_cast<unsigned char>(text[i])); };

  char set;
  if ((text.size() == 2 && digitAt(0) && digitAt(1)) || (digitAt(0) && digitAt(1) && digitAt(2) && digitAt(3)))
    set = 'C';
  else
    set = SetNeeded(text) == 'A' ? 'A' : 'B';
  values.push_back(kStartA + (set - 'A'));

  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (set == 'C') {
      if (c == 193) {
        values.push_back(kFnc1);
        ++i;
      } else if (digitAt(i) && digitAt(i + 1)) {
        values.push_back((c - '0') * 10 + (text[i + 1] - '0'));
        i += 2;
      } else {
        set = SetNeeded(text.substr(i)) == 'A' ? 'A' : 'B';
        values.push_back(set == 'A' ? kCodeA : kCodeB);
      }
      continue;
    }
    std::size_t digits = 0;
    while (digitAt(i + digits)) ++digits;
    if (digits >= 4) {
      if (digits % 2 == 1 && variant == 0) {
        values.push_back(ValueInSet(set, c));
        ++i;
      }
      values.push_back(kCodeC);
      set = 'C';
      continue;
    }
    const std::string_view rest = text.substr(i + 1);
    if (set == 'A' && c >= 96 && c <= 127) {
      if (SetNeeded(rest) == 'B') {
        values.push_back(kCodeB);
        set = 'B';
        continue;
      }
      values.push_back(kShift);
      values.push_back(ValueInSet('B', c));
    } else if (set == 'B' && (c < 32 || c == 128)) {
      if (SetNeeded(rest) == 'A') {
        values.push_back(kCodeA);
        set = 'A';
        continue;
      }
      values.push_back(kShift);
      values.push_back(ValueInSet('A', c));
    } else {
      values.push_back(ValueInSet(set, c));
    }
    ++i;
  }

  int check = values.front();
  for (std::size_t k = 1; k < values.size(); ++k) check = (check + static_cast<int>(k) * values[k]) % 103;
  values.push_back(check);
  values.push_back(kStop);
  return values;
}

WidthDigits EncodeCode128(std::string_view text, int variant) {
  WidthDigits widths;
  for (int value : MakeCode128Values(text, variant)) widths += kPatterns[static_cast<std::size_t>(value)];
  return widths;
}

}  // namespace kiv::kivbc
