/*
 * Runs print data lines through SubstituteLine and compares the result code, the text left over
 * and the chunks handed to the send callback. File content goes out through send while the line is
 * still being worked on, together with the text in front of it, so the printer sees the sent
 * chunks first and the returned text last. The fixture supplies the files that the lines refer to.
 */
#include "substitute.h"

#include <string>
#include <vector>

#include "qdprt_fixture.h"

namespace {

struct LineCase {
  const char* name;
  std::string line;
  win::DWORD code;
  // Compared only when the expected code is 0.
  std::string out;
  // The non-empty chunks in sending order; left empty, it demands that nothing was sent.
  std::vector<std::string> sentBefore = {};
};

class SubstituteTest : public QdprtTest {
 protected:
  void SetUp() override {
    QdprtTest::SetUp();
    // 1078 bytes are two chunks of 512 and one of 54, so both full and partial chunks are covered.
    MakeFile("device/Labels/LOGO.BMP", std::string(1078, 'L'));
    // The file exists one level above Labels, so the refusal of "..\\SECRET.TXT" cannot come from
    // a missing file.
    MakeFile("device/SECRET.TXT", "secret");
  }
};

TEST_F(SubstituteTest, LinesWithFieldReferences) {
  // An entry with a null name ends the list, whereas NUL has a name and a null value and is
  // replaced by nothing. NAME takes four bytes in the code page, so a precision of 3 would cut its
  // second character and only 0x82 0x60 may remain.
  const QdPrtField fields[] = {{u"QTY", u"12"},  {u"NAME", u"ＡＢ"},  {u"LOGO", u"LOGO.BMP"},
                               {u"UP", u"..\\SECRET.TXT"}, {u"NUL", nullptr}, {nullptr, nullptr}};
  const LineCase cases[] = {
      {"plain field", "\x1b" "A&QTY&\x1bZ", 0, "\x1b" "A12\x1bZ"},
      {"name as value with format", "&:v:HELLO:%-8s&", 0, "HELLO   "},
      {"right-aligned", "[&QTY:%5s&]", 0, "[   12]"},
      {"precision never splits a double-byte character", "&NAME:%.3s&", 0, "\x82\x60"},
      {"percent sign", "&QTY:%s%%&", 0, "12%"},
      {"unknown name drops the line", "A&NOPE&B", 0, ""},
      {"null value is empty", "<&NUL&>", 0, "<>"},
      {"no closing separator", "A&QTY", 0, "A&QTY"},
      {"size of a file beside the data", "&:s:LOGO&", 0, "1078"},
      {"file content in the middle", "<&:f:LOGO&>", 0, ">", {"<", std::string(512, 'L'), std::string(512, 'L'),
                                                             std::string(54, 'L')}},
      {"file above the data folder", "&:s:UP&", 0x80840012, ""},
      {"file path in a v name", "&:fv:..\\SECRET.TXT&", 0x80840012, ""},
      {"missing file", "&:sv:NONE.BMP&", 0x80840012, ""},
      {"%n refused", "&QTY:%n&", 0x80840002, ""},
      {"%s%s refused", "&QTY:%s%s&", 0x80840002, ""},
      {"%d refused", "&QTY:%d&", 0x80840002, ""},
      {"wider than a line", "&QTY:%2000s&", 0x80840016, ""},
  };
  for (const LineCase& c : cases) {
    std::vector<std::string> sent;
    qdprt::SubstitutionContext context;
    context.fields = fields;
    context.separator = "&";
    context.dataFolder = "\\Labels\\";
    context.send = [&](std::string_view bytes) {
      if (!bytes.empty()) sent.emplace_back(bytes);
      return win::DWORD{0};
    };
    std::string out;
    EXPECT_EQ(qdprt::SubstituteLine(c.line, context, out), c.code) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(out, c.out) << c.name;
    }
    // Checked for failing lines too: a refused reference must not have sent anything.
    EXPECT_EQ(sent, c.sentBefore) << c.name;
  }
}

TEST_F(SubstituteTest, NoSeparatorCopiesAndTwoCharacterSeparatorsWork) {
  const QdPrtField fields[] = {{u"A", u"x"}, {nullptr, nullptr}};
  qdprt::SubstitutionContext context;
  context.fields = fields;
  context.send = [](std::string_view) { return win::DWORD{0}; };
  std::string out;
  EXPECT_EQ(qdprt::SubstituteLine("&A&", context, out), 0u);
  EXPECT_EQ(out, "&A&");
  context.separator = "##";
  EXPECT_EQ(qdprt::SubstituteLine("1##A##2", context, out), 0u);
  EXPECT_EQ(out, "1x2");
  context.separator = "&";
  // With '|' between the parts, v takes Z itself as the value and %3s pads it to three characters.
  context.formatSeparator = '|';
  EXPECT_EQ(qdprt::SubstituteLine("&|v|Z|%3s&", context, out), 0u);
  EXPECT_EQ(out, "  Z");
}

}  // namespace
