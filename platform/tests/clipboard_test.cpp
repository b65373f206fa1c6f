/*
 * Takes the clipboard through open, empty, set, read and close, and checks that data calls outside
 * an open clipboard fail. Data travels in global memory blocks, which pass to the clipboard only
 * when SetClipboardData succeeds. The kiv::clipboard helpers see the same contents: Put works
 * inside the open clipboard, Formats and Read after it is closed.
 */
#include "platform/windows/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "temp_machine.h"

namespace {

class ClipboardTest : public kiv::testing::TempMachine {
 protected:
  static win::HGLOBAL Block(const std::string& bytes) {
    win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_SHARE, bytes.size());
    std::memcpy(win::GlobalLock(h), bytes.data(), bytes.size());
    win::GlobalUnlock(h);
    return h;
  }
};

TEST_F(ClipboardTest, FormatsReplaceAndEmptyOnlyWhileOpen) {
  const win::UINT mask = win::RegisterClipboardFormat(u"Toolbar Button Mask");
  // Registered formats start at 0xC000, apart from the predefined ones, and their names ignore
  // case.
  ASSERT_GE(mask, 0xC000u);
  EXPECT_EQ(win::RegisterClipboardFormat(u"toolbar button mask"), mask);

  win::HGLOBAL refused = Block("x");
  EXPECT_EQ(win::SetClipboardData(mask, refused), 0u);  // not open
  EXPECT_EQ(win::GlobalFree(refused), 0u);              // still the caller's
  EXPECT_FALSE(kiv::clipboard::Put(mask, "x"));

  ASSERT_TRUE(win::OpenClipboard(0));
  EXPECT_FALSE(win::OpenClipboard(0));
  ASSERT_TRUE(win::EmptyClipboard());
  ASSERT_NE(win::SetClipboardData(mask, Block("mask bytes")), 0u);
  // Stored as CF_BITMAP but listed and read below as CF_DIB.
  ASSERT_TRUE(kiv::clipboard::Put(win::CF_BITMAP, "dib"));
  win::HGLOBAL read = win::GetClipboardData(mask);
  ASSERT_NE(read, 0u);
  EXPECT_EQ(std::string(static_cast<const char*>(win::GlobalLock(read)), win::GlobalSize(read)), "mask bytes");
  ASSERT_TRUE(win::CloseClipboard());

  EXPECT_EQ(kiv::clipboard::Formats(), (std::vector<win::UINT>{win::CF_DIB, mask}));
  EXPECT_EQ(kiv::clipboard::Read(win::CF_DIB), "dib");
  EXPECT_EQ(win::GetClipboardData(mask), 0u);  // closed

  ASSERT_TRUE(win::OpenClipboard(0));
  ASSERT_TRUE(win::EmptyClipboard());
  ASSERT_TRUE(win::CloseClipboard());
  EXPECT_TRUE(kiv::clipboard::Formats().empty());
  EXPECT_FALSE(win::IsClipboardFormatAvailable(mask));
}

}  // namespace
