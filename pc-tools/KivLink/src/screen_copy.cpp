#include "kivlink/screen_copy.h"

#include "platform/drawing/bmp.h"
#include "platform/windows/clipboard.h"

namespace kiv::link {
namespace {

// A bitmap file begins with its 14-byte file header; the clipboard's form starts after it.
constexpr std::size_t kFileHeaderBytes = 14;

}  // namespace

std::string ScreenCopyScript(std::string_view receiveFolder) {
  const std::string file = std::string("\"") + kScreenFileOnTerminal + "\"";
  return "/Q HCOPY " + file + "\r\n/RO " + file + " \"" + std::string(receiveFolder) + "\"\r\n/DO " + file +
         "\r\n/B\r\n";
}

std::optional<std::string> ClipboardDib(std::span<const std::uint8_t> bitmapFile) {
  std::optional<kiv::bmp::Image> image = kiv::bmp::Decode(bitmapFile);
  if (!image) return std::nullopt;
  // The fourth byte of a plain 32-bit row is reserved: zero, whatever the terminal wrote there.
  for (std::uint32_t& pixel : image->pixels) pixel &= 0x00FFFFFFu;
  const std::vector<std::uint8_t> file = kiv::bmp::Encode(*image);
  if (file.size() <= kFileHeaderBytes) return std::nullopt;
  return std::string(file.begin() + kFileHeaderBytes, file.end());
}

bool PutOnClipboard(win::HWND owner, const std::string& dib) {
  if (!win::OpenClipboard(owner)) return false;
  win::EmptyClipboard();
  const bool put = kiv::clipboard::Put(win::CF_DIB, dib);
  win::CloseClipboard();
  return put;
}

}  // namespace kiv::link
