#include <gtest/gtest.h>

#include <string>

#include "kivprt_fixture.h"
#include "template_expansion.h"

namespace {

struct LineCase {
  const char16_t* line;
  const char* bytes;  // nullptr: the line is dropped
};

class ExpansionTest : public KivprtTest {};

TEST_F(ExpansionTest, LinesBecomePrintData) {
  const QdPrtField fields[] = {{u"QTY", u"12345"}, {u"CODE", u"ABC"}, {u"STAR", u"*ABC*"},
                               {u"NAME", u"品名"},  {u"NONE", nullptr}, {nullptr, nullptr}};
  const LineCase cases[] = {
      {u"/* a comment", nullptr},
      {u" /* not a comment: it starts with a blank", "* not a comment: it starts with a blank\r\n"},
      {u" /=^A", "\x1b" "A\r\n"},
      {u" /= ^A", " \x1b" "A\r\n"},
      {u"{^A^Z}", "\x02\x1b" "A\x1bZ\x03\r\n"},
      {u"^ID#QTY#&QTY&", "\x1bID0005&QTY&\r\n"},
      {u"#QTY##QTY#", "00050005\r\n"},
      {u"#NAME#&NAME&", "0004&NAME&\r\n"},
      {u"#NONE#", "0000\r\n"},
      {u"#UNKNOWN#", "#UNKNOWN#\r\n"},
      {u"品名", "\x95\x69\x96\xbc\r\n"},
      {u"^B102100&CODE&", "\x1b" "B102100*&CODE&*\r\n"},
      {u"^B102100&STAR&", "\x1b" "B102100&STAR&\r\n"},
      {u"^B102100ABC", "\x1b" "B102100*ABC*\r\n"},
      {u"^B102100*ABC*", "\x1b" "B102100*ABC*\r\n"},
      {u"X^D102100ABC", "X\x1b" "D102100*ABC*\r\n"},
      {u"^BD102100ABC", "\x1b" "BD102100*ABC*\r\n"},
      {u"^B102100", "\x1b" "B102100**\r\n"},
      {u"^B1021", "\x1b" "B1021\r\n"},  // cut short before its data: no guards
      {u"^B102100A^D102100B", "\x1b" "B102100*A\x1b" "D102100B*\r\n"},
  };
  for (const LineCase& c : cases) {
    const auto bytes = kivprt::ExpandLine(c.line, fields);
    const std::string name = kiv::text::Utf16ToUtf8(c.line);
    if (c.bytes == nullptr) {
      EXPECT_FALSE(bytes.has_value()) << name;
    } else {
      ASSERT_TRUE(bytes.has_value()) << name;
      EXPECT_EQ(*bytes, c.bytes) << name;
    }
  }
}

TEST_F(ExpansionTest, TemplateFileWithLongLinesAndBothLineEnds) {
  const QdPrtField fields[] = {{u"QTY", u"7"}, {nullptr, nullptr}};
  const std::string longLine(3000, 'x');
  MakeFile("device/KIV/PRT/T.itf", "/* head\r\n{^A}\r\n" + longLine + "\n#QTY#&QTY&");
  ASSERT_TRUE(kivprt::ExpandTemplate(fields, u"\\KIV\\PRT\\T.itf", u"\\KIV\\PRT\\T.tmp"));
  EXPECT_EQ(Content("device/KIV/PRT/T.tmp"), "\x02\x1b" "A\x03\r\n" + longLine + "\r\n0001&QTY&\r\n")
      << "a long line is never cut";
  EXPECT_FALSE(kivprt::ExpandTemplate(fields, u"\\KIV\\PRT\\Missing.itf", u"\\KIV\\PRT\\M.tmp"));
  EXPECT_FALSE(kivprt::ExpandTemplate(fields, u"\\KIV\\PRT\\T.itf", u"\\NoFolder\\T.tmp"));
}

}  // namespace
