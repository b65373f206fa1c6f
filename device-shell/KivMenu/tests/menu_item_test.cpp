// Item values, row counts and menu-sheet codes as the menu reads them.
#include <gtest/gtest.h>

#include "kivmenu/menu_item.h"
#include "platform/text/text.h"

namespace kiv::menu::testing {
namespace {

TEST(MenuItems, SevenFieldsFillTheWholeRecord) {
  struct Case {
    std::u16string value;
    MenuItem item;
  };
  const std::vector<Case> cases{
      {u"Orders,01,02,02,app,Orders.ini", {u"Orders", u"app", u"Orders.ini", u"", 1, 2, 2}},
      {u"Scan,01,02,04,exec,scan.exe,\"-f \"\"a\"\"\"", {u"Scan", u"exec", u"scan.exe", u"-f \"a\"", 1, 2, 4}},
      {u"\"a,b\",x,3", {u"a,b", u"", u"", u"", 0, 3, 0}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    MenuItem item{u"old", u"old", u"old", u"old", 9, 9, 9};
    LoadMenuItem(c.value, item);
    EXPECT_EQ(item.caption, c.item.caption) << kiv::text::Utf16ToUtf8(c.value);
    EXPECT_EQ(item.kind, c.item.kind) << kiv::text::Utf16ToUtf8(c.value);
    EXPECT_EQ(item.target, c.item.target) << kiv::text::Utf16ToUtf8(c.value);
    EXPECT_EQ(item.arg, c.item.arg) << kiv::text::Utf16ToUtf8(c.value);
    EXPECT_EQ(std::make_tuple(item.font, item.colour, item.bitmap), std::make_tuple(c.item.font, c.item.colour, c.item.bitmap));
  }
  // A value is used up to its 1023rd character.
  MenuItem item;
  LoadMenuItem(u"a,0,0,0,exec,x," + std::u16string(2000, u'y'), item);
  EXPECT_EQ(item.arg.size(), 1023u - 15u);
}

TEST(MenuItems, RowsAreHeldToOneToNine) {
  for (const auto& [rows, held] : std::vector<std::pair<std::int32_t, std::int32_t>>{
           {-3, 1}, {0, 1}, {1, 1}, {5, 5}, {9, 9}, {10, 9}, {INT32_MAX, 9}})
    EXPECT_EQ(ClampRows(rows), held) << rows;
}

TEST(MenuItems, MenuSheetCodes) {
  struct Case {
    std::u16string code;
    bool runs;
    std::u16string section, key;
  };
  const std::vector<Case> cases{
      {u"9005", true, u"ENVSET", u"5"}, {u"0012", true, u"MAIN", u"12"}, {u"00", true, u"MAIN", u"0"},
      {u"1205", false, u"", u""},      {u"5", false, u"", u""},         {u"", false, u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string section, key;
    EXPECT_EQ(MenuSheetTarget(c.code, section, key), c.runs) << kiv::text::Utf16ToUtf8(c.code);
    if (c.runs) {
      EXPECT_EQ(section, c.section) << kiv::text::Utf16ToUtf8(c.code);
      EXPECT_EQ(key, c.key) << kiv::text::Utf16ToUtf8(c.code);
    }
  }
}

}  // namespace
}  // namespace kiv::menu::testing
