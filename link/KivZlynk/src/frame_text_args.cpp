#include "kivzlynk/frame_text_args.h"

#include <algorithm>
#include <string>

namespace kiv::zly {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits of a part; other characters are skipped, the value wraps at the field's width.
std::uint32_t DigitsValue(std::string_view part, std::uint32_t modulus) {
  std::uint32_t value = 0;
  for (char c : part) {
    if (IsDigit(c)) value = (value * 10 + static_cast<std::uint32_t>(c - '0')) % modulus;
  }
  return value;
}

std::size_t FindAny(std::string_view text, std::string_view set, std::size_t from, std::size_t end) {
  for (std::size_t i = from; i < end; ++i) {
    if (set.find(text[i]) != std::string_view::npos) return i;
  }
  return std::string_view::npos;
}


}  // namespace

std::uint32_t ParseDateText(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return 0;
  // The year is the four characters before the first "-"; a shorter text starts at its start.
  const std::size_t yearStart = dash >= 4 ? dash - 4 : 0;
  // Year and month take up to ten characters; the month's terminator may be the eleventh.
  const std::size_t windowEnd = std::min(text.size(), yearStart + 11);
  const std::size_t yearEnd = FindAny(text, "/-", yearStart, windowEnd);
  if (yearEnd == std::string_view::npos) return 0;
  const std::size_t monthEnd = FindAny(text, "/-", yearEnd + 1, windowEnd);
  if (monthEnd == std::string_view::npos) return 0;
  std::size_t dayEnd = FindAny(text, "/-$", monthEnd + 1, text.size());
  if (dayEnd == std::string_view::npos) dayEnd = text.size();

  const auto year = DigitsValue(text.substr(yearStart, yearEnd - yearStart), 0x10000);
  const auto month = DigitsValue(text.substr(yearEnd + 1, monthEnd - yearEnd - 1), 0x100);
  const auto day = DigitsValue(text.substr(monthEnd + 1, dayEnd - monthEnd - 1), 0x100);
  return PackDate(static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month), static_cast<std::uint16_t>(year));
}

int ParseTimeText(std::string_view text, TimeBytes& time) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return kNoTimeText;
  // The hour is the two characters before the first ":"; a separator among them ends the text
  // before the hour.
  std::string_view hour = text.substr(colon >= 2 ? colon - 2 : 0, colon >= 2 ? 2 : colon);
  if (const std::size_t sep = hour.find_last_of(" $"); sep != std::string_view::npos) hour.remove_prefix(sep + 1);
  std::array<std::string_view, 3> groups{hour, {}, {}};  // hour, minute, second
  std::size_t pos = colon;
  for (std::size_t g = 1; g < groups.size() && pos < text.size() && text[pos] == ':'; ++g) {
    std::size_t end = FindAny(text, ":$ ", pos + 1, text.size());
    if (end == std::string_view::npos) end = text.size();
    groups[g] = text.substr(pos + 1, end - pos - 1);
    // A group that is there must be a number: "12:3O:00" is no time at all.
    if (groups[g].empty()) return kBadTimeText;
    pos = end;
  }
  for (std::string_view group : groups) {
    if (!IsDigits(group)) return kBadTimeText;
  }
  if (hour.empty()) return kBadTimeText;
  time[kTimeHour] = ParseDecimalByte(groups[0]);
  time[kTimeMinute] = ParseDecimalByte(groups[1]);
  time[kTimeSecond] = ParseDecimalByte(groups[2]);
  return 0;
}

std::uint8_t ParseDecimalByte(std::string_view text) {
  unsigned value = 0;
  for (char c : text) value = (value * 10 + static_cast<unsigned char>(c - '0')) & 0xFFu;
  return static_cast<std::uint8_t>(value);
}

bool IsDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

}  // namespace kiv::zly
