// The device state as "name=value" lines, and journal entries as lines: the form kept in the
// machine's run folder and taken by tools that set the device from outside.
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/text.h"
#include "device_store.h"
#include "termsys/device.h"

namespace kiv::termsys {
namespace {

// Turns the device state and journal entries into text and back. StateText writes the whole state,
// while ApplySetting takes one name and value at a time. Both walk the same two tables for plain
// numbers and flags, but spell out the other settings by hand, so a setting of that kind must be
// added to both under one name or it is lost when another process parses the text. ApplySetting
// changes the state only once the value has been accepted. WriteJournalLine and JournalEntryOf are
// the matching pair for the journal, with a blank between words.
struct NumberSetting {
  std::string_view name;
  std::uint32_t DeviceState::*member;
};

// Separate from NumberSetting because a member pointer carries its field's type, so bool and
// 32-bit fields cannot share a table.
struct FlagSetting {
  std::string_view name;
  bool DeviceState::*member;
};

// Raise the size with each row added. A size larger than the rows would leave an entry with an
// empty name and a null member pointer, which StateText would then follow.
static constexpr std::array<NumberSetting, 8> kNumbers{{
    {"userId", &DeviceState::userId},
    {"inputMode", &DeviceState::inputMode},
    {"enableKeyMode", &DeviceState::enableKeyMode},
    {"fnKeyOperation", &DeviceState::fnKeyOperation},
    {"backlightExternalPower", &DeviceState::backlightExternalPower},
    {"backlightBattery", &DeviceState::backlightBattery},
    {"ledColour", &DeviceState::ledColour},
    {"softResets", &DeviceState::softResets},
}};

// These names are the stored format: state text kept under an old name is ignored after a
// renaming, since Parse passes over lines that ApplySetting refuses.
static constexpr std::array<FlagSetting, 11> kFlags{{
    {"inIoBox", &DeviceState::inIoBox},
    {"modelKnown", &DeviceState::modelKnown},
    {"userDefineKeyState", &DeviceState::userDefineKeyState},
    {"emulateMouse", &DeviceState::emulateMouse},
    {"wlanOn", &DeviceState::wlanOn},
    {"powerOffActive", &DeviceState::powerOffActive},
    {"apoActive", &DeviceState::apoActive},
    {"buzzerOn", &DeviceState::buzzerOn},
    {"vibratorOn", &DeviceState::vibratorOn},
    {"externalPower", &DeviceState::externalPower},
    {"wlanDriver", &DeviceState::wlanDriver},
}};

// The whole text must be one decimal number: "12x" stops early at the x, "-1" and "" have no
// digits to start with, and 4294967296 is out of range, so each gives nothing.
std::optional<std::uint32_t> Number(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Same rules as Number, but a leading minus is taken, as in "-80"; a plus is not.
std::optional<std::int32_t> SignedNumber(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A reading that may be missing: "none", else the number; ok false when the text is neither.
template <class T>
struct Reading {
  // Needed beside value, because an empty value alone could mean either "none" or unreadable text.
  bool ok = false;
  std::optional<T> value;
};

template <class T, class Parse>
Reading<T> ReadingOf(std::string_view text, Parse parse) {
  if (text == "none") return {true, std::nullopt};
  const auto number = parse(text);
  if (!number) return {};
  return {true, *number};
}

template <class T>
std::string ReadingText(const std::optional<T>& reading) {
  return reading ? std::to_string(*reading) : std::string("none");
}

std::optional<bool> Flag(std::string_view text) {
  if (text == "1") return true;
  if (text == "0") return false;
  return std::nullopt;
}

// "a.b" of a name "<prefix>.a.b": the numbers after the prefix, count of them as asked.
template <std::size_t N>
std::optional<std::array<std::uint32_t, N>> Indexes(std::string_view name, std::string_view prefix) {
  // The dot right after the prefix is required, so a longer name that merely begins with the
  // prefix does not match.
  if (!name.starts_with(prefix) || name.size() <= prefix.size() || name[prefix.size()] != '.') return std::nullopt;
  std::string_view rest = name.substr(prefix.size() + 1);
  std::array<std::uint32_t, N> indexes{};
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t dot = rest.find('.');
    // Each index but the last must be followed by a dot, and the last must not be. With N = 2,
    // "userKey.3.21" gives 3 and 21, "userKey.3" fails in the first round and "userKey.3.21.5" in
    // the second.
    if ((dot == std::string_view::npos) != (i + 1 == N)) return std::nullopt;
    const auto number = Number(rest.substr(0, dot));
    if (!number) return std::nullopt;
    indexes[i] = *number;
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  return indexes;
}

// Parse splits a line at its first "=", so a value may contain that sign but a name may not.
void Line(std::string& text, std::string_view name, std::string_view value) {
  text.append(name).append("=").append(value).append("\n");
}

}  // namespace

std::string StateText(const DeviceState& state) {
  std::string text;
  for (const FlagSetting& setting : kFlags) Line(text, setting.name, state.*setting.member ? "1" : "0");
  for (const NumberSetting& setting : kNumbers) Line(text, setting.name, std::to_string(state.*setting.member));
  Line(text, "model",
       std::to_string(state.model[0]) + "," + std::to_string(state.model[1]) + "," + std::to_string(state.model[2]));
  Line(text, "deviceId", kiv::text::Utf16ToUtf8(state.deviceId));
  Line(text, "batteryPercent", ReadingText(state.batteryPercent));
  Line(text, "wlanAddress", kiv::text::Utf16ToUtf8(state.wlanAddress));
  Line(text, "wlanRssi", ReadingText(state.wlanRssi));
  // An empty map writes no line at all; Parse clears the default entries first, so the map comes
  // back empty rather than refilled.
  for (const auto& [selector, folder] : state.systemNames) {
    Line(text, "systemName." + std::to_string(selector), kiv::text::Utf16ToUtf8(folder));
  }
  // to_string widens the 8-bit code to an int, so 0xC3 is written as "195" and not as a character.
  for (const auto& [index, code] : state.defaultKeys) Line(text, "defaultKey." + std::to_string(index), std::to_string(code));
  for (const auto& [key, code] : state.normalUserKeys) Line(text, "normalUserKey." + std::to_string(key), std::to_string(code));
  for (const auto& [modeAndKey, code] : state.userKeys) {
    Line(text, "userKey." + std::to_string(modeAndKey.first) + "." + std::to_string(modeAndKey.second),
         std::to_string(code));
  }
  return text;
}

bool ApplySetting(DeviceState& state, std::string_view name, std::string_view value) {
  for (const FlagSetting& setting : kFlags) {
    // Once a name matches, its value alone decides the result; a bad value is refused without
    // trying the later cases.
    if (setting.name != name) continue;
    const auto flag = Flag(value);
    if (flag) state.*setting.member = *flag;
    return flag.has_value();
  }
  for (const NumberSetting& setting : kNumbers) {
    if (setting.name != name) continue;
    const auto number = Number(value);
    if (number) state.*setting.member = *number;
    return number.has_value();
  }
  if (name == "model") {
    std::array<std::uint32_t, 3> model{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
      const std::size_t comma = value.find(',', at);
      // Exactly two commas are accepted: "9,0" fails in the second round, where a comma is still
      // due, and "9,0,0,1" in the third, where none may follow.
      if ((comma == std::string_view::npos) != (i + 1 == model.size())) return false;
      const auto number = Number(value.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
      if (!number) return false;
      model[i] = *number;
      // After the last number comma is npos and this wraps to 0, which does no harm because the
      // loop ends there.
      at = comma + 1;
    }
    // Assigned only when all three numbers have parsed, so a bad third one leaves the old model
    // whole.
    state.model = model;
    return true;
  }
  if (name == "deviceId") {
    state.deviceId = kiv::text::Utf8ToUtf16(value);
    return true;
  }
  if (name == "batteryPercent") {
    const auto reading = ReadingOf<std::uint32_t>(value, Number);
    // "none" passes with no value to check; a number above 255 is refused.
    if (!reading.ok || (reading.value && *reading.value > 255)) return false;
    state.batteryPercent = reading.value;
    return true;
  }
  if (name == "wlanRssi") {
    const auto reading = ReadingOf<std::int32_t>(value, SignedNumber);
    if (!reading.ok) return false;
    state.wlanRssi = reading.value;
    return true;
  }
  if (name == "wlanAddress") {
    state.wlanAddress = kiv::text::Utf8ToUtf16(value);
    return true;
  }
  // Folder names are text and must be handled before the number check below, which would refuse
  // them. A selector not yet in the map gets a new entry.
  if (const auto selector = Indexes<1>(name, "systemName")) {
    state.systemNames[(*selector)[0]] = kiv::text::Utf8ToUtf16(value);
    return true;
  }
  const auto code = Number(value);
  if (!code) return false;
  if (const auto index = Indexes<1>(name, "defaultKey")) {
    // Checked before the cast, which would otherwise turn 256 into 0.
    if (*code > std::numeric_limits<std::uint8_t>::max()) return false;
    state.defaultKeys[(*index)[0]] = static_cast<std::uint8_t>(*code);
    return true;
  }
  if (const auto key = Indexes<1>(name, "normalUserKey")) {
    state.normalUserKeys[(*key)[0]] = *code;
    return true;
  }
  if (const auto modeAndKey = Indexes<2>(name, "userKey")) {
    state.userKeys[{(*modeAndKey)[0], (*modeAndKey)[1]}] = *code;
    return true;
  }
  return false;
}

std::string JournalLine(const JournalEntry& entry) {
  // Sized for the longest possible line, so the writer cannot run short, then cut to what was
  // written: "SLD_IOControl" with the argument 5 starts at 13 + 11 = 24 characters and ends at 15.
  std::string line(entry.function.size() + detail::kJournalArgumentWidth * entry.arguments.size(), '\0');
  line.resize(detail::WriteJournalLine(line, entry.function, entry.arguments).size());
  return line;
}

namespace detail {

std::string_view WriteJournalLine(std::span<char> out, std::string_view function,
                                  std::span<const std::uint32_t> arguments) {
  // Checks the worst case up front, so to_chars below needs no error check. A line that would just
  // fit can therefore be refused: 512 characters and a 20-character name allow 44 arguments,
  // however short they are.
  if (function.size() + kJournalArgumentWidth * arguments.size() > out.size()) return {};
  char* at = std::copy(function.begin(), function.end(), out.data());
  for (const std::uint32_t argument : arguments) {
    *at++ = ' ';
    at = std::to_chars(at, out.data() + out.size(), argument).ptr;
  }
  return {out.data(), static_cast<std::size_t>(at - out.data())};
}

}  // namespace detail

std::optional<JournalEntry> JournalEntryOf(std::string_view line) {
  JournalEntry entry;
  while (!line.empty()) {
    const std::size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    // Blanks before the name are skipped, since an empty word leaves the name empty. After the
    // name, a doubled blank gives an empty word, which Number refuses, and with it the whole line.
    if (entry.function.empty()) {
      entry.function = word;
    } else {
      const auto number = Number(word);
      if (!number) return std::nullopt;
      entry.arguments.push_back(*number);
    }
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  }
  // Reached with no name for an empty line or one of blanks only.
  if (entry.function.empty()) return std::nullopt;
  return entry;
}

}  // namespace kiv::termsys
