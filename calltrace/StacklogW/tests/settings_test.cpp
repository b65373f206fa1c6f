#include "settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace {

TEST(SourceNameHash, WrapsLikeThe32BitOriginal) {
  struct Case {
    std::u16string_view name;
    std::int32_t hash;
  };
  // Reference values computed independently with Python (h = h*37 + unit mod 2^32, signed, abs).
  constexpr Case kCases[] = {
      {u"", 0}, {u"a", 97}, {u"KivCmn.cpp", 29011929}, {u"Stacklog_File.cpp", 454807552}, {u"ニ.cpp", 1937778396},
  };
  for (const auto& c : kCases) EXPECT_EQ(kiv::calltrace::SourceNameHash(c.name), c.hash);
}

TEST(ReadSettings, KeysAndLimits) {
  char dir[] = "/tmp/kiv-stacklog-ini-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::filesystem::path file = std::filesystem::path(dir) / "Stacklog.ini";
  std::string text = "[SETTINGS]\r\nFLUSH_MODE=B\r\nLOGOUT=12abc\r\nTHREADID_MODE=0\r\n FLUSH_MODE=C\r\n[OUTPUT]\r\n";
  for (int i = 0; i < 130; ++i) text += "f" + std::to_string(i) + ".cpp\r\n";  // two past the limit
  std::ofstream(file, std::ios::binary) << text;

  kiv::calltrace::Settings s = kiv::calltrace::ReadSettings(file);
  EXPECT_EQ(s.flushMode, u'B');  // a key must start the line
  ASSERT_TRUE(s.logout.has_value());
  EXPECT_EQ(*s.logout, 12);
  EXPECT_FALSE(s.threadIdInFileName);
  EXPECT_TRUE(s.traced.Contains(kiv::calltrace::SourceNameHash(u"f127.cpp")));
  EXPECT_FALSE(s.traced.Contains(kiv::calltrace::SourceNameHash(u"f128.cpp")));

  kiv::calltrace::Settings missing = kiv::calltrace::ReadSettings(std::filesystem::path(dir) / "none.ini");
  EXPECT_EQ(missing.flushMode, u'A');
  EXPECT_TRUE(missing.traced.Empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
