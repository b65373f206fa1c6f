#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "common/drawing.h"
#include "test_support.h"

namespace {

using kiv::cmn::testing::ReadBytes;
using kiv::cmn::testing::WriteBytes;

// One pixel, 24 bits, blue-green-red 30 20 10.
const std::string kOnePixel = std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0", 14) +
                              std::string("\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 16) + std::string(24, '\0') +
                              std::string("\x1e\x14\x0a\0", 4);

class LoadBitmapTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    log_ = root_ / "boxes.log";
    ::setenv("KIV_MSGBOX_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KIV_MSGBOX_LOG");
    TempMachine::TearDown();
  }

  std::filesystem::path log_;
};

TEST_F(LoadBitmapTest, LoadsAnExistingFileWithoutABox) {
  WriteBytes(root_ / "C" / "BMP" / "Dot.bmp", kOnePixel);
  const win::HBITMAP bitmap = kiv::cmn::Kiv_LoadBitmap(u"C:\\BMP\\Dot.bmp");
  ASSERT_NE(bitmap, 0u);
  EXPECT_EQ(kiv::gdi::BitmapPixels(bitmap)->Pixel(0, 0), 0x0A141Eu);
  win::DeleteObject(bitmap);
  EXPECT_EQ(ReadBytes(log_), "");
}

TEST_F(LoadBitmapTest, AMissingFileIsReportedInABoxThenNull) {
  // The path is the box's text as it stands, also where it looks like a format.
  EXPECT_EQ(kiv::cmn::Kiv_LoadBitmap(u"C:\\BMP\\100%s.bmp"), 0u);
  EXPECT_EQ(ReadBytes(log_),
            "MessageBox caption=\"Bitmap File Not Exist\" text=\"C:\\\\BMP\\\\100%s.bmp\" buttons=OK default=OK "
            "answer=OK\n");
}

TEST_F(LoadBitmapTest, AFileThatIsNoBitmapGivesNullWithoutABox) {
  WriteBytes(root_ / "C" / "BMP" / "Text.bmp", "plain text");
  EXPECT_EQ(kiv::cmn::Kiv_LoadBitmap(u"C:\\BMP\\Text.bmp"), 0u);
  EXPECT_EQ(ReadBytes(log_), "");
}

}  // namespace
