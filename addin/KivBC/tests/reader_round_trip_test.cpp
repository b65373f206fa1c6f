// Every symbology zbar reads comes back from both drawings of a picture: the PNG drawn on the
// platform canvas, and the clipboard's metafile drawn by emf2svg-conv and rsvg-convert.
#include <gtest/gtest.h>

#include <string>

#include "kivbc_fixture.h"
#include "picture.h"
#include "png_picture.h"
#include "symbology.h"

namespace kiv::kivbc::testing {
namespace {

struct ReadCase {
  const char16_t* symbology;
  const char* data;
  const char* read;  // zbarimg's "TYPE:data"
};

constexpr ReadCase kReadable[] = {
    {u"Code128 CD", "Kiv-128 a1b2", "CODE-128:Kiv-128 a1b2"},
    {u"Code128-2 CD", "A12345", "CODE-128:A12345"},
    {u"Code39", "KIV-39 $/+%", "CODE-39:KIV-39 $/+%"},
    {u"EAN8", "1234567", "EAN-8:12345670"},
    {u"JAN13", "400638133393", "EAN-13:4006381333931"},
    {u"UPC-A", "01234567890", "UPC-A:012345678905"},
    {u"UPC-E", "123456", "UPC-E:01234565"},
    {u"ITF", "12345", "I2/5:012345"},
    {u"NW-7", "A40156B", "Codabar:A40156B"},
    {u"Code93 CD", "CODE 93", "CODE-93:CODE 93"},
};

constexpr std::uint32_t kModule = 30;   // 0.3 mm
constexpr std::uint32_t kMargin = 500;  // 5 mm quiet zones
constexpr double kPixelsPerMillimetre = 20;  // 6 pixels a module

class ReaderRoundTrip : public KivBCTest {};

TEST_F(ReaderRoundTrip, ThroughTheCanvasPng) {
  const LabelLayout layout{kModule, kMargin, 400, 1500, 400};
  for (const ReadCase& c : kReadable) {
    SCOPED_TRACE(c.read);
    const auto encoding = EncodeSymbology(FindSymbology(c.symbology), c.data);
    ASSERT_TRUE(encoding);
    const auto picture = LabelPicture(encoding->widths, layout, u"Title", Font{u"IPAGothic", 300, false},
                                      std::u16string(encoding->text.begin(), encoding->text.end()), std::nullopt);
    ASSERT_TRUE(picture);
    const auto png = root_ / "picture.png";
    ASSERT_TRUE(WritePng(*picture, kPixelsPerMillimetre, png));
    EXPECT_EQ(ReadSymbols(png), std::string(c.read) + "\n");
  }
}

TEST_F(ReaderRoundTrip, ThroughTheClipboardMetafile) {
  const KivBCHandle h = KivBC_Open(kModule, kMargin);
  ASSERT_EQ(KivBC_SetHeight(h, 400, 1500, 400), 0);
  ASSERT_EQ(KivBC_SetCodeFontW(h, u"IPAGothic", 300, 0), 0);
  for (const ReadCase& c : kReadable) {
    SCOPED_TRACE(c.read);
    const std::u16string data(c.data, c.data + std::char_traits<char>::length(c.data));
    ASSERT_EQ(KivBC_OutputW(h, c.symbology, data.c_str(), u"Title", u""), 0);
    const auto metafile = ClipboardMetafile("picture.emf");
    ASSERT_FALSE(metafile.empty());
    const int widthPixels = static_cast<int>(KivBC_GetImageWidth(h) * kPixelsPerMillimetre / 100);
    EXPECT_EQ(ReadSymbols(RenderMetafile(metafile, widthPixels)), std::string(c.read) + "\n");
  }
  KivBC_Close(h);
}

}  // namespace
}  // namespace kiv::kivbc::testing
