// The screen copy's script and the checks on the picture a terminal sends back.
#include "kivlink/screen_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/drawing/bmp.h"

namespace kiv::link {
namespace {

std::vector<std::uint8_t> Picture(std::int32_t width, std::int32_t height, std::uint32_t pixel) {
  kiv::bmp::Image image;
  image.width = width;
  image.height = height;
  image.bitsPerPixel = 32;
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), pixel);
  return kiv::bmp::Encode(image);
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST(ScreenCopy, TheScriptHasTheTerminalWriteReceiveAndDeleteItsScreen) {
  EXPECT_EQ(ScreenCopyScript("C:\\Kiv\\VUVUDUZ\\~HCOPY"),
            "/Q HCOPY \"\\~HCOPY.bmp\"\r\n/RO \"\\~HCOPY.bmp\" \"C:\\Kiv\\VUVUDUZ\\~HCOPY\"\r\n/DO \"\\~HCOPY.bmp\"\r\n"
            "/B\r\n");
}

TEST(ScreenCopy, TheClipboardGetsTheTerminalsPictureWrittenAnew) {
  // Whatever the terminal put in the fourth byte, the clipboard's is zero.
  const auto dib = ClipboardDib(Picture(3, 2, 0xAB123456));
  ASSERT_TRUE(dib.has_value());
  ASSERT_EQ(dib->size(), 40u + 3 * 2 * 4);
  EXPECT_EQ(Le32(*dib, 0), 40u);                          // header size
  EXPECT_EQ(Le32(*dib, 4), 3u);                           // width
  EXPECT_EQ(static_cast<std::int32_t>(Le32(*dib, 8)), -2);  // rows top-down
  EXPECT_EQ(Le32(*dib, 12), 0x00200001u);                 // one plane, 32 bits
  EXPECT_EQ(Le32(*dib, 16), 0u);                          // BI_RGB
  for (std::size_t at = 40; at < dib->size(); at += 4) EXPECT_EQ(Le32(*dib, at), 0x00123456u);
}

TEST(ScreenCopy, WhatIsNoSanePictureNeverReachesTheClipboard) {
  std::vector<std::uint8_t> truncated = Picture(4, 4, 0);
  truncated.resize(truncated.size() - 5);
  std::vector<std::uint8_t> huge = Picture(1, 1, 0);
  // 65536 x 65536 pixels announced in a file of one.
  const std::uint32_t side = 65536;
  std::memcpy(huge.data() + 18, &side, 4);
  std::memcpy(huge.data() + 22, &side, 4);
  const std::vector<std::uint8_t> cases[] = {{}, {'B', 'M'}, truncated, huge,
                                             std::vector<std::uint8_t>(100, 0x41)};
  for (const auto& bytes : cases) EXPECT_FALSE(ClipboardDib(bytes).has_value()) << bytes.size();
}

}  // namespace
}  // namespace kiv::link
