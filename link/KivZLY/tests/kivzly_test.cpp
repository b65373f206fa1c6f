#include <gtest/gtest.h>

#include "../../../platform/tests/temp_machine.h"
#include <vector>

#include "calltrace/stacklog.h"
#include "kivzly/kiv_zly.h"
#include "kivzly/replace_script.h"
#include "kivzly/zly_texts.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace kiv::kivzly {
namespace {

TEST(ZlyTexts, NameTheCodesAndTheValuesWithoutAName) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {EventText(5), u"ZLY_OPEN_END(5)"},
      {EventText(8), u"non(8)"},
      {InterfaceText(0x106), u"ZLY_IF_ALL(6)"},  // the low byte counts
      {ReturnText(-3), u"ZLY_RET_PRM(-3:0xfffffffd)"},
      {SideText(2), u"ZLY_SIDE_HT(2)"},
      {CommandText(21), u"ZLY_CMD_END(21)"},
      {StatusText(2), u"ZLY_STS_END:正常終了(2)"},
      {FunctionText(17), u"No Message(17)"},
      {FunctionText(14), u"ZLY_BUZZER_EXEC: Buzzer(14)"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

class ScriptPreparation : public kiv::testing::TempMachine {
 protected:
  ScriptMacros Macros() {
    ScriptMacros m;
    m.programFolder = u"C:\\Kiv\\Bin";
    m.model = u"3";
    m.langId = u"0411";
    m.platformType = u"ARM";
    return m;
  }
};

TEST_F(ScriptPreparation, PlatformFilesFallBackToTheGenericNameWhenMissing) {
  MakeFile("C/Kiv/Bin/Setup_ARM.cab", "cab");
  const ScriptMacros m = Macros();
  struct Case {
    std::u16string line, expected;
  };
  const Case cases[] = {
      {u"/SO \"C:\\Kiv\\Bin\\Setup%_PLATFORMTYPE%.cab\" \\Windows", u"/SO \"C:\\Kiv\\Bin\\Setup_ARM.cab\" \\Windows"},
      {u"/SO \"C:\\Kiv\\Bin\\Tool%_PLATFORMTYPE%.cab\" \\Windows", u"/SO \"C:\\Kiv\\Bin\\Tool.cab\" \\Windows"},
      // Only a send line that begins with "/SO" looks at the PC's files.
      {u"/S \"C:\\Kiv\\Bin\\Tool%_PLATFORMTYPE%.cab\" \\Windows", u"/S \"C:\\Kiv\\Bin\\Tool_ARM.cab\" \\Windows"},
      {u"/P %MODEL%-%LANGID%-%EDITION%", u"/P 3-0411-"},  // an empty value removes its macro
      {u"/E %CD%\\x.scr", u"/E C:\\Kiv\\Bin\\x.scr"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceMacros(c.line, m), c.expected) << kiv::text::Utf16ToUtf8(c.line);
}

TEST_F(ScriptPreparation, TheFileIsWrittenLineByLineCanonicalised) {
  MakeFile("C/Kiv/Bin/dev.scr", "/SO %CD%\\..\\Data\\a.txt \\Flash\r\n\r\n/B\n");
  ASSERT_EQ(ReplaceScript(u"C:\\Kiv\\Bin\\dev.scr", u"C:\\Kiv\\Bin\\~Kiv.scr", Macros()), 0);
  EXPECT_EQ(Content("C/Kiv/Bin/~Kiv.scr"), "/SO C:\\Kiv\\Data\\a.txt \\Flash\r\n\r\n/B\r\n");
  EXPECT_EQ(ReplaceScript(u"C:\\Kiv\\Bin\\none.scr", u"C:\\Kiv\\Bin\\~Kiv.scr", Macros()), 1);
}

}  // namespace
}  // namespace kiv::kivzly

namespace kiv::kivzly {
namespace {

// The wrappers that read a record show it after their result, so a stalled transfer can be
// followed in the call tree. Called without a session: the records stay as they were made.
class WrapperTrace : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    MakeDir("C/Temp");
    log_setfilename(u"C:\\Temp\\kivzly.log");
    log_reset();
    g_bStacklog = 1;
  }
  void TearDown() override {
    g_bStacklog = 0;
    TempMachine::TearDown();
  }
};

TEST_F(WrapperTrace, RecordsFollowTheirResults) {
  CKivZLY zly;
  std::uint32_t status = 0, function = 0;
  zly.ReadStatus(&status, &function);
  zly.ReadErrStat();
  std::vector<zly::ZlyFileInfo> answers(zly::kFileInfoEntries);
  zly.GetFileInfo(u"\\Temp\\*.ini", answers.data());
  const std::string bytes = Content("C/Temp/kivzly.log");
  ASSERT_GT(bytes.size(), 2u);
  const std::string lines = kiv::text::Utf16ToUtf8(kiv::utf16le::FromBytes(std::string_view(bytes).substr(2)));
  for (const char* line : {"->ZLYReadStatus( 1) = 0x", " : status=0, function=0, filename=, 0/0, 0/0",
                           "->ZLYReadErrStat( 1) = 0x",
                           " : side=0, command=0, category=0x00, detail=0x00, func_name=, last_error=0x00000000(0)",
                           "->ZLYGetFileInfo( \\Temp\\*.ini) = 0x", " : filename=, size=0"})
    EXPECT_NE(lines.find(line), std::string::npos) << line << " in\n" << lines;
}

}  // namespace
}  // namespace kiv::kivzly
