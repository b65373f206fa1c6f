// A bitmap put on the clipboard as a toolbar button: its face as a packed device-independent
// bitmap and a one-bit mask in which the magenta key colour is white, under the two format
// names the spreadsheet application reads button images by.
#include <string>

#include "addin/dib.h"
#include "common/drawing.h"
#include "kivsub/kivsub.h"
#include "platform/drawing/gdi.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/machine/hostpath.h"
#include "platform/windows/clipboard.h"
#include "state.h"
#include "trace.h"

using namespace kiv::kivsub;

namespace {

constexpr std::int32_t kFailed = kToolbarIconFailed;
constexpr std::uint32_t kKeyColour = 0xFF00FF;  // magenta, as 0x00RRGGBB
constexpr std::int32_t kMaxSide = 30000;
constexpr std::size_t kFileHeaderBytes = 14;

// The mask block: a 40-byte header, black and white, the rows bottom-up, and 2 spare bytes.
std::string MaskOf(const kiv::bmp::Image& image) {
  const std::uint32_t rowBytes = ((static_cast<std::uint32_t>(image.width) + 31) / 32) * 4;
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(image.height);
  std::string block = kiv::addin::DibHeader(image.width, image.height, 1, imageBytes);
  kiv::addin::PutLittleEndian(block, 0x000000, 4);
  kiv::addin::PutLittleEndian(block, 0xFFFFFF, 4);
  std::string rows(imageBytes, '\0');
  for (std::int32_t y = 0; y < image.height; ++y) {
    char* row = rows.data() + static_cast<std::size_t>(image.height - 1 - y) * rowBytes;
    for (std::int32_t x = 0; x < image.width; ++x)
      if ((image.Pixel(x, y) & 0xFFFFFF) == kKeyColour) row[x / 8] |= static_cast<char>(0x80 >> (x % 8));
  }
  block += rows;
  block.append(2, '\0');
  return block;
}

bool PutBlock(const std::u16string& formatName, const std::string& bytes) {
  const win::UINT format = win::RegisterClipboardFormat(formatName.c_str());
  if (format == 0) return false;
  return kiv::clipboard::Put(format, bytes);
}

// The three steps trace under their own names, so a failing copy shows which step failed.
std::string CreateButtonMask(const kiv::bmp::Image* image) {
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub__CreateButtonMask", u"0x%08x", kKeyColour);
  const bool sized = image != nullptr && image->width >= 1 && image->width <= kMaxSide && image->height >= 1 &&
                     image->height <= kMaxSide;
  std::string mask = sized ? MaskOf(*image) : std::string();
  KIVSUB_TRACE_END(kSourceKivSub, u"%d", sized ? 1 : 0);
  return mask;
}

bool CopyBitmapFileToClipboard(const std::u16string& file, const std::string& bytes) {
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub__CopyBitmapFileToClipboard", u"%s", file.c_str());
  const bool put = PutBlock(State().faceFormatName, bytes.substr(kFileHeaderBytes));
  KIVSUB_TRACE_END(kSourceKivSub, u"%d", put ? 1 : 0);
  return put;
}

bool CopyButtonMaskToClipboard(const std::string& mask) {
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub__CopyButtonMaskToClipboard", u"");
  const bool put = PutBlock(State().maskFormatName, mask);
  KIVSUB_TRACE_END(kSourceKivSub, u"%d", put ? 1 : 0);
  return put;
}

std::int32_t CopyToolbarIcon(const char16_t* path) {
  std::u16string file(Arg(path));
  if (!file.empty() && file.front() == u'.') {
    if (!State().Ready()) return kNoLibPath;
    file = kiv::path::Combine(State().system, file);
    if (file.empty() || file.size() >= win::MAX_PATH) return kFailed;
  }
  auto host = kiv::machine::ToHostPath(file);
  std::string bytes;
  if (!host || !kiv::files::ReadAll(*host, bytes) || bytes.size() <= kFileHeaderBytes) return kFailed;
  win::HBITMAP bitmap = kiv::cmn::Kiv_LoadBitmap(file.c_str());
  if (bitmap == 0) return kFailed;
  const auto image = kiv::gdi::BitmapPixels(bitmap);
  const std::string mask = CreateButtonMask(image ? &*image : nullptr);
  win::DeleteObject(bitmap);
  if (mask.empty()) return kFailed;
  if (!win::OpenClipboard(0)) return kFailed;
  win::EmptyClipboard();
  const bool put = CopyBitmapFileToClipboard(file, bytes) && CopyButtonMaskToClipboard(mask);
  win::CloseClipboard();
  return put ? 0 : kFailed;
}

}  // namespace

extern "C" int32_t KivSub_CopyToolbarIcon(const char16_t* path) {
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub_CopyToolbarIcon", u"%s", Arg(path).data());
  const std::int32_t result = CopyToolbarIcon(path);
  KIVSUB_TRACE_END(kSourceKivSub, u"%d", result);
  return result;
}
