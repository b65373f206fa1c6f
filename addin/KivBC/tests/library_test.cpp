// The exports: results, the process's image settings, and what reaches the clipboard.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kivbc_fixture.h"
#include "platform/windows/clipboard.h"

namespace kiv::kivbc::testing {
namespace {

constexpr char kMarker[] = "left by an earlier program";

class LibraryTest : public KivBCTest {
 protected:
  void PutMarker() {
    ASSERT_TRUE(win::OpenClipboard(0));
    win::EmptyClipboard();
    ASSERT_TRUE(kiv::clipboard::Put(win::CF_TEXT, kMarker));
    win::CloseClipboard();
  }
  bool MarkerAlone() { return kiv::clipboard::Formats() == std::vector<win::UINT>{win::CF_TEXT}; }

  Metafile ClipboardPicture() { return Metafile(kiv::clipboard::Read(win::CF_ENHMETAFILE).value_or("")); }
};

TEST_F(LibraryTest, RefusalsReturnTheirCodesAndLeaveTheClipboardAlone) {
  const KivBCHandle closed = KivBC_Open(30, 200);
  ASSERT_EQ(KivBC_Close(closed), 0);
  const KivBCHandle h = KivBC_Open(30, 200);
  ASSERT_NE(h, 0u);
  ASSERT_NE(h, closed);  // a handle number is never issued twice
  PutMarker();

  const struct {
    const char* call;
    std::function<std::int32_t()> run;
    std::int32_t result;
  } cases[] = {
      {"Close(0)", [] { return KivBC_Close(0); }, KIVBC_NO_HANDLE},
      {"Close(closed)", [&] { return KivBC_Close(closed); }, KIVBC_NO_HANDLE},
      {"SetHeight(closed)", [&] { return KivBC_SetHeight(closed, 0, 1000, 0); }, KIVBC_NO_HANDLE},
      {"SetTitleFontW(closed)", [&] { return KivBC_SetTitleFontW(closed, u"IPAGothic", 200, 0); }, KIVBC_NO_HANDLE},
      {"SetCodeFont(closed)", [&] { return KivBC_SetCodeFont(closed, "IPAGothic", 200, 0); }, KIVBC_NO_HANDLE},
      {"OutputW(closed)", [&] { return KivBC_OutputW(closed, u"Code39", u"AB1", u"", u""); }, KIVBC_NO_HANDLE},
      {"Output(0)", [] { return KivBC_Output(0, "Code39", "AB1", "", ""); }, KIVBC_NO_HANDLE},
      {"OutputW(EAN-13)", [&] { return KivBC_OutputW(h, u"EAN-13", u"123", u"", u""); }, KIVBC_NO_SYMBOLOGY},
      {"OutputW(null name)", [&] { return KivBC_OutputW(h, nullptr, u"123", u"", u""); }, KIVBC_NO_SYMBOLOGY},
      {"Create(EAN-13)", [] { return KivBC_Create("EAN-13", "123", 1000, 30); }, KIVBC_NO_SYMBOLOGY},
      {"OutputW(Code39 lower case)", [&] { return KivBC_OutputW(h, u"Code39", u"ab1", u"", u""); }, KIVBC_BAD_DATA},
      {"OutputW(Code128, a character outside the code page)",
       [&] { return KivBC_OutputW(h, u"CODE128", u"Caf\u00e9-1", u"", u""); }, KIVBC_BAD_DATA},
      {"OutputW(null data)", [&] { return KivBC_OutputW(h, u"Code39", nullptr, u"", u""); }, KIVBC_BAD_DATA},
      {"Create(UTF-8 name)", [] { return KivBC_Create("理論値", "2,1", 1000, 30); }, KIVBC_NO_SYMBOLOGY},
      {"Create(Korean 58)", [] { return KivBC_Create("KOREAN35", std::string(58, '5').c_str(), 1000, 30); }, KIVBC_BAD_DATA},
      {"SetTitleFontW(null)", [&] { return KivBC_SetTitleFontW(h, nullptr, 200, 0); }, KIVBC_TITLE_FONT},
      {"SetCodeFontW(null)", [&] { return KivBC_SetCodeFontW(h, nullptr, 200, 0); }, KIVBC_CODE_FONT},
      {"BmpToClipboard(held clipboard)", [] { return KivBC_BmpToClipboard(nullptr); }, KIVBC_CLIPBOARD},
  };
  ASSERT_TRUE(win::OpenClipboard(0));  // held here: only the last case reaches it
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.result) << c.call;
  win::CloseClipboard();
  EXPECT_TRUE(MarkerAlone());
  EXPECT_EQ(KivBC_GetImageWidth(closed), 0u);
  EXPECT_EQ(KivBC_Close(h), 0);
}

// The Shift JIS name of the pass-through row is taken in ANSI text on a code page 932 machine.
TEST_F(LibraryTest, WidthListRowByItsShiftJisName) {
  const KivBCHandle h = KivBC_Open(10, 0);
  ASSERT_EQ(KivBC_SetHeight(h, 0, 500, 0), 0);
  EXPECT_EQ(KivBC_Create("\x97\x9D\x98\x5F\x92\x6C", "2,100", 1000, 30), KIVBC_BAD_DATA);
  ASSERT_EQ(KivBC_Output(h, "\x97\x9D\x98\x5F\x92\x6C", "2,1,1,2", "", ""), 0);
  EXPECT_EQ(KivBC_GetImageWidth(h), 60u);
  // The list draws two bars and no text: its printed text is empty.
  const Metafile picture = ClipboardPicture();
  EXPECT_EQ(picture.Rectangles().size(), 2u);
  EXPECT_TRUE(picture.Texts().empty());
  KivBC_Close(h);
}

TEST_F(LibraryTest, WithoutADefaultPrinterNothingIsDrawnOrStored) {
  const KivBCHandle h = KivBC_Open(30, 200);
  ASSERT_EQ(KivBC_SetHeight(h, 100, 1000, 300), 0);
  UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
  PutMarker();
  EXPECT_EQ(KivBC_SetHeight(h, 0, 5, 0), KIVBC_NO_PRINTER);
  EXPECT_EQ(KivBC_OutputW(h, u"Code39", u"AB1", u"", u""), KIVBC_NO_PRINTER);
  EXPECT_EQ(KivBC_Create("Code39", "AB1", 1000, 30), KIVBC_NO_PRINTER_IMAGE);
  EXPECT_TRUE(MarkerAlone());
  // The heights refused above were not stored.
  UseWithIni(kMachineWithPrinter);
  ASSERT_EQ(KivBC_OutputW(h, u"Code39", u"AB1", u"", u""), 0);
  EXPECT_EQ(ClipboardPicture().Frame()[3], 1400);
  KivBC_Close(h);
}

TEST_F(LibraryTest, ImageWidthReportsTheLastLabelledPicture) {
  const KivBCHandle h = KivBC_Open(30, 200);
  ASSERT_EQ(KivBC_SetHeight(h, 0, 1500, 400), 0);
  ASSERT_EQ(KivBC_OutputW(h, u"EAN13", u"400638133393", u"", u""), 0);  // 95 modules
  EXPECT_EQ(KivBC_GetImageWidth(h), 3250u);
  ASSERT_EQ(KivBC_Create("Code39", "AB1", 1000, 10), 0);
  EXPECT_EQ(KivBC_GetImageWidth(h), 3250u);
  // A second handle shares the settings: Open set them anew.
  const KivBCHandle second = KivBC_Open(20, 0);
  ASSERT_EQ(KivBC_OutputW(h, u"EAN13", u"400638133393", u"", u""), 0);
  EXPECT_EQ(KivBC_GetImageWidth(second), 1900u);
  KivBC_Close(second);
  KivBC_Close(h);
}

// A held clipboard is reported by both pictures: the bars-only one too, which would otherwise
// leave the caller pasting whatever was there before.
TEST_F(LibraryTest, AClipboardThatDoesNotOpenIsReported) {
  const KivBCHandle h = KivBC_Open(30, 200);
  ASSERT_EQ(KivBC_SetHeight(h, 0, 1000, 0), 0);
  ASSERT_TRUE(win::OpenClipboard(0));
  EXPECT_EQ(KivBC_OutputW(h, u"Code39", u"AB1", u"", u""), KIVBC_CLIPBOARD);
  EXPECT_EQ(KivBC_Create("Code39", "AB1", 1000, 30), KIVBC_CLIPBOARD);
  win::CloseClipboard();
  EXPECT_FALSE(kiv::clipboard::Read(win::CF_ENHMETAFILE));
  KivBC_Close(h);
}

TEST_F(LibraryTest, LabelledPictureIsAMetafileInHundredthsOfAMillimetre) {
  const KivBCHandle h = KivBC_Open(30, 200);
  ASSERT_EQ(KivBC_SetHeight(h, 500, 1000, 400), 0);
  ASSERT_EQ(KivBC_SetTitleFontW(h, u"ＭＳ ゴシック with a face name far too long", 300, 1), 0);
  ASSERT_EQ(KivBC_SetCodeFont(h, "IPAGothic", 250, 0), 0);
  PutMarker();
  ASSERT_EQ(KivBC_OutputW(h, u"Code39", u"AB1", u"Shelf 7", u""), 0);
  EXPECT_EQ(kiv::clipboard::Formats(), std::vector<win::UINT>{win::CF_ENHMETAFILE});

  const Metafile picture = ClipboardPicture();
  ASSERT_TRUE(picture.IsEnhancedMetafile());
  // *AB1* in Code 39: five characters of 15 modules and four 1-module gaps.
  const std::uint32_t imageWidth = KivBC_GetImageWidth(h);
  ASSERT_EQ(imageWidth, 2u * 200 + 79 * 30);
  EXPECT_EQ(picture.Frame(), (std::vector<std::int32_t>{0, 0, static_cast<std::int32_t>(imageWidth), 1900}));
  EXPECT_EQ(picture.Description(), std::u16string(u"CBarcode\0CBarcode Image\0\0", 25));
  EXPECT_EQ(picture.MapMode(), 3u);  // MM_HIMETRIC: y grows upwards
  // Bars run from the title band's bottom down to the code-text band's top.
  const auto bars = picture.Rectangles();
  ASSERT_EQ(bars.size(), 25u);
  EXPECT_EQ(bars.front(), (std::vector<std::int32_t>{200, -500, 230, -1500}));
  EXPECT_EQ(bars.back()[2], static_cast<std::int32_t>(imageWidth) - 200);

  // The title above the bars, the spaced-out text under them, both centred over the bars.
  const auto texts = picture.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, u"Shelf 7");
  EXPECT_EQ(texts[1].text, u"* A B 1 *");
  EXPECT_EQ(texts[0].x, static_cast<std::int32_t>(imageWidth) / 2);
  EXPECT_GT(texts[0].y, -500);
  EXPECT_LT(texts[1].y, -1500);
  const auto fonts = picture.Fonts();
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0].face, u"ＭＳ ゴシック with a face name far to");  // cut to 31 units
  EXPECT_EQ(fonts[0].height, 300);
  EXPECT_EQ(fonts[0].weight, 700);
  EXPECT_EQ(fonts[0].charSet, 128);
  EXPECT_EQ(fonts[1].face, u"IPAGothic");
  EXPECT_EQ(fonts[1].weight, 400);

  // A code text given is drawn as given; closing releases the fonts.
  ASSERT_EQ(KivBC_Close(h), 0);
  const KivBCHandle next = KivBC_Open(30, 200);
  ASSERT_EQ(KivBC_OutputW(next, u"Code39", u"AB1", u"", u"AB-1"), 0);
  const Metafile plain = ClipboardPicture();
  ASSERT_EQ(plain.Texts().size(), 1u);
  EXPECT_EQ(plain.Texts()[0].text, u"AB-1");
  EXPECT_TRUE(plain.Fonts().empty());
  KivBC_Close(next);
}

