#include "platform/text/extract.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ExtractCase {
  const char16_t* text;
  int index;
  bool found;
  std::u16string expected;
};

TEST(AfxExtractSubString, FieldsBetweenSeparators) {
  const ExtractCase cases[] = {
      {u"a,b,,c", 0, true, u"a"},   {u"a,b,,c", 1, true, u"b"}, {u"a,b,,c", 2, true, u""},
      {u"a,b,,c", 3, true, u"c"},   {u"a,b,,c", 4, false, u""}, {u"", 0, true, u""},
      {u"", 1, false, u""},         {u"a,", 1, true, u""},      {u"a,", 2, false, u""},
      {nullptr, 0, false, u""},     {u"a,b", -1, false, u""},
  };
  for (const ExtractCase& c : cases) {
    std::u16string out = u"stale";
    EXPECT_EQ(win::AfxExtractSubString(out, c.text, c.index, u','), c.found ? win::TRUE : win::FALSE)
        << "index " << c.index;
    EXPECT_EQ(out, c.expected) << "index " << c.index;
  }
}

TEST(AfxExtractSubString, NewLineIsTheDefaultSeparator) {
  std::u16string out;
  EXPECT_TRUE(win::AfxExtractSubString(out, u"one\ntwo,three", 1));
  EXPECT_EQ(out, u"two,three");
}

}  // namespace
