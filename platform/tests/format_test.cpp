/*
 * Checks printf-style formatting into UTF-16 against fixed texts, so that a change in flags,
 * widths, argument sizes, code pages or rounding shows up as a differing string. Calls of one
 * shape sit in tables, whose loops print the format string or the bound when a row fails; calls
 * with other argument lists are written out singly. The narrow-string tests choose the ANSI code
 * page with UseAnsi, which later Format calls go by, and set it to 0 before they end. FormatInto
 * is tested last, on buffers filled with a marker.
 */
#include "platform/codepage/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/text/text.h"

namespace {

using kiv::text::Format;
using kiv::text::FormatInto;

std::string Narrow(const std::u16string& s) { return kiv::text::Utf16ToUtf8(s); }

// The expected texts are what MSVC's wide printf functions (VS2015 and later) print.
struct IntCase {
  const char16_t* fmt;
  // Every row passes an int, so the h and hh rows show Format itself doing the narrowing: %hd
  // keeps the low 16 bits of 65535, all ones, and prints -1, while %hx cuts 0x12345 to 2345.
  int value;
  std::u16string expected;
};

TEST(Format, IntegersAsMsvc) {
  const std::vector<IntCase> cases = {
      {u"%d", -42, u"-42"},
      {u"%i", 7, u"7"},
      {u"%5d|", 42, u"   42|"},
      {u"%-5d|", 42, u"42   |"},
      {u"%05d", -42, u"-0042"},
      {u"%+d", 5, u"+5"},
      {u"% d", 5, u" 5"},
      {u"%+u", 5, u"5"},
      {u"%.3d", 7, u"007"},
      {u"%08.3d", 7, u"     007"},  // a precision turns the 0 flag off
      {u"%.0d", 0, u""},
      {u"%u", -1, u"4294967295"},
      {u"%x", -1, u"ffffffff"},
      {u"%X", -255, u"FFFFFF01"},
      {u"%08X", 0xABC, u"00000ABC"},
      {u"%#x", 255, u"0xff"},
      {u"%#X", 255, u"0XFF"},
      {u"%#x", 0, u"0"},
      {u"%#010x", 255, u"0x000000ff"},
      {u"%o", 8, u"10"},
      {u"%#o", 8, u"010"},
      {u"%#.0o", 0, u"0"},
      {u"%hd", 65535, u"-1"},
      {u"%hu", -1, u"65535"},
      {u"%hx", 0x12345, u"2345"},
      {u"%hhd", 255, u"-1"},
      {u"%hhx", 0x1FF, u"ff"},
      {u"%ld", -1, u"-1"},  // Windows long is 32-bit
      {u"%lu", -1, u"4294967295"},
      {u"%lx", -1, u"ffffffff"},
      {u"%I32d", -3, u"-3"},
      {u"%p", 0x1234AB, u"001234AB"},
      {u"%12p|", 0x1234AB, u"    001234AB|"},
      {u"%c", 0x3042, u"\u3042"},
      {u"%3c|", u'x', u"  x|"},
      {u"%-3c|", u'x', u"x  |"},
      {u"%03c", u'x', u"00x"},
      {u"100%% %d", 1, u"100% 1"},
  };
  for (const IntCase& c : cases) EXPECT_EQ(Format(c.fmt, c.value), c.expected) << Narrow(c.fmt);
}

TEST(Format, WideIntegersAndStarArguments) {
  EXPECT_EQ(Format(u"%lld", std::numeric_limits<long long>::min()), u"-9223372036854775808");
  EXPECT_EQ(Format(u"%I64u", std::numeric_limits<std::uint64_t>::max()), u"18446744073709551615");
  EXPECT_EQ(Format(u"%I64X", std::uint64_t{0x123456789ABCDEF0}), u"123456789ABCDEF0");
  // The value is 8 to the 21st power, so its octal text is a 1 and 21 zeros, and # puts one more 0
  // in front.
  EXPECT_EQ(Format(u"%#llo", 0x8000000000000000ull), u"01000000000000000000000");
  // The low 32 bits of 1 << 40 are all zero, so reading size_t as a 32-bit value would print 0
  // here.
  EXPECT_EQ(Format(u"%zu %Iu", std::size_t{1} << 40, std::size_t{3}), u"1099511627776 3");
  EXPECT_EQ(Format(u"%jd", std::intmax_t{-5}), u"-5");
  EXPECT_EQ(Format(u"%*d|", 5, 42), u"   42|");
  EXPECT_EQ(Format(u"%*d|", -5, 42), u"42   |");  // a negative width means left-justified
  EXPECT_EQ(Format(u"%.*d|", 4, 42), u"0042|");
  EXPECT_EQ(Format(u"%.*d|", -1, 42), u"42|");  // a negative precision counts as none
  // The stars take their ints in order, width 6 and then precision 2, before the string is taken:
  // abcdef is cut to ab, then padded with four spaces.
  EXPECT_EQ(Format(u"%*.*s|", 6, 2, u"abcdef"), u"    ab|");
  // Arguments after a %n stay in step: the pointer is taken and nothing is written through it.
  int count = 77;
  EXPECT_EQ(Format(u"ab%ncd%d", &count, 5), u"abcd5");
  EXPECT_EQ(count, 77);
}

struct StringCase {
  const char16_t* fmt;
  // A null pointer prints as (null), and that text obeys precision and width like any other: %.3s
  // leaves (nu and %8s puts two spaces in front.
  const char16_t* value;
  std::u16string expected;
};

TEST(Format, WideStringsAsMsvc) {
  const std::vector<StringCase> cases = {
      {u"[%s]", u"\u65E5\u672C", u"[\u65E5\u672C]"},
      {u"%05s", u"ab", u"000ab"},  // MSVC pads strings with zeros too
      {u"%-5s|", u"ab", u"ab   |"},
      {u"%5s|", u"ab", u"   ab|"},
      {u"%.3s", u"abcdef", u"abc"},
      {u"%.0s|", u"abc", u"|"},
      {u"%ls %ws", u"x", u"x (null)"},
      {u"%s", nullptr, u"(null)"},
      {u"%.3s", nullptr, u"(nu"},
      {u"%8s|", nullptr, u"  (null)|"},
  };
  for (const StringCase& c : cases) {
    // The extra nullptr feeds the second conversion of the "%ls %ws" row; rows with a single
    // conversion leave it unread.
    EXPECT_EQ(Format(c.fmt, c.value, nullptr), c.expected) << Narrow(c.fmt);
  }
}

TEST(Format, PrecisionReadsNoFurtherThanItCounts) {
  // The precision equals the array's length, so a search for a terminator before counting would
  // read past the end.
  const char16_t wide[3] = {u'a', u'b', u'c'};  // no terminator
  EXPECT_EQ(Format(u"%.3s", wide), u"abc");
  const char narrow[4] = {'\x93', '\xFA', 'x', 'y'};  // no terminator
  kiv::codepage::UseAnsi(932);
  EXPECT_EQ(Format(u"%.2hs", narrow), u"\u65E5x");  // two characters, three bytes
  kiv::codepage::UseAnsi(0);
}

TEST(Format, NarrowArgumentsReadInTheAnsiCodePage) {
  kiv::codepage::UseAnsi(932);
  const char* japanese = "\x93\xFA\x96\x7B\x8C\xEA \xB1\x5C";  // "日本語 ｱ\" in cp932
  EXPECT_EQ(Format(u"%S", japanese), u"\u65E5\u672C\u8A9E \uFF71\\");
  EXPECT_EQ(Format(u"[%hs]", japanese), u"[\u65E5\u672C\u8A9E \uFF71\\]");
  // Six UTF-16 units leave six spaces of padding; counting the nine cp932 bytes would leave only
  // three.
  EXPECT_EQ(Format(u"%12S|", japanese), u"      \u65E5\u672C\u8A9E \uFF71\\|");  // width counts UTF-16 units
  EXPECT_EQ(Format(u"%S %lS", static_cast<const char*>(nullptr), u"w"), u"(null) w");
  // %C and %hc convert a single byte through code page 932, where B1 is U+FF71, while %lc takes
  // its value as a UTF-16 unit.
  EXPECT_EQ(Format(u"%C%hc%lc", 'A', 0xB1, 0x3042), u"A\uFF71\u3042");
  kiv::codepage::UseAnsi(1252);
  EXPECT_EQ(Format(u"%S", "caf\xE9 \x80"), u"caf\u00E9 \u20AC");
  kiv::codepage::UseAnsi(0);
}

struct FloatCase {
  const char16_t* fmt;
  double value;
  std::u16string expected;
};

TEST(Format, FloatsAsMsvc) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<FloatCase> cases = {
      {u"%f", 1.5, u"1.500000"},
      {u"%.2f", 2.675, u"2.67"},  // 2.675 is 2.67499999... in binary; correctly rounded
      {u"%.0f", 0.5, u"0"},
      {u"%.0f", 1.5, u"2"},
      {u"%e", 12345.678, u"1.234568e+04"},  // two-digit exponents since VS2015
      {u"%E", 1e-300, u"1.000000E-300"},
      {u"%g", 0.0001, u"0.0001"},
      {u"%g", 1e-5, u"1e-05"},
      {u"%G", 1e20, u"1E+20"},
      {u"%#g", 1.0, u"1.00000"},
      {u"%010.3f", -3.14159, u"-00003.142"},
      {u"%-8.1f|", 2.25, u"2.2     |"},
      {u"%+.1f", 0.0, u"+0.0"},
      {u"%a", 1.0, u"0x1.0000000000000p+0"},  // MSVC prints all 13 digits
      {u"%.2a", 1.0, u"0x1.00p+0"},
      {u"%A", -0.5, u"-0X1.0000000000000P-1"},
      {u"%f", inf, u"inf"},
      {u"%F", -inf, u"-INF"},
      {u"%+e", inf, u"+inf"},
      {u"%6f|", inf, u"   inf|"},
      {u"%f", nan, u"nan"},
      {u"%f", -std::nan("1"), u"-nan"},
      {u"%G", nan, u"NAN"},
  };
  for (const FloatCase& c : cases) EXPECT_EQ(Format(c.fmt, c.value), c.expected) << Narrow(c.fmt);
  // The NaN that 0/0 gives on x86 is MSVC's "indeterminate" one.
  volatile double zero = 0.0;
  // The volatile operand keeps the division at run time. The sign alone does not make a NaN
  // indeterminate: the negated std::nan("1") in the table differs in its payload and prints as
  // plain -nan.
  EXPECT_EQ(Format(u"%f", zero / zero), u"-nan(ind)");
  EXPECT_EQ(Format(u"%Lf %.1f", 2.5, 1.0), u"2.500000 1.0");  // MSVC: long double is double
  // One digit, the point and 400 decimals make 402 units, so a long precision must not be cut
  // short.
  EXPECT_EQ(Format(u"%.400f", 1.0).size(), 402u);
}

