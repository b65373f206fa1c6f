/*
 * Keeps fonts, brushes and bitmaps as objects behind handles and offers the Windows calls that
 * create, query and delete them. Creation copies the description into a shared object and inserts
 * it in the handle table; BrushOf, BitmapPixels and FontOf look it up by handle and type, and the
 * GetObject overloads build on them. Stock fonts and brushes are made together on first use and
 * stay for the life of the process, so DeleteObject has to recognise them before it erases
 * anything.
 */
#include "platform/drawing/gdi.h"

#include <algorithm>
#include <array>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"

namespace kiv::gdi {
namespace {

// The description is shared and const, so whoever got it from FontOf can go on using it after the
// handle is deleted.
struct FontObject : handles::Object {
  explicit FontObject(const win::LOGFONT& lf) : font(std::make_shared<win::LOGFONT>(lf)) {}
  std::shared_ptr<const win::LOGFONT> font;
};

struct BrushObject : handles::Object {
  explicit BrushObject(const win::LOGBRUSH& b) : brush(b) {}
  win::LOGBRUSH brush;
};

struct BitmapObject : handles::Object {
  explicit BitmapObject(bmp::Image i) : image(std::make_shared<bmp::Image>(std::move(i))) {}
  std::shared_ptr<const bmp::Image> image;
};

win::HFONT StockFont() {
  // The static makes one font however often this is called, so the stock handle never changes.
  static const win::HFONT font = [] {
    win::LOGFONT lf;
    lf.lfHeight = kDefaultFontHeight;
    std::copy(std::begin(kPinnedFace), std::end(kPinnedFace), lf.lfFaceName);
    return win::CreateFontIndirect(&lf);
  }();
  return font;
}

win::HBRUSH StockBrush(win::UINT style, win::COLORREF colour) {
  win::LOGBRUSH b;
  b.lbStyle = style;
  b.lbColor = colour;
  return handles::Insert(std::make_shared<BrushObject>(b));
}

// The terminal's scheme: black on white, white on navy when highlighted.
struct SysColour {
  int index;
  win::COLORREF colour;
};
constexpr std::array<SysColour, 7> kSysColours{{
    {win::COLOR_WINDOW, win::RGB(255, 255, 255)},
    {win::COLOR_WINDOWTEXT, win::RGB(0, 0, 0)},
    {win::COLOR_BTNFACE, win::RGB(192, 192, 192)},
    {win::COLOR_HIGHLIGHT, win::RGB(0, 0, 128)},
    {win::COLOR_HIGHLIGHTTEXT, win::RGB(255, 255, 255)},
    {win::COLOR_GRAYTEXT, win::RGB(128, 128, 128)},
    {win::COLOR_BTNTEXT, win::RGB(0, 0, 0)},
}};

// Created once by Stock(). The code that fills it must not call Stock() itself, as that would
// enter the static's initialisation a second time.
struct StockObjects {
  win::HFONT font = StockFont();
  win::HBRUSH white = StockBrush(win::BS_SOLID, win::RGB(255, 255, 255));
  win::HBRUSH black = StockBrush(win::BS_SOLID, win::RGB(0, 0, 0));
  win::HBRUSH null = StockBrush(win::BS_NULL, 0);
  // Runs parallel to kSysColours: the brush at position i has the colour at position i, which
  // GetSysColorBrush relies on.
  std::array<win::HBRUSH, kSysColours.size()> sysBrushes = [] {
    std::array<win::HBRUSH, kSysColours.size()> brushes{};
    for (std::size_t i = 0; i < kSysColours.size(); ++i) brushes[i] = StockBrush(win::BS_SOLID, kSysColours[i].colour);
    return brushes;
  }();

