#include "kivapp/kiv_msg.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kiv::app
