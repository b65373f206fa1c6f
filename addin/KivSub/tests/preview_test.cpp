#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivsub_fixture.h"

namespace kiv::kivsub::testing {
namespace {

class PreviewTest : public KivSubTest {
 protected:
  void SetUp() override {
    KivSubTest::SetUp();
    MakeFile("C/Kiv/GENEMAN/9/BASE/SYSINI/_System.ini", "sys");
    MakeFile("C/Kiv/GENEMAN/9/en/INI/Sales.ini", "template");
    MakeFile("C/Data/SPEC/Sales/9/_MenuFrm.ini", "menu form");
    MakeFile("C/Data/SPEC/Sales/9/Sales.ini", "generated");
    MakeFile("C/Data/MT/Items.txt", "items");
    MakeFile("C/Data/MT/skip.csv", "not a master");
    MakeFile("C/Data/PRT/label.itf", "label");
    MakeFile("C/Kiv/APPMAN/HTBIN/KivMenu", "menu");
    MakeFile("C/Kiv/GENEMAN/9/en/PREVIEW/HTBIN/KivMenu", "preview menu");
    MakeFile("C/Kiv/GENEMAN/9/en/BMP/logo.bmp", "language logo");
    MakeFile("C/Kiv/GENEMAN/9/BASE/BMP/logo.bmp", "base logo");
    InstallPeer("C/Kiv/GENEMAN/9/en/PREVIEW/HTBIN/KivPrev");
    MakeFile("C/Data/WORK/PREVIEW/HTOUT/old.txt", "old");
    MakeFile("C/Data/WORK/PREVIEW/FlashDisk/sub/old.txt", "old");
  }
};

TEST_F(PreviewTest, FillsTheTreeInOrderAndStartsTheFrame) {
  ASSERT_EQ(KivSub_Preview(u"Sales.ini"), 0);
  struct Expected {
    const char* file;
    const char* content;
  };
  for (const Expected& e : {Expected{"SYSINI/_System.ini", "sys"}, Expected{"INI/Sales.ini", "generated"},
                            Expected{"INI/_MenuFrm.ini", "menu form"}, Expected{"MT/Items.txt", "items"},
                            Expected{"PRT/label.itf", "label"}, Expected{"HTBIN/KivMenu", "preview menu"},
                            Expected{"BMP/logo.bmp", "base logo"}})
    EXPECT_EQ(Content(std::string("C/Data/WORK/PREVIEW/") + e.file), e.content) << e.file;
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Data/WORK/PREVIEW/MT/skip.csv"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Data/WORK/PREVIEW/HTOUT/old.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "C/Data/WORK/PREVIEW/HTOUT"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Data/WORK/PREVIEW/FlashDisk"));
  EXPECT_EQ(Starts("kivprev"), 1);
  EXPECT_EQ(Starts("kivnavi"), 0);  // no marker folder

  // While the frame runs nothing is touched.
  std::filesystem::remove(root_ / "C/Data/WORK/PREVIEW/INI/Sales.ini");
  EXPECT_EQ(KivSub_Preview(u"Sales.ini"), 2005);
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Data/WORK/PREVIEW/INI/Sales.ini"));
}

TEST_F(PreviewTest, RefusedApplicationsChangeNothing) {
  for (const char16_t* name : {u"..\\x", u"..", u"Other.ini", u"a/b", u"C:x", u""})
    EXPECT_EQ(KivSub_Preview(name), 2003);
  EXPECT_TRUE(std::filesystem::exists(root_ / "C/Data/WORK/PREVIEW/FlashDisk/sub/old.txt"));
  EXPECT_EQ(Starts("kivprev"), 0);
}

TEST_F(PreviewTest, NavigatorStartsOnlyWithTheMarkerAndOnlyOnce) {
  MakeDir("C/Temp/KivPcPreviewUpload");
  EXPECT_EQ(RunKivsub({{"Preview", "Sales"}}), "SetLibPath: 0\nPreview: 2009\n");  // no navigator program
  InstallPeer("C/Kiv/VUVUDUZ/KivNavi");
  EXPECT_EQ(RunKivsub({{"Preview", "Sales"}}), "SetLibPath: 0\nPreview: 0\n");
  EXPECT_EQ(RunKivsub({{"Preview", "Sales"}}), "SetLibPath: 0\nPreview: 2005\n");  // the frame runs
  for (int i = 0; i < 500 && Starts("kivnavi") == 0; ++i) win::Sleep(10);
  EXPECT_EQ(Starts("kivnavi"), 1);
}

}  // namespace
}  // namespace kiv::kivsub::testing
