#include "kivapp/screens/kiv_bitmap_man.h"

#include "common/drawing.h"
#include "kivapp/numbered_list.h"
#include "kivapp/terminal_folders.h"
#include "platform/files/files.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// <program folder>\..\BMP when it exists, else the program folder.
std::u16string BitmapFolder() {
  const std::u16string beside = SiblingFolder(u"BMP");
  const win::DWORD attributes = win::GetFileAttributes(beside.c_str());
  if (attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) return beside;
  return ProgramFolder();
}

}  // namespace

CKivBitmapMan::~CKivBitmapMan() {
  for (win::HBITMAP bitmap : bitmaps_)
    if (bitmap != 0) win::DeleteObject(bitmap);
}

int CKivBitmapMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  const std::u16string folder = BitmapFolder();
  ReadNumberedSection(ini, section, [&](const std::u16string& value) {
    const std::vector<std::u16string> items = SplitItems(value);
    const std::u16string_view name = ItemOf(items, 0);
    if (name.empty()) return;
    std::u16string path = folder;
    if (path.empty() || path.back() != u'\\') path += u'\\';
    path += name;
    bitmaps_.push_back(kiv::cmn::Kiv_LoadBitmap(path.c_str()));
  });
  return 1;
}

win::HBITMAP CKivBitmapMan::GetHBITMAP(int index) const {
  if (index < 0 || index >= GetCount()) return 0;
  return bitmaps_[static_cast<std::size_t>(index)];
}

}  // namespace kiv::app
