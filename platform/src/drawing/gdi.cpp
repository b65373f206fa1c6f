#include "platform/drawing/gdi.h"

#include <algorithm>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"

namespace kiv::gdi {
namespace {

struct FontObject : handles::Object {
  explicit FontObject(const win::LOGFONT& lf) : font(std::make_shared<win::LOGFONT>(lf)) {}
  std::shared_ptr<const win::LOGFONT> font;
};

struct BitmapObject : handles::Object {
  explicit BitmapObject(bmp::Image i) : image(std::make_shared<bmp::Image>(std::move(i))) {}
  std::shared_ptr<const bmp::Image> image;
};

win::HFONT StockFont() {
  static const win::HFONT font = [] {
    win::LOGFONT lf;
    lf.lfHeight = kDefaultFontHeight;
    std::copy(std::begin(kPinnedFace), std::end(kPinnedFace), lf.lfFaceName);
    return win::CreateFontIndirect(&lf);
  }();
  return font;
}

}  // namespace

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
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  return kiv::handles::Insert(std::make_shared<kiv::gdi::FontObject>(copy));
}

HGDIOBJ GetStockObject(int object) { return object == DEFAULT_GUI_FONT ? kiv::gdi::StockFont() : 0; }

int GetObject(HGDIOBJ h, int size, LOGFONT* out) {
  auto font = kiv::gdi::FontOf(h);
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
  out->bmWidthBytes = (image->width * image->bitsPerPixel + 31) / 32 * 4;
  return sizeof(BITMAP);
}

BOOL DeleteObject(HGDIOBJ h) {
  if (h == kiv::gdi::StockFont()) return TRUE;
  if (!kiv::handles::Get<kiv::gdi::FontObject>(h) && !kiv::handles::Get<kiv::gdi::BitmapObject>(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return kiv::handles::Erase(h) ? TRUE : FALSE;
}

}  // namespace win
