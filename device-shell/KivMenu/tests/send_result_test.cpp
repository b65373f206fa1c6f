// The upload result file is outside input: a line deletes a data file only when it plainly
// accepts one of this terminal's upload files.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kivmenu/send_result.h"
#include "platform/text/text.h"
#include "terminal_fixture.h"

namespace kiv::menu::testing {
namespace {

class SendResult : public kiv::app::testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    for (const char* name : {"001_002_a.txt", "001_002_a.hdr", "001_002_b.txt", "001_002_b.hdr", "001_003_a.txt"})
      MakeFile(std::string("device/KIV/HTOUT/") + name, name);
    MakeFile("device/KIV/INI/_Menu.ini", "menu");
  }
  // sent: the data files present when the send began.
  std::int32_t Read(const std::vector<std::u16string>& sent = {u"001_002_a.txt"}) {
    return ReadSendResult(u"\\KIV\\HTOUT\\001_002.rst", u"\\KIV\\HTOUT", u"001", u"002", sent);
  }
  bool Has(const std::string& relative) { return std::filesystem::exists(HostPath(relative)); }
};

TEST_F(SendResult, OnlyAcceptedLinesOfOwnFilesDelete) {
  struct Case {
    const char* name;
    std::u16string lines;  // the [RESULT] keys
    std::int32_t result;
    std::vector<std::string> gone;
  };
  const std::string longName(1100, 'x');
  const std::vector<Case> cases{
      {"code 0 deletes the file and its header", u"01=0,5,0,001_002_a.txt\r\n", 0,
       {"HTOUT/001_002_a.txt", "HTOUT/001_002_a.hdr"}},
      {"a refused file stays, an accepted one goes", u"01=1,5,0,001_002_a.txt\r\n02=0,3,0,001_002_b.txt\r\n", 10004,
       {"HTOUT/001_002_b.txt", "HTOUT/001_002_b.hdr"}},
      {"letter case of the name does not matter", u"01=0,1,0,001_002_A.TXT\r\n", 0,
       {"HTOUT/001_002_a.txt", "HTOUT/001_002_a.hdr"}},
      {"a path out of HTOUT deletes nothing", u"01=0,1,0,..\\INI\\_Menu.ini\r\n", 10004, {}},
      {"a name with a folder deletes nothing", u"01=0,1,0,sub\\001_002_a.txt\r\n", 10004, {}},
      {"another terminal's file deletes nothing", u"01=0,1,0,001_003_a.txt\r\n", 10004, {}},
      {"a code that is no number deletes nothing", u"01=x,1,0,001_002_a.txt\r\n", 10004, {}},
      {"an empty code deletes nothing", u"01=,1,0,001_002_a.txt\r\n", 10004, {}},
      {"a code 0 that goes on deletes nothing", u"01=0x,1,0,001_002_a.txt\r\n", 10004, {}},
      {"a missing name deletes nothing", u"01=0,1,0\r\n", 10004, {}},
      {"a wildcard name deletes nothing", u"01=0,1,0,001_002_*.txt\r\n", 10004, {}},
      {"a name of another kind deletes nothing", u"01=0,1,0,001_002_a.hdr\r\n", 10004, {}},
      {"an over-long line is not used cut",
       u"01=0,1,0,001_002_a.txt," + kiv::text::Utf8ToUtf16(longName) + u"\r\n", 10004, {}},
      {"the keys end at the first gap", u"01=0,1,0,001_002_a.txt\r\n03=0,1,0,001_002_b.txt\r\n", 0,
       {"HTOUT/001_002_a.txt", "HTOUT/001_002_a.hdr"}},
  };
  const std::vector<std::string> all{"HTOUT/001_002_a.txt", "HTOUT/001_002_a.hdr", "HTOUT/001_002_b.txt",
                                     "HTOUT/001_002_b.hdr", "HTOUT/001_003_a.txt", "INI/_Menu.ini"};
  for (const Case& c : cases) {
    SetUp();
    WriteUtf16("HTOUT/001_002.rst", u"[RESULT]\r\n" + c.lines);
    EXPECT_EQ(Read(), c.result) << c.name;
    for (const std::string& file : all) {
      const bool gone = std::find(c.gone.begin(), c.gone.end(), file) != c.gone.end();
      EXPECT_EQ(Has(file), !gone) << c.name << ": " << file;
    }
  }
}

// The send is done only when the PC took every file it was sent: a file that no line accepts has
// not arrived, whatever the other lines say. The accepted ones go all the same.
TEST_F(SendResult, EveryFileSentNeedsALineThatAcceptsIt) {
  struct Case {
    const char* name;
    std::u16string lines;
    std::int32_t result;
    bool aStays, bStays;
  };
  const Case cases[] = {
      {"an empty result", u"", 10004, true, true},
      {"a result for one of the two", u"01=0,5,0,001_002_a.txt\r\n", 10004, false, true},
      {"a result for both, in any order", u"01=0,3,0,001_002_b.txt\r\n02=0,5,0,001_002_A.TXT\r\n", 0, false, false},
      {"a result for a file not sent", u"01=0,5,0,001_002_a.txt\r\n02=0,3,0,001_002_c.txt\r\n", 10004, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    WriteUtf16("HTOUT/001_002.rst", u"[RESULT]\r\n" + c.lines);
    EXPECT_EQ(Read({u"001_002_a.txt", u"001_002_b.txt"}), c.result);
    EXPECT_EQ(Has("HTOUT/001_002_a.txt"), c.aStays);
    EXPECT_EQ(Has("HTOUT/001_002_b.txt"), c.bStays);
  }
}

TEST_F(SendResult, NoResultFileIsARefusalThatDeletesNothing) {
  EXPECT_EQ(Read(), 10004);
  EXPECT_TRUE(Has("HTOUT/001_002_a.txt"));
}

TEST_F(SendResult, UploadDataNames) {
  struct Case {
    std::u16string name;
    bool own;
  };
  const std::vector<Case> cases{
      {u"001_002_a.txt", true},       {u"001_002_.txt", true},   {u"001_002.txt", false},
      {u"001_0021_a.txt", false},     {u".001_002_a.txt", false}, {u"001_002_a.txt.bak", false},
      {u"001_002_..\\a.txt", false},  {u"C:001_002_a.txt", false}, {u"001_002_a/b.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUploadDataName(c.name, u"001", u"002"), c.own) << kiv::text::Utf16ToUtf8(c.name);
}

}  // namespace
}  // namespace kiv::menu::testing
