#include "platform/text/commandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::u16string>;

struct SplitCase {
  const char16_t* line;
  Args argv;
};

// The C runtime's documented cases and the corners around them.
const SplitCase kSplitCases[] = {
    {u"prog \"abc\" d e", {u"prog", u"abc", u"d", u"e"}},
    {uR"(prog a\\b d"e f"g h)", {u"prog", uR"(a\\b)", u"de fg", u"h"}},
    {uR"(prog a\\\"b c d)", {u"prog", uR"(a\"b)", u"c", u"d"}},
    {uR"(prog a\\\\"b c" d e)", {u"prog", uR"(a\\b c)", u"d", u"e"}},
    {uR"(prog a"b"" c d)", {u"prog", uR"(ab" c d)"}},
    {uR"(prog """")", {u"prog", u"\""}},
    {uR"(prog "a\\")", {u"prog", uR"(a\)"}},
    {uR"(prog \\server\share\)", {u"prog", uR"(\\server\share\)"}},
    {u"prog \"\" \"\"", {u"prog", u"", u""}},
    {u"prog \t a\tb  ", {u"prog", u"a", u"b"}},
    {u"prog \"unterminated arg", {u"prog", u"unterminated arg"}},
    {uR"("C:\Program Files\Kiv\KivGene.exe" /s)", {uR"(C:\Program Files\Kiv\KivGene.exe)", u"/s"}},
    // The program name keeps backslashes before a quote and may continue after it.
    {uR"("C:\dir\"x y)", {uR"(C:\dir\x)", u"y"}},
    {uR"(C:\a\"b c)", {uR"(C:\a\b c)"}},
    {u"", {u""}},
};

TEST(CommandLine, SplitsAsTheCRuntime) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
    EXPECT_EQ(kiv::process::SplitCommandLine(c.line), c.argv);
  }
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
  const Args argv{uR"(C:\Program Files\a b\prog)", u"plain", u"", u"two words", uR"(trailing\)",
                  uR"(trailing space\ )", u"\"quoted\"", uR"(a\\"b)", u"tab\there", u"\u65e5\u672c \u8a9e"};
  EXPECT_EQ(kiv::process::SplitCommandLine(kiv::process::JoinCommandLine(argv)), argv);
  EXPECT_EQ(kiv::process::QuoteArgument(u"plain"), u"plain");
  EXPECT_EQ(kiv::process::QuoteArgument(uR"(a b\)"), uR"("a b\\")");
  EXPECT_EQ(kiv::process::QuoteArgument(uR"(x\"y)"), uR"("x\\\"y")");
  EXPECT_EQ(kiv::process::QuoteArgument(uR"(no\space)"), uR"(no\space)");
}

}  // namespace
