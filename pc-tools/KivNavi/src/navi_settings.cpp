/*
 * Reads the navigator's INI file into one NaviSettings and picks the tray icon that shows
 * activity. ReadNaviSettings fetches each row with Read under a two-digit key, and hands menu rows
 * to ParseMenuRow and close rows to SplitClassAndTitle. Program and menu rows must be numbered
 * without gaps, while close rows keep fixed slots.
 */
#include "kivnavi/navi_settings.h"

#include <algorithm>
#include <array>

#include "common/csv.h"
#include "platform/codepage/format.h"
#include "platform/profile/profile.h"

namespace kiv::navi {
namespace {

constexpr std::size_t kValueSize = 1024;

std::u16string Read(const std::u16string& ini, const char16_t* section, const std::u16string& key,
                    const char16_t* fallback = u"") {
  std::array<char16_t, kValueSize> value{};
  win::GetPrivateProfileString(section, key.c_str(), fallback, value.data(), static_cast<win::DWORD>(value.size()),
                               ini.c_str());
  return value.data();
}

std::u16string Key(int n) { return kiv::text::Format(u"%02d", n); }

}  // namespace

KivNaviMenuItem ParseMenuRow(const std::u16string& value, int slot) {
  std::array<char16_t, kValueSize> line{};
  // At most 1023 characters are copied, so a zero of the array still ends the string. The field
  // reader needs this writable copy because it moves the cursor along from field to field.
  value.copy(line.data(), std::min(value.size(), line.size() - 1));
  char16_t* cursor = line.data();
  KivNaviMenuItem item;
  for (std::u16string* field : {&item.name, &item.type, &item.param, &item.file, &item.args})
    *field = kiv::cmn::Kiv_CsvGetFldText(&cursor);
  item.command = kFirstMenuCommand + static_cast<win::UINT>(slot);
  return item;
}

// Only the first comma splits: "A,B,C" gives class "A" and title "B,C". Without a comma the whole
// value is the class.
CloseEntry SplitClassAndTitle(const std::u16string& value) {
  const std::size_t comma = value.find(u',');
  if (comma == std::u16string::npos) return {value, u""};
  return {value.substr(0, comma), value.substr(comma + 1)};
}

NaviSettings ReadNaviSettings(const std::u16string& ini) {
  NaviSettings s;
  s.tooltip = Read(ini, u"APP", u"TOOLTIP", u"Datrove");
  s.aboutTitle = Read(ini, u"APP", u"ABOUTTITLE", u"Datrove Version Information");
  s.endMessage = Read(ini, u"APP", u"ENDMSG", u"Ending Datrove, Please Wait...");
  for (int n = 1; n <= 8; ++n) {
    const std::u16string program = Read(ini, u"EXEC", Key(n));
    if (program.empty()) break;
    s.start.push_back({program, Read(ini, u"ARG", Key(n))});
  }
  for (int n = 1; n <= kMenuSlots; ++n) {
    const std::u16string row = Read(ini, u"MENU", Key(n));
    if (row.empty()) break;
    // The slot is zero-based, so key 01 gets the first command number. A separator row uses up a
    // number too.
    s.menu.push_back(ParseMenuRow(row, n - 1));
  }
  for (int n = 1; n <= 8; ++n) {
    const std::u16string row = Read(ini, u"CLOSE", Key(n));
    // An empty row leaves its slot unset without ending the loop, so closeSet tells which entries
    // of close hold something.
    s.closeSet[static_cast<std::size_t>(n - 1)] = !row.empty();
    if (!row.empty()) s.close[static_cast<std::size_t>(n - 1)] = SplitClassAndTitle(row);
  }
  return s;
}

win::UINT NextTrayIcon(win::UINT shown, unsigned count, unsigned seen) {
  // Equal counters mean that nothing new came. Otherwise each call flips the icon: from idle to
  // the first activity icon, then to the second, then back to the first.
  if (count == seen) return kIdleIcon;
  return shown == kActivityIcon1 ? kActivityIcon2 : kActivityIcon1;
}

}  // namespace kiv::navi
