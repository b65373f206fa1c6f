/*
 * Turns the ini file into a Settings value. ReadSettings takes the single values from DIALOG and
 * the numbered lists from EXEC, MOVE and CLOSE; programs stay plain strings, while the other two
 * lists go through ParseMoveItem and ParseCloseItem. Missing keys are no error: they leave the
 * defaults of Settings or end a list.
 */
#include "kivprev/kivprev_settings.h"

#include <array>

#include "platform/profile/profile.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"

namespace kiv::kivprev {
namespace {

constexpr int kListLength = 8;
constexpr std::size_t kValueUnits = 1024;  // values are read up to 1023 characters

std::u16string ReadValue(const char16_t* section, const std::u16string& key, const std::u16string& ini) {
  std::array<char16_t, kValueUnits> buffer{};
  // The empty default makes a missing key and an empty value look the same, which ReadList uses as
  // its end mark.
  win::GetPrivateProfileString(section, key.c_str(), u"", buffer.data(), static_cast<win::DWORD>(buffer.size()),
                               ini.c_str());
  return buffer.data();
}

// The numbered values of a section, up to the first empty one.
std::vector<std::u16string> ReadList(const char16_t* section, const std::u16string& ini) {
  std::vector<std::u16string> values;
  // The keys are 01 to 08. With 01, 02 and 04 present, the gap at 03 ends the list and 04 is not
  // read.
  for (int i = 1; i <= kListLength; ++i) {
    std::u16string value = ReadValue(section, kiv::text::Format(u"%02d", i), ini);
    if (value.empty()) break;
    values.push_back(std::move(value));
  }
  return values;
}

// Gives at least one field, even for an empty text, so fields[0] exists for ParseMoveItem. The
// views point into the caller's text and must not outlive it.
std::vector<std::u16string_view> SplitAtCommas(std::u16string_view text) {
  std::vector<std::u16string_view> fields;
  for (;;) {
    const std::size_t comma = text.find(u',');
    fields.push_back(text.substr(0, comma));
    if (comma == std::u16string_view::npos) return fields;
    text.remove_prefix(comma + 1);
  }
}

int Number(const std::vector<std::u16string_view>& fields, std::size_t index) {
  return index < fields.size() ? kiv::text::ParseLong(fields[index]) : 0;
}

}  // namespace

KivPrevMoveItem ParseMoveItem(std::u16string_view value) {
  const std::vector<std::u16string_view> fields = SplitAtCommas(value);
  KivPrevMoveItem item;
  item.className = fields[0];
  if (fields.size() > 1) item.title = fields[1];
  item.x = Number(fields, 2);
  item.y = Number(fields, 3);
  item.width = Number(fields, 4);
  item.height = Number(fields, 5);
  return item;
}

// Only the first comma separates, so a title may hold commas: "Cls,Title,with comma" has the title
// "Title,with comma". ParseMoveItem splits at all of them.
CloseItem ParseCloseItem(std::u16string_view value) {
  const std::size_t comma = value.find(u',');
  if (comma == std::u16string_view::npos) return CloseItem{std::u16string(value), {}};
  return CloseItem{std::u16string(value.substr(0, comma)), std::u16string(value.substr(comma + 1))};
}

Settings ReadSettings(const std::u16string& ini) {
  Settings s;
  std::array<char16_t, 260> title{};
  // Holds up to 259 characters and the final zero; a longer title is cut.
  win::GetPrivateProfileString(u"DIALOG", u"TITLE", s.title.c_str(), title.data(), static_cast<win::DWORD>(title.size()),
                               ini.c_str());
  s.title = title.data();
  const auto number = [&](const char16_t* key, int fallback) {
    // The call returns an unsigned number; the cast brings back negative places such as Y=-4.
    return static_cast<int>(win::GetPrivateProfileInt(u"DIALOG", key, fallback, ini.c_str()));
  };
  s.clientWidth = number(u"CLIENT_W", s.clientWidth);
  s.clientHeight = number(u"CLIENT_H", s.clientHeight);
  s.x = number(u"X", s.x);
  s.y = number(u"Y", s.y);
  s.programs = ReadList(u"EXEC", ini);
  for (const std::u16string& value : ReadList(u"MOVE", ini)) s.moves.push_back(ParseMoveItem(value));
  for (const std::u16string& value : ReadList(u"CLOSE", ini)) s.closes.push_back(ParseCloseItem(value));
  return s;
}

}  // namespace kiv::kivprev
