// The PC build's traced text and language-folder helpers write their entry and exit into the
// call tree.
#include <gtest/gtest.h>

#include <string>

#include "calltrace/stacklog.h"
#include "common/display_width.h"
#include "common/lang.h"
#include "common/text_check.h"
#include "platform/text/utf16le.h"
#include "test_support.h"

namespace kiv::cmn {
namespace {

class CallTree : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    MakeDir("C/Temp");
    log_setfilename(u"C:\\Temp\\common.log");
    log_reset();
    saved_ = g_bStacklog;
    g_bStacklog = 1;
  }
  void TearDown() override {
    g_bStacklog = saved_;
    TempMachine::TearDown();
  }
  std::u16string Log() { return kiv::utf16le::FromBytes(Content("C/Temp/common.log")); }

  int saved_ = 0;
};

TEST_F(CallTree, CheckAndWidthShowArgumentsAndResultsWithSecretsMasked) {
  EXPECT_EQ(KivCheck_Char(u"PWD=abc", u"abc"), 0);
  EXPECT_EQ(Kiv_GetDispLen(u"AB漢"), 4);
  const std::u16string log = Log();
  EXPECT_NE(log.find(u"->KivCheck_Char( PWD=****, abc) = 0"), std::u16string::npos);
  EXPECT_NE(log.find(u"->Kiv_GetDispLen( AB漢) = 4"), std::u16string::npos);
  EXPECT_EQ(log.find(u"PWD=abc"), std::u16string::npos);
}

TEST_F(CallTree, LanguageFolderCallsNestTheirFileCalls) {
  MakeFile("C/Old/a.txt", "a");
  EXPECT_EQ(KivCmnPC_GetLangPath(u"C:\\Prog"), u"en");
  EXPECT_EQ(KivCmnPC_DeleteFolder(u"C:\\Old", u"*"), 1);
  const std::u16string log = Log();
  EXPECT_NE(log.find(u"->KivCmnPC_GetLangPath( C:\\Prog) = en"), std::u16string::npos);
  EXPECT_NE(log.find(u"->KivCmnPC_DeleteFolder( C:\\Old, *)"), std::u16string::npos);
  EXPECT_NE(log.find(u"| ->DeleteFile( C:\\Old\\a.txt) = TRUE(1)"), std::u16string::npos);
}

TEST_F(CallTree, SwitchedOffWritesNothing) {
  g_bStacklog = 0;
  KivCheck_Char(u"x", u"y");
  EXPECT_EQ(Content("C/Temp/common.log"), "");
}

}  // namespace
}  // namespace kiv::cmn
