// The library's exports: the process's image settings, the handles that guard them, and the two
// pictures (bars only, labelled) from symbology and data to the clipboard.
#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "addin/column_width.h"
#include "clipboard_put.h"
#include "emf_picture.h"
#include "kivbc/kivbc.h"
#include "picture.h"
#include "platform/codepage/codepage.h"
#include "platform/machine/machine.h"
#include "symbology.h"

namespace kiv::kivbc {
namespace {

// One set per process: every handle shares them (a handle only proves that Open was called).
struct ImageSettings {
  LabelLayout layout;
  std::optional<Font> titleFont;
  std::optional<Font> codeFont;
  std::uint32_t lastImageWidth = 0;
};

struct Library {
  ImageSettings settings;
  // Open handles. Numbers are never issued twice, so a closed handle stays invalid.
  std::set<KivBCHandle> handles;
  KivBCHandle lastIssued = 0;
};

Library& TheLibrary() {
  static Library library;
  return library;
}

bool IsOpen(KivBCHandle handle) { return handle != 0 && TheLibrary().handles.count(handle) != 0; }

// The pictures are measured against the default printer; a machine without one has none.
bool HasReferencePrinter() { return !kiv::machine::Current().defaultPrinter.empty(); }

std::u16string Wide(const char* ansi) { return ansi != nullptr ? kiv::codepage::AnsiToUtf16(ansi) : std::u16string(); }
std::string Ansi(const char16_t* text) { return text != nullptr ? kiv::codepage::Utf16ToAnsi(text) : std::string(); }

std::int32_t Deliver(const Picture& picture) {
  const std::string metafile = EnhancedMetafileOf(picture);
  if (metafile.empty()) return KIVBC_CLIPBOARD;
  return PutEnhancedMetafile(metafile) == PutResult::Done ? 0 : KIVBC_CLIPBOARD;
}

std::int32_t SetFont(KivBCHandle handle, const char16_t* face, std::int32_t height, std::int32_t bold,
                     std::optional<Font> ImageSettings::*font, std::int32_t failure) {
  if (!IsOpen(handle)) return KIVBC_NO_HANDLE;
  if (face == nullptr) return failure;
  std::u16string name = kiv::codepage::AnsiToUtf16(Ansi(face));
  name.resize(std::min(name.size(), kMaxFaceLength));
  TheLibrary().settings.*font = Font{std::move(name), height, bold != 0};
  return 0;
}

}  // namespace
}  // namespace kiv::kivbc

using namespace kiv::kivbc;

