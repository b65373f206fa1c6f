#include "menu_fuzz_entries.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "kivapp/terminal_folders.h"
#include "kivmenu/menu_item.h"
#include "kivmenu/send_result.h"
#include "platform/machine/machine.h"
#include "platform/text/utf16le.h"

namespace kiv::menu::fuzz {
namespace {

// One terminal machine for the whole run, in a fresh temporary folder; the program stands in
// \KIV\BIN.
class FuzzMachine {
 public:
  FuzzMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivmenu-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    std::ofstream(root_ / "machine.ini") << "[machine]\nkind=terminal\ncodepage=932\n";
    for (const char* folder : {"BIN", "INI", "HTOUT"}) std::filesystem::create_directories(Kiv() / folder);
    kiv::machine::Use(root_);
    kiv::app::SetProgramFolder(u"\\KIV\\BIN");
  }
  ~FuzzMachine() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::filesystem::path Kiv() const { return root_ / "device" / "KIV"; }
  void Put(const std::filesystem::path& relative, std::string_view bytes) {
    std::ofstream(Kiv() / relative, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  bool Has(const std::filesystem::path& relative) const { return std::filesystem::exists(Kiv() / relative); }

 private:
  std::filesystem::path root_;
};

FuzzMachine& Machine() {
  static FuzzMachine machine;
  return machine;
}

void Check(bool holds, int line) {
  if (!holds) {
    std::fprintf(stderr, "menu fuzz: invariant of line %d failed\n", line);
    std::abort();
  }
}

}  // namespace

int ResultFile(const std::uint8_t* data, std::size_t size) {
  FuzzMachine& m = Machine();
  // Files the result file may name and files it must never reach.
  for (const char* name : {"HTOUT/001_002_a.txt", "HTOUT/001_002_a.hdr", "HTOUT/001_003_a.txt", "HTOUT/x.txt",
                           "INI/_Menu.ini"})
    m.Put(name, "x");
  m.Put("HTOUT/001_002.rst", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::int32_t result =
      ReadSendResult(u"\\KIV\\HTOUT\\001_002.rst", u"\\KIV\\HTOUT", u"001", u"002", {u"001_002_a.txt"});
  Check(result == kResultAccepted || result == kResultRefused, __LINE__);
  // Done only when the file sent was taken.
  Check(result != kResultAccepted || !m.Has("HTOUT/001_002_a.txt"), __LINE__);
  Check(m.Has("HTOUT/001_003_a.txt") && m.Has("HTOUT/x.txt") && m.Has("INI/_Menu.ini") && m.Has("HTOUT/001_002.rst"),
        __LINE__);
  // A data file and its header go together or not at all.
  Check(m.Has("HTOUT/001_002_a.txt") == m.Has("HTOUT/001_002_a.hdr"), __LINE__);
  return 0;
}

int MenuPage(const std::uint8_t* data, std::size_t size) {
  FuzzMachine& m = Machine();
  m.Put("INI/_Menu.ini", std::string_view(reinterpret_cast<const char*>(data), size));
  for (const char16_t* section : {u"MAIN", u"ENVSET", u"MENU_01"}) {
    kiv::menu::MenuPage page;
    if (!ReadMenuPage(u"\\KIV\\INI\\_Menu.ini", section, page)) continue;
    Check(page.rows >= 1 && page.rows <= 9, __LINE__);
    const RowLayout layout = LayoutRows(300, 24, 24, page.rows);
    Check(layout.top >= 24 && layout.gap >= 0, __LINE__);
    for (const MenuItem& item : page.items) {
      Check(item.caption.size() <= kItemValueMax && item.kind.size() <= kItemValueMax, __LINE__);
      Check(item.target.size() + item.arg.size() <= kItemValueMax, __LINE__);
    }
  }
  // The same bytes read as a menu-sheet code.
  const std::u16string code = kiv::utf16le::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size % 64));
  std::u16string section, key;
  if (MenuSheetTarget(code, section, key)) Check(section == u"MAIN" || section == u"ENVSET", __LINE__);
  return 0;
}

}  // namespace kiv::menu::fuzz
