#include "common/trim.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv::cmn {
namespace {

TEST(TrimRight, RemovesTrailingWhiteSpaceInPlace) {
  char16_t wide[] = u"  value \t\r\n";
  EXPECT_EQ(trim_right(wide), wide);
  EXPECT_EQ(std::u16string(wide), u"  value");

  char16_t blanks[] = u"   ";
  EXPECT_EQ(std::u16string(trim_right(blanks)), u"");

  char16_t empty[] = u"";
  EXPECT_EQ(trim_right(empty), empty);
  EXPECT_EQ(trim_right(nullptr), nullptr);
}

TEST(TrimRight, NarrowFormKeepsCodePageBytes) {
  // "ア" in cp932 is 83 41; 0xA0 is a character of its own there, not a blank.
  char narrow[] = "a\x83\x41\xA0 \t";
  EXPECT_EQ(trim_rightA(narrow), narrow);
  EXPECT_EQ(std::string(narrow), "a\x83\x41\xA0");

  char blanks[] = " \n";
  EXPECT_EQ(std::string(trim_rightA(blanks)), "");
  EXPECT_EQ(trim_rightA(nullptr), nullptr);
}

}  // namespace
}  // namespace kiv::cmn
