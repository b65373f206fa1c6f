#include <string>

#include "qdcmn_fixture.h"

namespace {

// The system message file in the system code page: CP932 text, CR LF and LF line ends, a line
// whose code field is not hexadecimal.
constexpr char kSystemFile[] =
    "80840001 \x88\xf3\x8d\xfc\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\r\n"  // 印刷できません
    "zz840010 not a code\r\n"
    "80840010 Label file missing\n"
    "80810020 Bad argument\r\n";

class MessageTest : public QdcmnTest {
 protected:
  void SetUp() override {
    QdcmnTest::SetUp();
    MakeFile("device/Program Files/NELVO/QDSYS/QDERRMSG.TXT", kSystemFile);
    MakeFile("device/App/msg.txt", "00000005 Five\r\n");
  }
};

struct MessageCase {
  const char* name;
  win::DWORD code;
  int size;
  int result;
  const char16_t* text;  // the buffer afterwards
};

TEST_F(MessageTest, LookupsFromBothFiles) {
  ASSERT_EQ(QDError_SetMessageFile(u"\\App\\msg.txt"), 1);
  const MessageCase cases[] = {
      {"CP932 text", 0x80840001, 64, 0, u"印刷できません"},
      {"fits exactly", 0x80840001, 8, 0, u"印刷できません"},
      {"cut, size needed", 0x80840001, 4, 8, u"印刷で"},
      {"LF line", 0x80840010, 64, 0, u"Label file missing"},
      {"lower-case digits are the same code", 0x80810020, 64, 0, u"Bad argument"},
      {"not found", 0x80840099, 64, 22, u"no message.(0x80840099)"},
      {"not found, cut default", 0x80840099, 5, 22, u"no m"},
      {"application code", 0x00000005, 64, 0, u"Five"},
  };
  for (const MessageCase& c : cases) {
    char16_t out[64] = u"stale";
    EXPECT_EQ(QDError_GetMessage(c.code, out, c.size), c.result) << c.name;
    EXPECT_EQ(std::u16string(out), c.text) << c.name;
  }
  EXPECT_EQ(QDError_GetMessage(0x80840001, nullptr, 0), 8);
  EXPECT_EQ(QDError_GetMessage(0x80840099, nullptr, 0), 24);
}

TEST_F(MessageTest, MissingFilesLeaveTheDefaultText) {
  char16_t out[64];
  EXPECT_EQ(QDError_GetMessage(0x00000005, out, 64), -1) << "no application file set";
  EXPECT_EQ(std::u16string(out), u"no message.(0x00000005)");
  ASSERT_EQ(QDError_SetMessageFile(u"\\App\\absent.txt"), 1);
  EXPECT_EQ(QDError_GetMessage(0x00000005, out, 64), -1);
  const std::u16string tooLong(520, u'a');
  EXPECT_EQ(QDError_SetMessageFile(tooLong.c_str()), 0);
  EXPECT_EQ(QDError_GetError(), kQdErrArgument);
  EXPECT_EQ(QDError_SetMessageFile(tooLong.substr(1).c_str()), 1);
}

TEST_F(QdcmnTest, LastErrorIsKept) {
  EXPECT_EQ(QDError_GetError(), 0u);
  EXPECT_EQ(QDError_SetError(0x80840010), 1);
  EXPECT_EQ(QDError_GetError(), 0x80840010u);
}

}  // namespace
