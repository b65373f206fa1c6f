#include "kivmenu/menu_item.h"

#include <algorithm>
#include <map>
#include <optional>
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

namespace {

// The keys of one section as the reader's lookups would give them: the first line of a key
// counts; a line too long to be read whole makes its key missing (and is logged).
class SectionKeys {
 public:
  explicit SectionKeys(kiv::app::CKivIni& ini) {
    std::u16string key;
    std::u16string value;
    for (;;) {
      ini.NextKey(key, value);
      if (key.empty()) break;
      if (ini.ValueTooLong()) {
        ini.LogValueTooLong(key);
        keys_.try_emplace(key, std::nullopt);
      } else {
        keys_.try_emplace(key, value);
      }
    }
  }
  std::u16string Text(const std::u16string& key, std::u16string_view missing) const {
    const auto it = keys_.find(key);
    return it != keys_.end() && it->second ? *it->second : std::u16string(missing);
  }
  std::int32_t Number(const std::u16string& key, std::int32_t missing) const {
    const auto it = keys_.find(key);
    return it != keys_.end() && it->second ? kiv::text::ParseLong(*it->second) : missing;
  }

 private:
  std::map<std::u16string, std::optional<std::u16string>> keys_;
};

}  // namespace

bool ReadMenuPage(const std::u16string& menuIni, std::u16string_view section, MenuPage& page) {
  // The reader's open failure shows a box; a missing menu file is a quiet "no page".
  if (!kiv::app::FileExists(menuIni)) return false;
  kiv::app::CKivIni ini;
  if (!ini.Open(menuIni.c_str())) return false;
  const std::u16string name(section);
  if (ini.MoveSection(name.c_str()) < 0) return false;
  // One pass over the section: looked up one by one, every key a page leaves out (most pages
  // leave out several of the thirteen) would cost a scan of the whole section.
  const SectionKeys keys(ini);
  ini.Close();
  page.title = keys.Text(u"TITLE", u"");
  page.rows = ClampRows(keys.Number(u"ROW", kDefaultRows));
  page.sendMenu = static_cast<std::uint8_t>(keys.Number(u"SENDMENU", 0)) == 1;
  for (int i = 0; i < 9; ++i)
    LoadMenuItem(keys.Text(kiv::text::Utf8ToUtf16(std::to_string(i + 1)), u""), page.items[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 4; ++i)
    LoadMenuItem(keys.Text(u"F" + kiv::text::Utf8ToUtf16(std::to_string(i + 1)), u""), page.keys[static_cast<std::size_t>(i)]);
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