TEST(Format, UnknownConversionsAreCopied) {
  // An unknown conversion takes no argument, so the 3 is still there for %d.
  EXPECT_EQ(Format(u"%y%d", 3), u"%y3");
  EXPECT_EQ(Format(u"end %"), u"end %");
  EXPECT_EQ(Format(u"end %-5"), u"end %-5");
}

struct BoundCase {
  // The cap counts the terminator: ab-12 has five units and fits from a cap of 6 upwards, and
  // anything smaller returns -1.
  std::size_t cap;
  int result;
  std::u16string contents;
};

TEST(FormatInto, NeverWritesPastCapAndAlwaysTerminates) {
  const std::vector<BoundCase> cases = {
      {10, 5, u"ab-12"},
      {6, 5, u"ab-12"},
      {5, -1, u"ab-1"},  // _vsnwprintf would write all 5 units without a terminator
      {2, -1, u"a"},
      {1, -1, u""},
  };
  for (const BoundCase& c : cases) {
    std::u16string buf(12, u'#');
    EXPECT_EQ(FormatInto(buf.data(), c.cap, u"%s-%d", u"ab", 12), c.result) << c.cap;
    EXPECT_EQ(std::u16string(buf.c_str()), c.contents) << c.cap;
    // The units from cap onwards must still hold the marker; for a cap of 5 that is the last seven
    // of twelve.
    EXPECT_EQ(buf.substr(c.cap), std::u16string(12 - c.cap, u'#')) << "written past cap " << c.cap;
  }
  char16_t untouched = u'#';
  // With a cap of 0 there is no room even for a terminator, so the buffer must stay as it was.
  EXPECT_EQ(FormatInto(&untouched, 0, u"x"), -1);
  EXPECT_EQ(untouched, u'#');
  // Padding and long arguments are cut at the bound too.
  std::u16string buf(8, u'#');
  EXPECT_EQ(FormatInto(buf.data(), 4, u"%100d", 1), -1);
  // The explicit length of 8 carries the comparison past the embedded terminator to the four
  // untouched markers.
  EXPECT_EQ(buf, std::u16string(u"   \0####", 8));
}

}  // namespace
