#include "bezel/save_desktop.h"

#include <cstdio>
#include <memory>

#include "platform/machine/machine.h"
#include "platform/paint/paint.h"
#include "platform/windows/windows.h"

namespace bezel {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::vector<std::uint8_t> ScreenFileBytes(const kiv::canvas::Canvas& canvas) {
  const auto width = static_cast<std::uint32_t>(canvas.Width());
  const auto height = static_cast<std::uint32_t>(canvas.Height());
  const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
  const std::uint32_t pixelBytes = rowBytes * height;
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
  std::vector<std::uint8_t> out;
  out.reserve(offset + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + pixelBytes);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, offset);
  Put32(out, kInfoHeaderSize);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);   // planes
  Put16(out, 24);  // bits per pixel
  for (int i = 0; i < 6; ++i) Put32(out, 0);  // no compression, sizes, resolutions, colours
  for (std::uint32_t row = height; row-- > 0;) {
    const std::size_t rowStart = out.size();
    for (std::uint32_t x = 0; x < width; ++x) {
      const win::COLORREF pixel = canvas.GetPixel(static_cast<int>(x), static_cast<int>(row));
      out.push_back(win::GetBValue(pixel));
      out.push_back(win::GetGValue(pixel));
      out.push_back(win::GetRValue(pixel));
    }
    out.resize(rowStart + rowBytes, 0);
  }
  return out;
}

}  // namespace bezel

int Bezel_SaveDesktop(const std::u16string& file) {
  const auto host = kiv::machine::ToHostPath(file);
  if (!host) return 0;
  const std::unique_ptr<std::FILE, bezel::FileCloser> out(std::fopen(host->c_str(), "wb"));
  if (!out) return 0;
  // The screen keeps no pixels: it is what the windows paint (always pixels here, whatever the
  // screen's kind for tests is).
  kiv::canvas::Canvas screen(win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN));
  kiv::paint::PaintScreen(screen);
  const std::vector<std::uint8_t> bytes = bezel::ScreenFileBytes(screen);
  return std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size() ? 1 : 0;
}
