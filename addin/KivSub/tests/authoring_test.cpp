#include <gtest/gtest.h>

#include <string>

#include "kivsub_fixture.h"
#include "platform/text/utf16le.h"

namespace kiv::kivsub::testing {
namespace {

TEST_F(KivSubTest, DesignFileIsAMarkAndTheUnitsInCallOrder) {
  const int32_t handle = KivSub_Open(u"C:\\Data\\design.ini");
  ASSERT_GT(handle, 0);
  EXPECT_EQ(KivSub_Puts(handle, u""), 2);
  EXPECT_EQ(KivSub_Write(handle, u"ABCあいう"), 6);
  EXPECT_EQ(KivSub_Puts(handle, u"x"), 2);
  EXPECT_EQ(KivSub_Close(handle), 0);
  EXPECT_EQ(Content("C/Data/design.ini"), "\xFF\xFE" + kiv::utf16le::ToBytes(u"\r\nABCあいうx\r\n"));

  const int32_t empty = KivSub_Open(u"C:\\Data\\empty.ini");
  EXPECT_NE(empty, handle);  // handles are never reused
  EXPECT_EQ(KivSub_Close(empty), 0);
  EXPECT_EQ(Content("C/Data/empty.ini"), "\xFF\xFE");
}

TEST_F(KivSubTest, ClosedAndUnknownHandlesReachNoFile) {
  const int32_t handle = KivSub_Open(u"C:\\Data\\a.ini");
  ASSERT_EQ(KivSub_Close(handle), 0);
  for (int32_t stale : {handle, 0, -1, 12345}) {
    EXPECT_EQ(KivSub_Write(stale, u"x"), -1);
    EXPECT_EQ(KivSub_Puts(stale, u"x"), -1);
    EXPECT_EQ(KivSub_Close(stale), -1);
  }
  EXPECT_EQ(Content("C/Data/a.ini"), "\xFF\xFE");
  EXPECT_EQ(KivSub_Open(u"C:\\Missing\\a.ini"), 0);
}

// The example design written through the library, then the real generator run on it.
TEST_F(KivSubTest, MakeIniRunsTheGeneratorOnTheWrittenDesign) {
  std::filesystem::copy_file(BinaryDir() / "bin/KivGene", root_ / "C/Kiv/APPMAN/KivGene");
  const std::string design = ReadBytesOf(SourceDir() / "examples/design/Orders.ini");
  const std::u16string text = kiv::utf16le::FromBytes(design.substr(2));
  const int32_t handle = KivSub_Open(u"C:\\Data\\My Design.ini");
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find(u"\r\n", start);
    ASSERT_EQ(KivSub_Puts(handle, text.substr(start, end - start).c_str()), 2);
    start = end + 2;
  }
  ASSERT_EQ(KivSub_Close(handle), 0);
  EXPECT_EQ(Content("C/Data/My Design.ini"), design);

  EXPECT_EQ(KivSub_MakeIni(u"C:\\Data\\My Design.ini"), 0);  // the blank travels inside one argument
  EXPECT_TRUE(std::filesystem::exists(root_ / "C/Data/SPEC/Shop/9/_MenuFrm.ini"));
  ExpectTreeEquals(root_ / "C/Data/SPEC", SourceDir() / "addin/KivSub/tests/golden/orders_generated");

  // The generator's own codes come back unchanged: a column that looks up a sheet the design
  // does not have, and a design that is not there.
  std::u16string lookingUp = text;
  lookingUp.replace(lookingUp.find(u"A=Code,1"), 8, u"A=Code,1,,lookup=Nowhere");
  const int32_t second = KivSub_Open(u"C:\\Data\\Missing sheet.ini");
  ASSERT_EQ(KivSub_Write(second, lookingUp.c_str()), static_cast<int32_t>(lookingUp.size()));
  ASSERT_EQ(KivSub_Close(second), 0);
  EXPECT_EQ(KivSub_MakeIni(u"C:\\Data\\Missing sheet.ini"), 3043);
  const int32_t code = KivSub_MakeIni(u"C:\\Data\\Missing.ini");
  EXPECT_GE(code, 3001);
  EXPECT_LE(code, 3046);
  // No path is no argument: the generator starts and says so itself.
  EXPECT_EQ(KivSub_MakeIni(u""), 3001);
  EXPECT_EQ(KivSub_MakeIni(nullptr), 3001);
}

TEST_F(KivSubTest, ProgramsThatCannotStart) {
  EXPECT_EQ(KivSub_MakeIni(u"C:\\Data\\x.ini"), 2011);
  EXPECT_EQ(KivSub_SortFile(u"C:\\a", u"C:\\b"), 2015);
  EXPECT_EQ(KivSub_ExecNoWait(u"C:\\none.exe", nullptr), 0);
}

TEST_F(KivSubTest, SortToolBelowTheDataRootGetsBothPathsAndGivesItsCode) {
  InstallPeer("C/Data/system/APPMAN/KivSort");
  SetPeerReply("42");
  EXPECT_EQ(KivSub_SortFile(u"C:\\Data\\in file.txt", u"C:\\Data\\out.txt"), 42);
  EXPECT_NE(PeerLog().find("\"C:\\Data\\in file.txt\" C:\\Data\\out.txt"), std::string::npos) << PeerLog();
}

}  // namespace
}  // namespace kiv::kivsub::testing