extern "C" {

int32_t KivBC_Create(const char* symbology, const char* data, int32_t height, int32_t moduleWidth) {
  const int row = FindSymbology(Wide(symbology));
  if (row < 0) return KIVBC_NO_SYMBOLOGY;
  const auto encoding = EncodeSymbology(row, data != nullptr ? data : "");
  if (!encoding) return KIVBC_BAD_DATA;
  if (!HasReferencePrinter()) return KIVBC_NO_PRINTER_IMAGE;
  const auto picture = BarsPicture(encoding->widths, moduleWidth, height);
  if (!picture) return KIVBC_BAD_DATA;
  return Deliver(*picture);
}

KivBCHandle KivBC_Open(uint32_t moduleWidth, uint32_t quietMargin) {
  Library& library = TheLibrary();
  try {
    library.handles.insert(library.lastIssued + 1);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  library.settings.layout.moduleWidth = moduleWidth;
  library.settings.layout.quietMargin = quietMargin;
  return ++library.lastIssued;
}

int32_t KivBC_Close(KivBCHandle handle) {
  if (!IsOpen(handle)) return KIVBC_NO_HANDLE;
  Library& library = TheLibrary();
  library.settings.titleFont.reset();
  library.settings.codeFont.reset();
  library.handles.erase(handle);
  return 0;
}

int32_t KivBC_SetHeight(KivBCHandle handle, int32_t titleHeight, int32_t barHeight, int32_t codeTextHeight) {
  if (!IsOpen(handle)) return KIVBC_NO_HANDLE;
  if (!HasReferencePrinter()) return KIVBC_NO_PRINTER;
  LabelLayout& layout = TheLibrary().settings.layout;
  layout.titleHeight = titleHeight;
  layout.barHeight = barHeight;
  layout.codeTextHeight = codeTextHeight;
  return 0;
}

int32_t KivBC_SetTitleFontW(KivBCHandle handle, const char16_t* face, int32_t height, int32_t bold) {
  return SetFont(handle, face, height, bold, &ImageSettings::titleFont, KIVBC_TITLE_FONT);
}

int32_t KivBC_SetCodeFontW(KivBCHandle handle, const char16_t* face, int32_t height, int32_t bold) {
  return SetFont(handle, face, height, bold, &ImageSettings::codeFont, KIVBC_CODE_FONT);
}

int32_t KivBC_SetTitleFont(KivBCHandle handle, const char* face, int32_t height, int32_t bold) {
  return KivBC_SetTitleFontW(handle, face != nullptr ? Wide(face).c_str() : nullptr, height, bold);
}

int32_t KivBC_SetCodeFont(KivBCHandle handle, const char* face, int32_t height, int32_t bold) {
  return KivBC_SetCodeFontW(handle, face != nullptr ? Wide(face).c_str() : nullptr, height, bold);
}

int32_t KivBC_OutputW(KivBCHandle handle, const char16_t* symbology, const char16_t* data, const char16_t* title,
                      const char16_t* codeText) {
  if (!IsOpen(handle)) return KIVBC_NO_HANDLE;
  // Names, data and code text are ANSI inside the library: they pass through the code page.
  const int row = FindSymbology(kiv::codepage::AnsiToUtf16(Ansi(symbology)));
  if (row < 0) return KIVBC_NO_SYMBOLOGY;
  // A data character the code page lacks would be drawn as '?', a symbol of other data.
  bool lossy = false;
  const std::string ansiData = data != nullptr ? kiv::codepage::Utf16ToAnsi(data, &lossy) : std::string();
  if (lossy) return KIVBC_BAD_DATA;
  const auto encoding = EncodeSymbology(row, ansiData);
  if (!encoding) return KIVBC_BAD_DATA;
  const std::string givenCode = Ansi(codeText);
  const std::string code = givenCode.empty() ? SpaceOutText(encoding->text) : givenCode;
  if (!HasReferencePrinter()) return KIVBC_NO_PRINTER;

  ImageSettings& settings = TheLibrary().settings;
  const auto picture = LabelPicture(encoding->widths, settings.layout, title != nullptr ? title : u"", settings.titleFont,
                                    kiv::codepage::AnsiToUtf16(code), settings.codeFont);
  if (!picture) return KIVBC_BAD_DATA;
  settings.lastImageWidth = static_cast<std::uint32_t>(picture->width);
  return Deliver(*picture);
}

int32_t KivBC_Output(KivBCHandle handle, const char* symbology, const char* data, const char* title,
                     const char* codeText) {
  return KivBC_OutputW(handle, Wide(symbology).c_str(), Wide(data).c_str(), Wide(title).c_str(),
                       Wide(codeText).c_str());
}

uint32_t KivBC_GetImageWidth(KivBCHandle handle) {
  return IsOpen(handle) ? TheLibrary().settings.lastImageWidth : 0;
}

int32_t KivBC_BmpToClipboardW(const char16_t* path) {
  switch (PutBitmapFile(kiv::codepage::AnsiToUtf16(Ansi(path)))) {
    case PutResult::Done: return 0;
    case PutResult::NoClipboard: return KIVBC_CLIPBOARD;
    case PutResult::NoBitmap: return KIVBC_BITMAP_FILE;
  }
  return KIVBC_CLIPBOARD;
}

int32_t KivBC_BmpToClipboard(const char* path) { return KivBC_BmpToClipboardW(Wide(path).c_str()); }

double KivBC_MM2ColumnWidth(double millimetres, double fontSize) {
  return kiv::addin::MM2ColumnWidth(millimetres, fontSize);
}

}  // extern "C"
