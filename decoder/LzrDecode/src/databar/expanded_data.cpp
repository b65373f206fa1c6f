/*
 * Turns the data bits of a symbol into its element string, in two stages. Compressed first writes
 * the fixed fields of the encodation method and returns the bit where general-purpose data begins.
 * ExpandedDecodeData then walks on from there as a three-state machine that starts numeric; each
 * pass peeks at a full-width value, decides from its leading bits what it is, and advances only by
 * the bits that belong to it. Every pass moves forward or leaves the loop, so it ends. On false
 * the text may already hold part of the result.
 */
#include "expanded_data.h"

#include <cstdio>
#include <cstring>

#include "databar_common.h"
#include "event_log.h"

namespace kiv::lzr::databar {
namespace {

constexpr char kGs = 29;
constexpr std::uint32_t kLogStep = 32;
constexpr std::uint32_t kLogUnassigned = 11;  // step: an unassigned value became '^'

// The ISO/IEC 646 characters of the eight-bit values 232 to 255; 253 is unassigned and
// becomes '^', 254 and 255 fail the symbol.
constexpr char kIso646Others[] = "!\"%&'()*+,-./:;<=>?_ ^~~";
// One character for each value from 232 to 255, plus the terminator, so the index v - 232 stays
// inside.
static_assert(sizeof kIso646Others == 24 + 1);
// The alphanumeric six-bit values 58 to 63; 63 is unassigned and becomes '^'.
constexpr char kAlphanumericOthers[] = "*,-./^";

enum class State { kNumeric, kAlphanumeric, kIso646 };

// AI 01 and the GTIN: a leading digit and four three-digit groups, then the check digit.
bool AppendGtin(const BitString& b, std::uint32_t lead, std::size_t at, ElementString& text) {
  char digits[16];
  digits[0] = static_cast<char>('0' + lead);
  for (int g = 0; g < 4; ++g) {
    const std::uint32_t group = b.Read(at + 10 * static_cast<std::size_t>(g), 10);
    // A group has three digits: 1000 and above come from no symbol.
    if (group > 999) return false;
    // Size 4 is three digits and a terminator, which the next group overwrites.
    std::snprintf(digits + 1 + 3 * g, 4, "%03u", group);
  }
  GtinCheckDigit(digits);
  digits[14] = 0;
  return text.Append("01") && text.Append(digits);
}

template <class... Numbers>
bool AppendFormatted(ElementString& text, const char* format, Numbers... numbers) {
  char field[32];
  std::snprintf(field, sizeof field, format, numbers...);
  return text.Append(field);
}

// The compressed fields of the method; the bit where the general-purpose data starts, or -1.
long Compressed(const BitString& b, EncodationMethod method, ElementString& text) {
  const std::uint32_t m = method.bits;
  // The length has to be compared too, because the leading zeros of a method are lost in its
  // number.
  if (method.length == 1) {  // "1"
    const std::uint32_t lead = b.Read(0, 4);
    return lead <= 9 && AppendGtin(b, lead, 4, text) ? 44 : -1;
  }
  if (method.length == 2) return 0;  // "00"
  // The other compressed methods carry no leading digit: it is 9, the four groups fill bits 0 to
  // 39, and further fields start at bit 40.
  if (!AppendGtin(b, 9, 0, text)) return -1;
  if (m == EncodationMethod::WeightKg().bits && method.length == 4)
    return AppendFormatted(text, "%04u%06u", 3103u, b.Read(40, 15)) ? 55 : -1;
  if (m == EncodationMethod::WeightLb().bits && method.length == 4) {
    // One value covers two AIs: 9999 gives 3202 and 009999, 12345 gives 3203 and 002345.
    const std::uint32_t v = b.Read(40, 15);
    return AppendFormatted(text, "%04u%06u", v < 10000 ? 3202u : 3203u, v < 10000 ? v : v - 10000) ? 55 : -1;
  }
  if (m == EncodationMethod::Price().bits && method.length == 5)
    return AppendFormatted(text, "%04u", 3920 + b.Read(40, 2)) ? 42 : -1;
  if (m == EncodationMethod::PriceCurrency().bits && method.length == 5) {
    const std::uint32_t currency = b.Read(42, 10);
    if (currency > 999) return -1;  // three digits
    return AppendFormatted(text, "%04u%03u", 3930 + b.Read(40, 2), currency) ? 52 : -1;
  }
  // "0111abc": weight with its decimal digit, then a date unless the value is 38400 or more.
  const std::uint32_t w = b.Read(40, 4) * 65536 + b.Read(44, 16);
  // The 20-bit value is AI digit x 100000 + weight: 312345 with an even method gives AI 3103 and
  // 012345. Twenty bits reach 1048575, so a quotient of 10 is possible and must fail.
  if (w / 100000 > 9) return -1;  // the AI's last digit
  const std::uint32_t ai = ((m & 1) != 0 ? 3200 : 3100) + w / 100000;
  if (!AppendFormatted(text, "%04u%06u", ai, w % 100000)) return -1;
  const std::uint32_t date = b.Read(60, 16);
  // Bits 1 and 2 of the method pick the AI. A date is year x 384 + (month - 1) x 32 + day: 9350
  // gives 24, 05, 06. The limit 38400 is 100 x 384, so the year keeps two digits.
  static constexpr unsigned kDateAis[] = {11, 13, 15, 17};
  if (date < 38400 &&
      !AppendFormatted(text, "%02u%02u%02u%02u", kDateAis[(m >> 1) & 3], date / 384, (date % 384) / 32 + 1, date % 32))
    return -1;
  return 76;
}

// The five-bit value that ends the alphanumeric and ISO/IEC 646 states.
bool AppendLastFive(std::uint32_t v, ElementString& text) {
  // 5 to 14 are the digits 0 to 9 (5 + 43 is '0'). Values below 5 add nothing and still succeed.
  if (v == 15) return text.Append(kGs);
  if ((v >= 5 && v <= 14) || v >= 16) return text.Append(static_cast<char>(v + 43));
  return true;
}

}  // namespace

std::uint32_t BitString::Read(std::size_t position, int n) const {
  std::uint32_t v = 0;
  for (int k = 0; k < n && k < 16; ++k) {
    const std::size_t bit = position + static_cast<std::size_t>(k);
    // Bit 0 is the top bit of word 0; bit 17, for instance, is word 1 shifted right by 14.
    const std::uint32_t b = bit < kBits ? (words_[bit / 16] >> (15 - bit % 16)) & 1u : 0u;
    v = v << 1 | b;
  }
  return v;
}

void BitString::Write(std::size_t position, int n, std::uint32_t value) {
  // The position is tested before the subtraction, which would otherwise wrap around.
  if (n < 0 || n > 16 || position > kBits || static_cast<std::size_t>(n) > kBits - position) return;
  for (int k = 0; k < n; ++k) {
    const std::size_t bit = position + static_cast<std::size_t>(k);
    const auto mask = static_cast<std::uint16_t>(1u << (15 - bit % 16));
    // Zeros are written as well as ones, so a second write replaces the first.
    if ((value >> (n - 1 - k)) & 1u)
      words_[bit / 16] = static_cast<std::uint16_t>(words_[bit / 16] | mask);
    else
      words_[bit / 16] = static_cast<std::uint16_t>(words_[bit / 16] & ~mask);
  }
}

bool ElementString::Append(char c) {
  if (length >= kBytes) return false;
  bytes[length++] = c;
  return true;
}

bool ElementString::Append(const char* text) {
  for (; *text != 0; ++text)
    if (!Append(*text)) return false;
  return true;
}

bool ExpandedDecodeData(const BitString& bits, std::size_t bitCount, EncodationMethod method, ElementString& text,
                        EventLog& log) {
  text.length = 0;
  if (bitCount > BitString::kBits) bitCount = BitString::kBits;
  const long first = Compressed(bits, method, text);
  if (first < 0) return false;
  auto pos = static_cast<std::size_t>(first);
  State state = State::kNumeric;
  // Captures pos by reference; both callers advance first, so the log holds the position after the
  // value.
  const auto unassigned = [&](std::uint32_t v) {
    log.Append(kLogStep, v, static_cast<std::uint32_t>(pos), kLogUnassigned);
  };
  for (;;) {
    // The compressed fields can end beyond bitCount; the remainder is then 0, which ends any
    // state.
    const std::size_t r = pos < bitCount ? bitCount - pos : 0;
    if (state == State::kNumeric) {
      if (r < 4) break;
      if (r < 7) {
        // With four to six bits left, 1 to 10 mean one last digit 0 to 9, and 0 means none.
        const std::uint32_t v = bits.Read(pos, 4);
        if (v >= 1 && !text.Append(static_cast<char>('0' + v - 1))) return false;
        break;
      }
      const std::uint32_t v = bits.Read(pos, 7);
      // Below 8 the top four bits are zero: a switch of state that uses only those four.
      if (v < 8) {
        pos += 4;
        state = State::kAlphanumeric;
        continue;
      }
      // Two base-11 digits offset by 8, where 10 is FNC1: 45 gives 37, so "34".
      const std::uint32_t d1 = (v - 8) / 11;
      const std::uint32_t d2 = (v - 8) % 11;
      if (d1 > 10) return false;
      for (std::uint32_t digit : {d1, d2})
        if (!text.Append(digit == 10 ? kGs : static_cast<char>('0' + digit))) return false;
      pos += 7;
    } else if (state == State::kAlphanumeric) {
      if (r < 5) break;
      if (r == 5) {
        if (!AppendLastFive(bits.Read(pos, 5), text)) return false;
        break;
      }
      const std::uint32_t v = bits.Read(pos, 6);
      if (v < 8) {
        pos += 3;
        state = State::kNumeric;
      } else if (v < 10) {
        pos += 5;
        state = State::kIso646;
      } else if (v < 32) {
        pos += 5;
        // The sixth bit belongs to the next value, hence v / 2: 20 gives 10, the digit '5'. FNC1
        // also returns to numeric.
        if (v / 2 == 15) state = State::kNumeric;
        if (!text.Append(v / 2 == 15 ? kGs : static_cast<char>(v / 2 + 43))) return false;
      } else {
        // 32 to 57 are 'A' to 'Z'.
        const char c = v < 58 ? static_cast<char>(v + 33) : kAlphanumericOthers[v - 58];
        pos += 6;
        if (v == 63) {
          unassigned(v);
          state = State::kNumeric;
        }
        if (!text.Append(c)) return false;
      }
    } else {
      if (r < 5) break;
      if (r < 7) {
        if (!AppendLastFive(bits.Read(pos, 5), text)) return false;
        break;
      }
      if (r == 7) {
        const std::uint32_t v = bits.Read(pos, 7);
        // A leading 0 starts a five-bit character (a digit or FNC1) followed by two bits of
        // padding; read as a seven-bit value it would be lost.
        if (v < 64 && !AppendLastFive(v >> 2, text)) return false;
        // The same letters as in the eight-bit branch below, with its last bit absent: 64 is 'A',
        // 90 is 'a'.
        if (v >= 64 && v <= 89 && !text.Append(static_cast<char>(v + 1))) return false;
        if (v >= 90 && v <= 115 && !text.Append(static_cast<char>(v + 7))) return false;
        break;
      }
      const std::uint32_t v = bits.Read(pos, 8);
      if (v < 32) {
        pos += 3;
        state = State::kNumeric;
      } else if (v < 40) {
        pos += 5;
        state = State::kAlphanumeric;
      } else if (v < 128) {
        // A five-bit character seen through eight bits, so v / 8 drops the three that follow.
        pos += 5;
        if (v / 8 == 15) state = State::kNumeric;
        if (!text.Append(v / 8 == 15 ? kGs : static_cast<char>(v / 8 + 43))) return false;
      } else if (v < 232) {
        pos += 7;
        // Seven-bit letters: 128 gives 'A', 179 'Z', 180 'a' and 231 'z'.
        if (!text.Append(static_cast<char>(v < 180 ? v / 2 + 1 : v / 2 + 7))) return false;
      } else {
        pos += 8;
        if (v >= 254) return false;
        if (v == 253) {
          unassigned(v);
          state = State::kNumeric;
        }
        if (!text.Append(kIso646Others[v - 232])) return false;
      }
    }
  }
  // A separator with no field after it is dropped, but just one.
  if (text.length > 0 && text.bytes[text.length - 1] == kGs) --text.length;
  return true;
}

}  // namespace kiv::lzr::databar
