#include "kivapp/kiv_msg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kivapp/message_numbers.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

class KivMsgTest : public testing::TerminalTest {};

TEST_F(KivMsgTest, TextsFromTheIniFolder) {
  WriteUtf16("INI/_Msg.ini", u"[MESSAGE]\r\n11009=Not\\r\\nfound\r\n11010=\"  quoted  \"\r\n");
  WriteUtf16("BIN/_Msg.ini", u"[MESSAGE]\r\n11009=from the program folder\r\n");
  EXPECT_EQ(KivMsg_GetMsg(11009), u"Not\r\nfound");
  EXPECT_EQ(KivMsg_GetMsg(11010), u"  quoted  ");
  EXPECT_EQ(KivMsg_GetMsg(11011), u"Message Not Found[11011]");
}

TEST_F(KivMsgTest, ProgramFolderWhenTheIniFolderHasNone) {
  WriteUtf16("BIN/_Msg.ini", u"[MESSAGE]\r\n11009=from the program folder\r\n");
  EXPECT_EQ(KivMsg_GetMsg(11009), u"from the program folder");
  EXPECT_EQ(KivMsg_GetMsg(-1), u"Message Not Found[-1]");
}

TEST_F(KivMsgTest, NoMessageFileNamesTheLastFileTried) {
  EXPECT_EQ(KivMsg_GetMsg(11009), u"Message File Not Found[11009]\r\n\\KIV\\BIN\\_Msg.ini");
}

TEST_F(KivMsgTest, AnsiMessageFile) {
  WriteBytes("INI/_Msg.ini", "[MESSAGE]\r\n11009=\x83\x7D\x83\x58\x83\x5E\r\n");  // CP932 katakana
  EXPECT_EQ(KivMsg_GetMsg(11009), u"\u30DE\u30B9\u30BF");
}

// The example application's message file, as the generator sends it, has a text for every number
// the runtime shows.
TEST_F(KivMsgTest, TheExampleHasATextForEveryNumberTheRuntimeShows) {
  const char* source = std::getenv("KIV_SOURCE_DIR");
  const std::filesystem::path example = std::filesystem::path(source != nullptr ? source : KIV_SOURCE_DIR_DEFAULT) /
                                        "examples/system/GENEMAN/9/en/INI/_Msg.ini";
  std::ifstream in(example, std::ios::binary);
  ASSERT_TRUE(in) << example;
  WriteBytes("INI/_Msg.ini", std::string(std::istreambuf_iterator<char>(in), {}));
  for (const std::int32_t number : message_numbers::kShown) {
    const std::u16string text = KivMsg_GetMsg(number);
    EXPECT_FALSE(text.empty() || text.starts_with(u"Message Not Found")) << number;
  }
}

}  // namespace
}  // namespace kiv::app
