#include "kivmenu/menu_item.h"

#include <algorithm>
#include <vector>

#include "common/csv.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/terminal_folders.h"
#include "platform/text/text.h"

namespace kiv::menu {

void LoadMenuItem(std::u16string_view value, MenuItem& item) {
  std::vector<char16_t> buffer(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(std::min(value.size(), kItemValueMax)));
  buffer.push_back(0);
  char16_t* cursor = buffer.data();
  item.caption = kiv::cmn::Kiv_CsvGetFldText(&cursor);
  item.font = kiv::cmn::Kiv_CsvGetFldLong(&cursor);
  item.colour = kiv::cmn::Kiv_CsvGetFldLong(&cursor);
  item.bitmap = kiv::cmn::Kiv_CsvGetFldLong(&cursor);
  item.kind = kiv::cmn::Kiv_CsvGetFldText(&cursor);
  item.target = kiv::cmn::Kiv_CsvGetFldText(&cursor);
  item.arg = kiv::cmn::Kiv_CsvGetFldText(&cursor);
}

bool IsShownItem(const MenuItem& item) { return item.kind != u"blank" && !item.caption.empty(); }

std::int32_t ClampRows(std::int32_t rows) { return std::clamp<std::int32_t>(rows, 1, 9); }

bool ReadMenuPage(const std::u16string& menuIni, std::u16string_view section, MenuPage& page) {
  // The reader's open failure shows a box; a missing menu file is a quiet "no page".
  if (!kiv::app::FileExists(menuIni)) return false;
  kiv::app::CKivIni ini;
  if (!ini.Open(menuIni.c_str())) return false;
  const std::u16string name(section);
  if (ini.MoveSection(name.c_str()) < 0) return false;
  ini.GetValue(u"TITLE", u"", page.title);
  std::int32_t rows = kDefaultRows;
  ini.GetValue(u"ROW", kDefaultRows, rows);
  page.rows = ClampRows(rows);
  std::uint8_t sendMenu = 0;
  ini.GetValue(u"SENDMENU", std::uint8_t{0}, sendMenu);
  page.sendMenu = sendMenu == 1;
  std::u16string value;
  for (int i = 0; i < 9; ++i) {
    const std::u16string key = kiv::text::Utf8ToUtf16(std::to_string(i + 1));
    ini.GetValue(key.c_str(), u"", value);
    LoadMenuItem(value, page.items[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < 4; ++i) {
    const std::u16string key = u"F" + kiv::text::Utf8ToUtf16(std::to_string(i + 1));
    ini.GetValue(key.c_str(), u"", value);
    LoadMenuItem(value, page.keys[static_cast<std::size_t>(i)]);
  }
  ini.Close();
  return true;
}

RowLayout LayoutRows(int clientHeight, int titleHeight, int keyHeight, std::int32_t rows) {
  const int n = ClampRows(rows);
  int t = 8, e = 28, g = 10 - n;
  if (n == 6) {
    t = 6;
    e = 26;
    g = 4;
  } else if (n >= 7) {
    t = 12 - n;
    e = 2;
    g = 0;
  }
  RowLayout layout;
  layout.top = titleHeight + t;
  layout.gap = g;
  layout.height = (clientHeight - keyHeight - titleHeight - (n - 1) * g - e - t) / n;
  return layout;
}

bool MenuSheetTarget(std::u16string_view code, std::u16string& section, std::u16string& key) {
  if (code.size() < 2) return false;
  // As the C library reads a number: leading digits of the two characters, else 0.
  const std::int32_t s = kiv::text::ParseLong(code.substr(0, 2));
  const std::int32_t k = kiv::text::ParseLong(code.substr(code.size() - 2));
  if (s == 0)
    section = u"MAIN";
  else if (s == 90)
    section = u"ENVSET";
  else
    return false;
  key = kiv::text::Utf8ToUtf16(std::to_string(k));
  return true;
}

}  // namespace kiv::menu
