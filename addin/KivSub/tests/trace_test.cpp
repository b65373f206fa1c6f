// What the library writes into the call tree: the steps a user needs to find a failure, and
// never a clear text it protects.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "calltrace/stacklog.h"
#include "kivsub_fixture.h"
#include "platform/text/utf16le.h"

namespace kiv::kivsub::testing {
namespace {

class TraceTest : public KivSubTest {
 protected:
  void SetUp() override {
    KivSubTest::SetUp();
    MakeDir("C/Temp");
    log_setfilename(u"C:\\Temp\\kivsub.log");
    log_reset();
    g_bStacklog = 1;
  }
  void TearDown() override {
    g_bStacklog = 0;
    KivSubTest::TearDown();
  }
  std::string Lines() const {
    const std::string bytes = ReadBytesOf(root_ / "C/Temp/kivsub.log");
    return bytes.size() < 2 ? std::string() : kiv::text::Utf16ToUtf8(kiv::utf16le::FromBytes(bytes.substr(2)));
  }
};

TEST_F(TraceTest, EncryptTracesVoidInPlaceOfTheClearText) {
  const auto file = MakeFile("protect.ini", "[protect]\npassphrase=Trace test phrase\n");
  ::chmod(file.c_str(), 0600);
  const std::u16string protectedText = Take(KivSub_Encrypt(u"Clear-Secret-4711"));
  ASSERT_FALSE(protectedText.empty());
  const std::string lines = Lines();
  EXPECT_NE(lines.find("KivSub_Encrypt( void)"), std::string::npos) << lines;
  EXPECT_NE(lines.find(kiv::text::Utf16ToUtf8(protectedText)), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Clear-Secret-4711"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Trace test phrase"), std::string::npos) << lines;
}

TEST_F(TraceTest, ToolbarIconStepsAreNestedInTheCopy) {
  ASSERT_EQ(KivSub_CopyToolbarIcon(u".\\GENEMAN\\9\\en\\BMP\\box_btn.bmp"), 0);
  const std::string lines = Lines();
  std::size_t at = 0;
  for (const char* step : {"->KivSub_CopyToolbarIcon(", "| ->KivSub__CreateButtonMask(",
                           "| ->KivSub__CopyBitmapFileToClipboard(", "| ->KivSub__CopyButtonMaskToClipboard(",
                           "-= 0"}) {
    const std::size_t found = lines.find(step, at);
    ASSERT_NE(found, std::string::npos) << step << " in order in\n" << lines;
    at = found;
  }
}

TEST_F(TraceTest, PreviewShowsItsTestOfThePreviewMutex) {
  EXPECT_EQ(KivSub_Preview(u"Missing.ini"), 2003);
  const std::string lines = Lines();
  const std::size_t preview = lines.find("->KivSub_Preview( Missing.ini)");
  ASSERT_NE(preview, std::string::npos) << lines;
  EXPECT_NE(lines.find("| ->OpenMutex(", preview), std::string::npos) << lines;
}

}  // namespace
}  // namespace kiv::kivsub::testing
