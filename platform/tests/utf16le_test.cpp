#include "platform/text/utf16le.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16Le, LowByteFirstAndUnitsPassUnchanged) {
  const std::u16string units(u"A\u65E5\xD800\U0001F600", 5);
  const std::string bytes("A\0\xE5\x65\x00\xD8\x3D\xD8\x00\xDE", 10);
  EXPECT_EQ(kiv::utf16le::ToBytes(units), bytes);
  EXPECT_EQ(kiv::utf16le::FromBytes(bytes), units);
  EXPECT_EQ(kiv::utf16le::FromBytes(bytes + 'x'), units);  // odd last byte dropped
}

}  // namespace
