// The menu's items and pages as _Menu.ini holds them: a page section with TITLE, ROW, SENDMENU,
// the items "1" to "9" and the function keys "F1" to "F4"; an item is one value of seven comma
// fields: caption, font number, colour number, bitmap number, kind, target, argument.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::app {
class CKivIni;
}

namespace kiv::menu {

// The keys of the reader's current section, read in one pass, as the reader's lookups would
// give them: the first line of a key counts; a line too long to be read whole makes its key
// missing (and is logged). Looked up one by one, every key a section leaves out would cost a
// scan of the whole section, twice.
class SectionKeys {
 public:
  explicit SectionKeys(kiv::app::CKivIni& ini);
  std::u16string Text(const std::u16string& key, std::u16string_view missing) const;
  std::int32_t Number(const std::u16string& key, std::int32_t missing) const;

 private:
  std::map<std::u16string, std::optional<std::u16string>> keys_;
};

struct MenuItem {
  std::u16string caption;
  std::u16string kind;
  std::u16string target;
  std::u16string arg;
  std::int32_t font = 0;    // 1-based into the item fonts, 0 none
  std::int32_t colour = 0;  // 1-based into the item colours
  std::int32_t bitmap = 0;  // 1-based into the item pictures
};

// The longest item value that is used: the value is copied into a buffer of 1024 characters
// before it is split.
inline constexpr std::size_t kItemValueMax = 1023;

// Fills the whole record from one value (missing fields: empty text or 0).
void LoadMenuItem(std::u16string_view value, MenuItem& item);

// An item a page shows: neither "blank" nor without a caption.
bool IsShownItem(const MenuItem& item);

// The rows a page is laid out for: ROW as the page gives it, held to 1..9 (the layout divides
// by it, and more rows than buttons mean nothing).
inline constexpr std::int32_t kDefaultRows = 5;
std::int32_t ClampRows(std::int32_t rows);

struct MenuPage {
  std::u16string title;
  std::int32_t rows = kDefaultRows;
  bool sendMenu = false;
  std::array<MenuItem, 9> items;
  std::array<MenuItem, 4> keys;  // F1 to F4
};

// Reads the page section of the menu INI (Windows path text); false when the file or the section
// is missing (the page is then left as it was).
bool ReadMenuPage(const std::u16string& menuIni, std::u16string_view section, MenuPage& page);

// Where the item buttons go: y of button 2001 + i is top + i * (height + gap), x 8, width W - 16,
// height at most 40.
struct RowLayout {
  int top = 0;     // T + t
  int height = 0;  // h, before the 40-pixel cap
  int gap = 0;     // g
};
// H, W: the dialog's client size; titleHeight T of control 1000; keyHeight F of button 1011.
RowLayout LayoutRows(int clientHeight, int titleHeight, int keyHeight, std::int32_t rows);

// A menu-sheet code: section (0 "MAIN", 90 "ENVSET") by its first two characters and key by its
// last two. False for a read shorter than two characters or a section code of no page.
bool MenuSheetTarget(std::u16string_view code, std::u16string& section, std::u16string& key);

}  // namespace kiv::menu
