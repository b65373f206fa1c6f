#include <gtest/gtest.h>

#include <string>

#include "common/trim.h"

namespace kiv::cmn {
namespace {

TEST(TrimLeft, MovesTheTextToTheStart) {
  char16_t text[] = u" \t value  ";
  EXPECT_EQ(trim_left(text), text);
  EXPECT_EQ(std::u16string(text), u"value  ");

  char16_t blanks[] = u"    ";
  EXPECT_EQ(std::u16string(trim_left(blanks)), u"");

  char16_t unchanged[] = u"value";
  EXPECT_EQ(std::u16string(trim_left(unchanged)), u"value");
  EXPECT_EQ(trim_left(nullptr), nullptr);
}

}  // namespace
}  // namespace kiv::cmn