TEST_F(LibraryTest, BarsOnlyPictureHasOneMillimetreMargins) {
  ASSERT_EQ(KivBC_Create("Code128 CD", "A12345", 800, 20), 0);
  const Metafile picture = ClipboardPicture();
  // start, A, 1, code C, 23, 45, check: 7 × 11 modules, and the 13-module stop.
  EXPECT_EQ(picture.Frame(), (std::vector<std::int32_t>{0, 0, 2 * 100 + 90 * 20, 800}));
  const auto bars = picture.Rectangles();
  ASSERT_EQ(bars.size(), 3u * 7 + 4);
  EXPECT_EQ(bars.front(), (std::vector<std::int32_t>{100, 0, 140, -800}));
  EXPECT_TRUE(picture.Texts().empty());
}

TEST_F(LibraryTest, BitmapFilesGoToTheClipboardAsDeviceIndependentBitmaps) {
  // A 2 × 1 24-bit file: blue, then red.
  std::string file = "BM";
  const auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) file += static_cast<char>(i < 4 ? v >> (8 * i) : 0);  // wider fields: zeros
  };
  put(14 + 40 + 8, 4), put(0, 4), put(14 + 40, 4);
  put(40, 4), put(2, 4), put(1, 4), put(1, 2), put(24, 2), put(0, 4), put(8, 4), put(0, 16);
  file += std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00", 8);
  MakeFile("C/pictures/two.bmp", file);

  EXPECT_EQ(KivBC_BmpToClipboardW(u"C:\\pictures\\two.bmp"), 0);
  const auto dib = kiv::clipboard::Read(win::CF_DIB);
  ASSERT_TRUE(dib);
  ASSERT_EQ(dib->size(), 40u + 8);
  EXPECT_EQ(dib->substr(4, 8), std::string("\x02\0\0\0\x01\0\0\0", 8));
  EXPECT_EQ(dib->substr(14, 2), std::string("\x20\0", 2));
  EXPECT_EQ(dib->substr(40), std::string("\xFF\x00\x00\x00\x00\x00\xFF\x00", 8));

  // A file that does not load leaves the clipboard empty.
  EXPECT_EQ(KivBC_BmpToClipboard("C:\\pictures\\none.bmp"), KIVBC_BITMAP_FILE);
  EXPECT_TRUE(kiv::clipboard::Formats().empty());
}

TEST_F(LibraryTest, ColumnWidthOfMillimetresAtAFontSize) {
  EXPECT_DOUBLE_EQ(KivBC_MM2ColumnWidth(25.4, 12), 11.959375);
}

}  // namespace
}  // namespace kiv::kivbc::testing
