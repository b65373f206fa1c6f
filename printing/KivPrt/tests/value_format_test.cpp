#include <gtest/gtest.h>

#include "kivprt_fixture.h"
#include "value_format.h"

namespace {

struct PrepareCase {
  const char16_t* format;
  const char16_t* start;
  const char16_t* end;
  std::uint16_t lenb;
  char16_t align;
  const char16_t* value;
  const char16_t* printed;
};

class ValueFormatTest : public KivprtTest {};

TEST_F(ValueFormatTest, FormatsTextsAndPadding) {
  const PrepareCase cases[] = {
      {u"", u"", u"", 6, u'R', u"12", u"    12"},
      {u"", u"", u"", 6, u'r', u"12", u"    12"},
      {u"", u"", u"", 6, u'C', u"1", u"  1   "},
      {u"", u"", u"", 6, u'L', u"1", u"1     "},
      {u"", u"", u"", 2, u'R', u"12345", u"12345"},
      {u"", u"", u"", 6, u'X', u"1", u"1"},
      {u"", u"", u"", 6, u'\0', u"1", u"1"},
      {u"", u"", u"", 6, u'R', u"ＡＢ", u"  ＡＢ"},
      {u"COMMA", u"", u"", 0, u'L', u"1234567", u"1,234,567"},
      {u"comma", u"", u"", 0, u'L', u"1234.50", u"1,234.50"},
      {u"COMMA,2", u"", u"", 0, u'L', u"1234.5", u"1,234.50"},
      {u"COMMA,0", u"", u"", 0, u'L', u"-1234.5", u"-1,235"},
      {u"COMMA", u"", u"", 0, u'L', u"12a", u""},
      {u"COMMA", u"@", u"円", 10, u'R', u"1000", u"  @1,000円"},
      {u"DATE,%Y/%M/%D", u"", u"", 0, u'L', u"20240131", u"2024/01/31"},
      {u"DATE,%Y/%M/%D", u"", u"", 0, u'L', u"2024013", u""},
      {u"TIME", u"", u"", 0, u'L', u"0930", u"09:30"},
      {u"TIME", u"", u"", 0, u'L', u"930", u"930"},
      {u"TIME", u"", u"", 0, u'L', u"123456", u"12:34:56"},
      {u"OTHER", u"[", u"]", 0, u'L', u"x", u"[x]"},
  };
  for (const PrepareCase& c : cases) {
    kivprt::PrintFieldDef def;
    def.format = c.format;
    def.startText = c.start;
    def.endText = c.end;
    def.lenb = c.lenb;
    def.align = c.align;
    EXPECT_EQ(kiv::text::Utf16ToUtf8(kivprt::Prepare(def, c.value)), kiv::text::Utf16ToUtf8(c.printed))
        << kiv::text::Utf16ToUtf8(c.format) << " " << kiv::text::Utf16ToUtf8(c.value);
  }
}

}  // namespace
