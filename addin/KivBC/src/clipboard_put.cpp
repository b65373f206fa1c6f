#include "clipboard_put.h"

#include <string>

#include "addin/dib.h"
#include "platform/drawing/bitmap_file.h"
#include "platform/drawing/gdi.h"
#include "platform/windows/clipboard.h"

namespace kiv::kivbc {
namespace {

// Open with no owner window from construction to destruction.
class OpenClipboard {
 public:
  OpenClipboard() : open_(win::OpenClipboard(0) != win::FALSE) {}
  ~OpenClipboard() {
    if (open_) win::CloseClipboard();
  }
  OpenClipboard(const OpenClipboard&) = delete;
  OpenClipboard& operator=(const OpenClipboard&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

// The pixels as a 32-bit bitmap with its rows bottom-up, the form the desktop hands out.
std::string PackedDib(const kiv::bmp::Image& image) {
  const auto rowBytes = static_cast<std::uint32_t>(image.width) * 4;
  std::string dib = kiv::addin::DibHeader(image.width, image.height, 32, rowBytes * static_cast<std::uint32_t>(image.height));
  for (std::int32_t y = image.height - 1; y >= 0; --y)
    for (std::int32_t x = 0; x < image.width; ++x) kiv::addin::PutLittleEndian(dib, image.Pixel(x, y), 4);
  return dib;
}

}  // namespace

PutResult PutEnhancedMetafile(const std::string& metafile) {
  OpenClipboard clipboard;
  if (!clipboard) return PutResult::NoClipboard;
  win::EmptyClipboard();
  return kiv::clipboard::Put(win::CF_ENHMETAFILE, metafile) ? PutResult::Done : PutResult::NoClipboard;
}

PutResult PutBitmapFile(std::u16string_view path) {
  OpenClipboard clipboard;
  if (!clipboard) return PutResult::NoClipboard;
  win::EmptyClipboard();
  const std::u16string file(path);
  const win::HBITMAP bitmap = win::LoadImage(0, file.c_str(), win::IMAGE_BITMAP, 0, 0, win::LR_LOADFROMFILE);
  if (bitmap == 0) return PutResult::NoBitmap;
  const auto pixels = kiv::gdi::BitmapPixels(bitmap);
  win::DeleteObject(bitmap);
  if (!pixels) return PutResult::NoBitmap;
  return kiv::clipboard::Put(win::CF_BITMAP, PackedDib(*pixels)) ? PutResult::Done : PutResult::NoClipboard;
}

}  // namespace kiv::kivbc