  bool Holds(win::HGDIOBJ h) const {
    return h == font || h == white || h == black || h == null ||
           std::find(sysBrushes.begin(), sysBrushes.end(), h) != sysBrushes.end();
  }
};

const StockObjects& Stock() {
  // Allocated and never freed, so the stock handles can still be asked for while other statics are
  // being destroyed at exit.
  static const StockObjects* stock = new StockObjects;
  return *stock;
}

}  // namespace

std::optional<win::LOGBRUSH> BrushOf(win::HBRUSH h) {
  auto object = handles::Get<BrushObject>(h);
  // An empty result means that the handle is no brush; a null brush does give a result, with the
  // style BS_NULL.
  if (!object) return std::nullopt;
  return object->brush;
}

win::HBITMAP CreateBitmap(bmp::Image image) {
  return handles::Insert(std::make_shared<BitmapObject>(std::move(image)));
}

std::shared_ptr<const bmp::Image> BitmapPixels(win::HBITMAP h) {
  auto object = handles::Get<BitmapObject>(h);
  return object ? object->image : nullptr;
}

std::shared_ptr<const win::LOGFONT> FontOf(win::HFONT h) {
  auto object = handles::Get<FontObject>(h);
  return object ? object->font : nullptr;
}

}  // namespace kiv::gdi

namespace win {

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (lf == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LOGFONT copy = *lf;
  // Ends the face name even when the caller filled the whole array, so that later readers find a
  // terminator.
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  return kiv::handles::Insert(std::make_shared<kiv::gdi::FontObject>(copy));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  LOGBRUSH b;
  // Keeps the three colour bytes and drops the top one: 0x12345678 becomes 0x00345678.
  b.lbColor = colour & 0x00FFFFFFu;
  return kiv::handles::Insert(std::make_shared<kiv::gdi::BrushObject>(b));
}

HGDIOBJ GetStockObject(int object) {
  const auto& stock = kiv::gdi::Stock();
  switch (object) {
    case DEFAULT_GUI_FONT: return stock.font;
    case WHITE_BRUSH: return stock.white;
    case BLACK_BRUSH: return stock.black;
    case NULL_BRUSH: return stock.null;
    default: return 0;
  }
}

COLORREF GetSysColor(int index) {
  for (const auto& c : kiv::gdi::kSysColours)
    if (c.index == index) return c.colour;
  // An index outside the table gives 0, which is also the value of black.
  return 0;
}

HBRUSH GetSysColorBrush(int index) {
  for (std::size_t i = 0; i < kiv::gdi::kSysColours.size(); ++i)
    if (kiv::gdi::kSysColours[i].index == index) return kiv::gdi::Stock().sysBrushes[i];
  return 0;
}

int GetObject(HGDIOBJ h, int size, LOGFONT* out) {
  auto font = kiv::gdi::FontOf(h);
  // The overload is chosen by the type of out, and the handle must be of that same kind. On a
  // mismatch or a buffer that is too small nothing is written and 0 comes back.
  if (!font || out == nullptr || size < static_cast<int>(sizeof(LOGFONT))) return 0;
  *out = *font;
  return sizeof(LOGFONT);
}

int GetObject(HGDIOBJ h, int size, BITMAP* out) {
  auto image = kiv::gdi::BitmapPixels(h);
  if (!image || out == nullptr || size < static_cast<int>(sizeof(BITMAP))) return 0;
  *out = BITMAP{};
  out->bmWidth = image->width;
  out->bmHeight = image->height;
  out->bmBitsPixel = image->bitsPerPixel;
  out->bmPlanes = 1;
  // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes.
  out->bmWidthBytes = (image->width * image->bitsPerPixel + 31) / 32 * 4;
  return sizeof(BITMAP);
}

int GetObject(HGDIOBJ h, int size, LOGBRUSH* out) {
  auto brush = kiv::gdi::BrushOf(h);
  if (!brush || out == nullptr || size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
  *out = *brush;
  return sizeof(LOGBRUSH);
}

BOOL DeleteObject(HGDIOBJ h) {
  // Deleting a stock object succeeds without effect, so callers may delete whatever brush or font
  // they hold and the shared handles stay valid.
  if (kiv::gdi::Stock().Holds(h)) return TRUE;
  // Checks the kind first, so that a handle to some other sort of object is refused and not
  // erased.
  if (!kiv::handles::Get<kiv::gdi::FontObject>(h) && !kiv::handles::Get<kiv::gdi::BitmapObject>(h) &&
      !kiv::handles::Get<kiv::gdi::BrushObject>(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return kiv::handles::Erase(h) ? TRUE : FALSE;
}

}  // namespace win
