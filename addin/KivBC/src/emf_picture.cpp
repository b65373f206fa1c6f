// The only file that speaks to libEMF: its Windows-shaped declarations stay out of the rest of
// the library.
#include "emf_picture.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <libEMF/emf.h>

namespace kiv::kivbc {
namespace {

// The metafile's description: the application's name, then the picture's, double-terminated.
constexpr char16_t kDescription[] = u"CBarcode\0CBarcode Image\0";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A metafile DC being recorded into a file; deleted unrecorded when not closed.
class MetafileDc {
 public:
  MetafileDc(std::FILE* file, const RECT& frame) {
    WCHAR description[sizeof kDescription / sizeof kDescription[0]];
    for (std::size_t i = 0; i < std::size(description); ++i) description[i] = kDescription[i];
    dc_ = CreateEnhMetaFileWithFILEW(0, file, &frame, description);
  }
  ~MetafileDc() {
    if (dc_ != 0) DeleteEnhMetaFile(CloseEnhMetaFileWithFILE(dc_));
  }
  MetafileDc(const MetafileDc&) = delete;
  MetafileDc& operator=(const MetafileDc&) = delete;

  HDC get() const { return dc_; }
  // Writes the metafile out.
  bool Close() {
    HENHMETAFILE metafile = CloseEnhMetaFileWithFILE(dc_);
    dc_ = 0;
    if (metafile == 0) return false;
    DeleteEnhMetaFile(metafile);
    return true;
  }

 private:
  HDC dc_ = 0;
};

// A drawing object selected into the DC for its lifetime, then deselected and deleted.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), previous_(object != 0 ? SelectObject(dc, object) : 0) {}
  ~Selected() {
    if (object_ == 0) return;
    SelectObject(dc_, previous_);
    DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ previous_;
};

HFONT CreateFontOf(const Font& font) {
  LOGFONTW lf{};
  lf.lfHeight = font.height;
  lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = kFontCharSet;
  lf.lfPitchAndFamily = kFontPitchAndFamily;
  for (std::size_t i = 0; i < font.face.size() && i < kMaxFaceLength; ++i) lf.lfFaceName[i] = font.face[i];
  return CreateFontIndirectW(&lf);
}

// One line centred in its box, as DrawText's DT_CENTER | DT_VCENTER | DT_SINGLELINE places it:
// the cell's top half the free height below the box's top.
void DrawLine(HDC dc, const TextLine& line) {
  Selected font(dc, line.font ? CreateFontOf(*line.font) : 0);
  const std::int32_t cell = line.font ? line.font->height : 0;
  const std::int32_t x = line.box.left + (line.box.right - line.box.left) / 2;
  const std::int32_t top = line.box.top + (line.box.bottom - line.box.top - cell) / 2;
  const std::vector<WCHAR> text(line.text.begin(), line.text.end());
  ExtTextOutW(dc, x, -top, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
}

void Draw(HDC dc, const Picture& picture) {
  SetMapMode(dc, MM_HIMETRIC);
  {
    Selected brush(dc, CreateSolidBrush(RGB(0, 0, 0)));
    const HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (const Box& bar : picture.bars) Rectangle(dc, bar.left, -bar.top, bar.right, -bar.bottom);
    SelectObject(dc, pen);
  }
  const COLORREF textColour = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF background = SetBkColor(dc, RGB(255, 255, 255));
  const int backgroundMode = SetBkMode(dc, OPAQUE);
  const UINT align = SetTextAlign(dc, TA_CENTER | TA_TOP);
  for (const TextLine& line : picture.texts) DrawLine(dc, line);
  SetTextAlign(dc, align);
  SetBkMode(dc, backgroundMode);
  SetBkColor(dc, background);
  SetTextColor(dc, textColour);
}

}  // namespace

std::string EnhancedMetafileOf(const Picture& picture) {
  std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
  if (!file) return {};
  const RECT frame{0, 0, picture.width, picture.height};
  {
    MetafileDc dc(file.get(), frame);
    if (dc.get() == 0) return {};
    Draw(dc.get(), picture);
    if (!dc.Close()) return {};
  }
  if (std::fflush(file.get()) != 0 || std::fseek(file.get(), 0, SEEK_END) != 0) return {};
  const long size = std::ftell(file.get());
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::rewind(file.get());
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return {};
  return bytes;
}

}  // namespace kiv::kivbc
