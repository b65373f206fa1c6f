#include "platform/drawing/bitmap_file.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/lasterror.h"
#include "temp_machine.h"

extern char** environ;

namespace {

bool RunConvert(std::vector<std::string> args) {
  args.insert(args.begin(), "convert");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "convert", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class BitmapFileTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\n");
    MakeDir("C/BMP");
  }
};

TEST_F(BitmapFileTest, LoadsAFileAsABitmapObject) {
  ASSERT_TRUE(RunConvert({"-size", "5x3", "xc:#102030", "-fill", "#FF0000", "-draw", "point 4,0", "-type", "TrueColor",
                          "BMP3:" + (root_ / "C" / "BMP" / "Logo.bmp").string()}));
  // Windows path text, matched case-insensitively on the host.
  const win::HANDLE h =
      win::LoadImage(0, u"C:\\bmp\\LOGO.BMP", win::IMAGE_BITMAP, 0, 0, win::LR_LOADFROMFILE | win::LR_CREATEDIBSECTION);
  ASSERT_NE(h, 0u);
  win::BITMAP bm;
  ASSERT_EQ(win::GetObject(h, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  auto pixels = kiv::gdi::BitmapPixels(h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->Pixel(0, 0), 0x102030u);
  EXPECT_EQ(pixels->Pixel(4, 0), 0xFF0000u);
  EXPECT_TRUE(win::DeleteObject(h));
  EXPECT_EQ(kiv::gdi::BitmapPixels(h), nullptr);
}

TEST_F(BitmapFileTest, FailuresSayWhy) {
  MakeFile("C/BMP/text.bmp", "not a bitmap");
  struct Case {
    const char16_t* path;
    win::UINT type;
    int cx;
    win::DWORD error;
  };
  const Case cases[] = {
      {u"C:\\BMP\\missing.bmp", win::IMAGE_BITMAP, 0, win::ERROR_FILE_NOT_FOUND},
      {u"C:\\BMP\\text.bmp", win::IMAGE_BITMAP, 0, win::ERROR_INVALID_DATA},
      {u"C:\\BMP\\text.bmp", 1, 0, win::ERROR_NOT_SUPPORTED},
      {u"C:\\BMP\\text.bmp", win::IMAGE_BITMAP, 32, win::ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    win::SetLastError(0);
    EXPECT_EQ(win::LoadImage(0, c.path, c.type, c.cx, 0, win::LR_LOADFROMFILE), 0u);
    EXPECT_EQ(win::GetLastError(), c.error);
  }
  EXPECT_EQ(win::SHLoadDIBitmap(u"C:\\BMP\\missing.bmp"), 0u);
}

}  // namespace
