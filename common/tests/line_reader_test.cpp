#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace kiv::cmn {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A read-only stream over bytes.
std::unique_ptr<std::FILE, FileCloser> StreamOf(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return std::unique_ptr<std::FILE, FileCloser>(f);
}

TEST(WideLineReader, CutsLineEndsAndSplitsLongLines) {
  const auto file = StreamOf(testing::Utf16LeBytes(u"one\r\ntwo\nthree\rx\nabcdefghijklmnopqrst\nlast", false));
  std::vector<std::u16string> lines;
  char16_t buffer[16];
  while (_fgettsex(buffer, 16, file.get()) != nullptr) lines.emplace_back(buffer);
  // The long line comes in pieces of 15 units; "three\rx" ends at its last CR.
  const std::vector<std::u16string> expected{u"one", u"two", u"three", u"abcdefghijklmno", u"pqrst", u"last"};
  EXPECT_EQ(lines, expected);
}

TEST(WideLineReader, RefusesBuffersWithoutRoom) {
  const auto file = StreamOf(testing::Utf16LeBytes(u"a\n", false));
  char16_t buffer[2] = {u'x', u'x'};
  EXPECT_EQ(_fgettsex(buffer, 0, file.get()), nullptr);
  EXPECT_EQ(buffer[0], u'x');  // size 0 copies nothing
  EXPECT_EQ(_fgettsex(buffer, 1, file.get()), nullptr);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(_fgettsex(buffer, 2, file.get()), buffer);
  EXPECT_EQ(buffer[0], u'a');
  EXPECT_EQ(_fgettsex(nullptr, 2, file.get()), nullptr);
}

TEST(WideLineReader, OddLastByteIsNoUnit) {
  const auto file = StreamOf(std::string("a\0\n\0b", 5));
  char16_t buffer[8];
  ASSERT_NE(_fgettsex(buffer, 8, file.get()), nullptr);
  EXPECT_EQ(std::u16string(buffer), u"a");
  EXPECT_EQ(_fgettsex(buffer, 8, file.get()), nullptr);
}

TEST(NarrowLineReader, CutsLineEnds) {
  const auto file = StreamOf("first\r\nsecond\nthird");
  std::vector<std::string> lines;
  char buffer[32];
  while (fgetsex(buffer, 32, file.get()) != nullptr) lines.emplace_back(buffer);
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third"}));
}

}  // namespace
}  // namespace kiv::cmn
