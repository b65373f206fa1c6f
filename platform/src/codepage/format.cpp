/*
 * Formats printf-style UTF-16 text with MSVC's conventions, either into a growing string or into a
 * bounded buffer. Render walks the format, copies literal runs, and has ParseDirective turn each
 * '%' sequence into a Directive; the conversion character then picks a formatter. The formatters
 * take their arguments from one shared va_list, so arguments must be fetched in exactly the order
 * the format names them. Text goes out through Emit, which pads, or directly to Output, which cuts
 * at the buffer's end but keeps counting. The public functions differ only in where the text goes
 * and how the arguments arrive.
 */
#include "platform/codepage/format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/codepage/codepage.h"

namespace kiv::text {
namespace {

// Collects the text either in a string or in a caller's bounded buffer; counts every unit so
// that a cut can be reported.
class Output {
 public:
  explicit Output(std::u16string& text) : text_(&text) {}
  Output(char16_t* buf, std::size_t cap) : buf_(buf), cap_(cap) {}

  void Put(char16_t c) { Fill(c, 1); }

  // In buffer mode only the part that fits is copied, but length_ grows by the full size. With cap
  // 4, "hello" stores "hel" and counts 5; Room() is 0 from then on, so later text cannot land
  // after the cut.
  void Put(std::u16string_view s) {
    if (text_) {
      text_->append(s);
    } else if (Room() > 0) {
      std::copy_n(s.data(), std::min(s.size(), Room()), buf_ + length_);
    }
    length_ += s.size();
  }

  void Fill(char16_t c, std::size_t n) {
    if (text_) {
      text_->append(n, c);
    } else if (Room() > 0) {
      std::fill_n(buf_ + length_, std::min(n, Room()), c);
    }
    length_ += n;
  }

  void Terminate() {
    // After a cut length_ lies beyond the buffer, so the terminator goes to the last slot instead.
    // A zero cap leaves no slot to write.
    if (!text_ && cap_ > 0) buf_[std::min(length_, cap_ - 1)] = u'\0';
  }

  std::size_t Length() const { return length_; }

 private:
  // Units that may still be written, keeping one for the terminator.
  std::size_t Room() const { return length_ + 1 < cap_ ? cap_ - 1 - length_ : 0; }

  // Non-null selects string mode; buf_ and cap_ are then unused.
  std::u16string* text_ = nullptr;
  char16_t* buf_ = nullptr;
  std::size_t cap_ = 0;
  std::size_t length_ = 0;
};

// None, Long, LongDouble and Wide all read a 32-bit integer in integer conversions. For strings
// and characters, Short, Long and Wide choose between narrow and wide text.
enum class Length { None, Char, Short, Long, LongLong, LongDouble, Size, Wide };

struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  std::size_t width = 0;
  int precision = -1;  // negative: none given
  Length length = Length::None;
  char16_t conversion = 0;
};

// Widths and precisions stop growing here; n * 10 + 9 stays within int.
constexpr int kMaxField = 100000000;

// Leaves p on the first non-digit. Without digits the result is 0, so "%.f" means precision 0 and
// a missing width means no padding.
int ReadNumber(const char16_t*& p) {
  int n = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) n = std::min(n * 10 + (*p - u'0'), kMaxField);
  return n;
}

// Parses flags, width, precision and length after the '%'; p ends on the conversion character.
Directive ParseDirective(const char16_t*& p, va_list* ap) {
  Directive directive;
  // Flags may come in any order and repeat. A leading 0 is taken here, so "%08d" yields the zero
  // flag and width 8.
  for (;; ++p) {
    if (*p == u'-') directive.left = true;
    else if (*p == u'+') directive.plus = true;
    else if (*p == u' ') directive.space = true;
    else if (*p == u'#') directive.alt = true;
    else if (*p == u'0') directive.zero = true;
    else break;
  }
  if (*p == u'*') {
    ++p;
    const int w = va_arg(*ap, int);
    if (w < 0) directive.left = true;
    // Negated as unsigned because INT_MIN has no positive int. An argument of -5 gives left
    // alignment and width 5.
    const unsigned magnitude = w < 0 ? 0u - static_cast<unsigned>(w) : static_cast<unsigned>(w);
    directive.width = std::min<unsigned>(magnitude, kMaxField);
  } else {
    directive.width = static_cast<std::size_t>(ReadNumber(p));
  }
  if (*p == u'.') {
    ++p;
    if (*p == u'*') {
      ++p;
      // A negative argument stays negative, which the formatters read as no precision given.
      directive.precision = std::min(va_arg(*ap, int), kMaxField);
    } else {
      directive.precision = ReadNumber(p);
    }
  }
  switch (*p) {
    case u'h':
      directive.length = p[1] == u'h' ? Length::Char : Length::Short;
      p += directive.length == Length::Char ? 2 : 1;
      break;
    case u'l':
      directive.length = p[1] == u'l' ? Length::LongLong : Length::Long;
      p += directive.length == Length::LongLong ? 2 : 1;
      break;
    case u'I':
      // p[2] is read only when p[1] matched, so a format ending right after 'I' is not read past
      // its terminator.
      if (p[1] == u'6' && p[2] == u'4') {
        directive.length = Length::LongLong;
        p += 3;
      } else if (p[1] == u'3' && p[2] == u'2') {
        directive.length = Length::Long;
        p += 3;
      } else {
        directive.length = Length::Size;
        ++p;
      }
      break;
    case u'j':
      directive.length = Length::LongLong;
      ++p;
      break;
    case u'z':
    case u't':
      directive.length = Length::Size;
      ++p;
      break;
    case u'L':
      directive.length = Length::LongDouble;
      ++p;
      break;
    case u'w':
      directive.length = Length::Wide;
      ++p;
      break;
    default:
      break;
  }
  // This can be the terminator when the format ends inside a directive; Render checks for it
  // before moving on.
  directive.conversion = *p;
  return directive;
}

// Pads to the width, keeping a sign or 0x ahead of any zeros. For width 6, prefix "-" and body
// "42", the left flag gives "-42" and three blanks, the zero flag gives "-00042", and otherwise
// three blanks come before "-42". The left flag overrides the zero flag, and zeroPads lets the
// caller rule zeros out.
void Emit(Output& out, const Directive& directive, std::u16string_view prefix, std::u16string_view body, bool zeroPads) {
  const std::size_t length = prefix.size() + body.size();
  const std::size_t pad = directive.width > length ? directive.width - length : 0;
  if (directive.left) {
    out.Put(prefix);
    out.Put(body);
    out.Fill(u' ', pad);
  } else if (directive.zero && zeroPads) {
    out.Put(prefix);
    out.Fill(u'0', pad);
    out.Put(body);
  } else {
    out.Fill(u' ', pad);
    out.Put(prefix);
    out.Put(body);
  }
}

// Variadic calls promote types smaller than int, so these are fetched at the promoted width and
// then narrowed: 300 under "%hhu" prints 44. Fetching the wrong width would throw off the
// arguments that follow.
std::uint64_t FetchUnsigned(va_list* ap, Length length) {
  switch (length) {
    case Length::Char: return static_cast<unsigned char>(va_arg(*ap, unsigned));
    case Length::Short: return static_cast<unsigned short>(va_arg(*ap, unsigned));
    case Length::LongLong: return va_arg(*ap, unsigned long long);
    case Length::Size: return va_arg(*ap, std::size_t);
    default: return va_arg(*ap, unsigned);  // int and the system's 32-bit long
  }
}

std::int64_t FetchSigned(va_list* ap, Length length) {
  switch (length) {
    case Length::Char: return static_cast<signed char>(va_arg(*ap, int));
    case Length::Short: return static_cast<short>(va_arg(*ap, int));
    case Length::LongLong: return va_arg(*ap, long long);
    case Length::Size: return va_arg(*ap, std::ptrdiff_t);
    default: return va_arg(*ap, int);
  }
}

void FormatInteger(Output& out, const Directive& directive, va_list* ap) {
  const char16_t conv = directive.conversion;
  const bool isSigned = conv == u'd' || conv == u'i';
  bool negative = false;
  std::uint64_t value = 0;
  if (isSigned) {
    const std::int64_t v = FetchSigned(ap, directive.length);
    negative = v < 0;
    // Negating in unsigned arithmetic also holds for the smallest 64-bit value, whose magnitude
    // does not fit in int64_t.
    value = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  } else {
    value = FetchUnsigned(ap, directive.length);
  }
  const unsigned base = conv == u'o' ? 8 : (conv == u'x' || conv == u'X') ? 16 : 10;
  const char* digitSet = conv == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";

  std::array<char16_t, 24> digits{};  // 64 bits in octal take 22
  std::size_t n = 0;
  // Digits come out lowest first, so they fill the array from its end. Zero produces none here;
  // the minimum digit count below supplies its "0".
  for (std::uint64_t v = value; v != 0; v /= base) digits[digits.size() - ++n] = digitSet[v % base];
  std::u16string body;
  // Without a precision at least one digit is printed; "%.5d" turns 42 into "00042", and "%.0d"
  // prints no digits for 0.
  const std::size_t minDigits = directive.precision < 0 ? 1 : static_cast<std::size_t>(directive.precision);
  if (minDigits > n) body.assign(minDigits - n, u'0');
  body.append(digits.data() + digits.size() - n, n);
  // Adds a zero only if none leads already: 8 prints as "010", while 0 stays "0" and even "%#.0o"
  // of 0 gives "0".
  if (conv == u'o' && directive.alt && (body.empty() || body[0] != u'0')) body.insert(body.begin(), u'0');

  std::u16string_view prefix;
  if (negative) prefix = u"-";
  else if (isSigned && directive.plus) prefix = u"+";
  else if (isSigned && directive.space) prefix = u" ";
  else if (directive.alt && value != 0 && conv == u'x') prefix = u"0x";
  else if (directive.alt && value != 0 && conv == u'X') prefix = u"0X";
  // A precision sets the digit count itself, so the 0 flag no longer pads.
  Emit(out, directive, prefix, body, directive.precision < 0);
}

// Handles are 32-bit values in this system, so %p prints 8 digits as 32-bit Windows does.
void FormatPointer(Output& out, const Directive& directive, va_list* ap) {
  const std::uint32_t value = va_arg(*ap, unsigned);
  std::array<char16_t, 8> digits{};
  // The lowest hex digit goes into the last slot, and leading zeros are kept: 0x1234 becomes
  // "00001234".
  for (std::size_t i = 0; i < digits.size(); ++i) {
    digits[digits.size() - 1 - i] = u"0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
  }
  Emit(out, directive, {}, {digits.data(), digits.size()}, true);
}

// MSVC's spellings, which differ from glibc's "-nan": the x86 default NaN (sign set, quiet,
// empty payload) is the "indeterminate" one.
std::u16string NonFiniteText(double v, const Directive& directive) {
  // Works on the bits because a NaN's sign and payload cannot be told apart by comparing values.
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const bool sign = bits >> 63;
  const std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 51;
  std::u16string text = sign ? u"-" : directive.plus ? u"+" : directive.space ? u" " : u"";
  if (std::isinf(v)) text += u"inf";
  else if (!(mantissa & kQuietBit)) text += u"nan(snan)";
  else if (sign && mantissa == kQuietBit) text += u"nan(ind)";
  else text += u"nan";
  // An uppercase conversion raises the whole text, so "%F" gives "INF" or "NAN(IND)".
  if (directive.conversion >= u'A' && directive.conversion <= u'Z') {
    for (char16_t& c : text) c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  }
  return text;
}

void FormatFloat(Output& out, const Directive& directive, va_list* ap) {
  // MSVC's long double is double, so %Lf takes a double as the system's code passes it.
  const double v = va_arg(*ap, double);
  if (!std::isfinite(v)) {
    // Zero padding is off here, so "%05f" of infinity gets blanks in front rather than zeros.
    Emit(out, directive, {}, NonFiniteText(v, directive), false);
    return;
  }
  // The C library gives the digits: since VS2015 MSVC rounds correctly and writes two-digit
  // exponents as C99 does. Only %a differs: MSVC writes all 13 hex digits unless told fewer.
  int precision = directive.precision;
  if (precision < 0 && (directive.conversion == u'a' || directive.conversion == u'A')) precision = 13;
  // The longest format is '%', five flags, "*.*" and the conversion, 10 characters; the
  // zero-filled array supplies the terminator. Length modifiers are left out because v is always a
  // double.
  std::array<char, 12> narrowFormat{};
  std::size_t n = 0;
  narrowFormat[n++] = '%';
  if (directive.left) narrowFormat[n++] = '-';
  if (directive.plus) narrowFormat[n++] = '+';
  if (directive.space) narrowFormat[n++] = ' ';
  if (directive.alt) narrowFormat[n++] = '#';
  if (directive.zero) narrowFormat[n++] = '0';
  narrowFormat[n++] = '*';
  narrowFormat[n++] = '.';
  // A precision still negative is passed through, and snprintf treats it as not given, which means
  // six for "%f".
  narrowFormat[n++] = '*';
  narrowFormat[n++] = static_cast<char>(directive.conversion);
  const int width = static_cast<int>(std::min<std::size_t>(directive.width, kMaxField));

  std::array<char, 512> small{};
  std::string large;
  const char* digits = small.data();
  // snprintf returns the length it needed, so a result of 512 or more, as from "%.600f", is
  // formatted again into a string of the exact size plus terminator. A negative result means
  // failure and prints nothing, since the copy loop never runs.
  int length = std::snprintf(small.data(), small.size(), narrowFormat.data(), width, precision, v);
  if (length >= static_cast<int>(small.size())) {
    large.resize(static_cast<std::size_t>(length) + 1);
    length = std::snprintf(large.data(), large.size(), narrowFormat.data(), width, precision, v);
    digits = large.data();
  }
  for (int i = 0; i < length; ++i) out.Put(static_cast<char16_t>(static_cast<unsigned char>(digits[i])));
}

// In this wide formatter plain %s and %c take wide text while plain %S and %C take narrow text.
// The h, l and w modifiers override the letter: "%hs" is narrow and "%lS" is wide.
bool IsNarrow(const Directive& directive) {
  if (directive.length == Length::Short) return true;
  if (directive.length == Length::Long || directive.length == Length::Wide) return false;
  return directive.conversion == u'S' || directive.conversion == u'C';
}

void FormatChar(Output& out, const Directive& directive, va_list* ap) {
  // A character argument arrives promoted to int in both the narrow and the wide case.
  const int c = va_arg(*ap, int);
  if (IsNarrow(directive)) {
    const char byte = static_cast<char>(c);
    Emit(out, directive, {}, codepage::AnsiToUtf16({&byte, 1}), true);
  } else {
    const char16_t unit = static_cast<char16_t>(c);
    Emit(out, directive, {}, {&unit, 1}, true);
  }
}

// The precision of a narrow string counts characters; a two-byte character is taken whole and
// nothing past the counted characters is read.
std::size_t NarrowPrefixBytes(const char* s, int precision) {
  if (precision < 0) return std::strlen(s);
  const win::UINT cp = codepage::Ansi();
  std::size_t bytes = 0;
  for (int chars = 0; chars < precision && s[bytes] != '\0'; ++chars) {
    // A lead byte directly before the terminator counts as a single byte, so the scan cannot step
    // over the terminator. With precision 2, a two-byte character followed by "A" gives 3 bytes.
    const bool pair = codepage::IsLeadByte(static_cast<std::uint8_t>(s[bytes]), cp) && s[bytes + 1] != '\0';
    bytes += pair ? 2 : 1;
  }
  return bytes;
}

void FormatString(Output& out, const Directive& directive, va_list* ap) {
  constexpr std::u16string_view kNull = u"(null)";
  const std::size_t limit = directive.precision < 0 ? SIZE_MAX : static_cast<std::size_t>(directive.precision);
  if (IsNarrow(directive)) {
    const char* s = va_arg(*ap, const char*);
    if (!s) {
      // The precision cuts the placeholder too: "%.3s" of a null pointer prints "(nu".
      Emit(out, directive, {}, kNull.substr(0, limit), true);
      return;
    }
    Emit(out, directive, {}, codepage::AnsiToUtf16({s, NarrowPrefixBytes(s, directive.precision)}), true);
    return;
  }
  const char16_t* s = va_arg(*ap, const char16_t*);
  if (!s) {
    Emit(out, directive, {}, kNull.substr(0, limit), true);
    return;
  }
  // The limit is tested before the unit is read, so with a precision the string needs no
  // terminator within that many units.
  std::size_t n = 0;
  while (n < limit && s[n] != u'\0') ++n;
  Emit(out, directive, {}, {s, n}, true);
}

// The list is passed by pointer so that each va_arg in a helper moves the same list on for the
// next directive.
void Render(Output& out, const char16_t* fmt, va_list* ap) {
  // A null format produces no text, so FormatV returns an empty string.
  if (!fmt) return;
  for (const char16_t* p = fmt; *p != u'\0'; ++p) {
    if (*p != u'%') {
      // Gathers literal text up to the next '%' or the end into one Put. p stops on the run's last
      // character because the loop's ++p steps past it.
      const char16_t* run = p;
      while (p[1] != u'\0' && p[1] != u'%') ++p;
      out.Put(std::u16string_view(run, static_cast<std::size_t>(p - run + 1)));
      continue;
    }
    const char16_t* start = p++;
    // Must run before the value is fetched, since '*' widths and precisions take their arguments
    // first.
    const Directive directive = ParseDirective(p, ap);
    switch (directive.conversion) {
      case u'd': case u'i': case u'u': case u'o': case u'x': case u'X':
        FormatInteger(out, directive, ap);
        break;
      case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'a': case u'A':
        FormatFloat(out, directive, ap);
        break;
      case u'c': case u'C':
        FormatChar(out, directive, ap);
        break;
      case u's': case u'S':
        FormatString(out, directive, ap);
        break;
      case u'p':
        FormatPointer(out, directive, ap);
        break;
      // The argument is still taken, so the directives after it read their own arguments.
      case u'n':
        // Writing a count through an argument pointer is how format strings get exploited.
        (void)va_arg(*ap, void*);
        break;
      case u'%':
        out.Put(u'%');
        break;
      // The format ended inside a directive: its text is printed as it stands, and returning here
      // keeps the loop's ++p from stepping past the terminator.
      case u'\0':
        out.Put(std::u16string_view(start, static_cast<std::size_t>(p - start)));
        return;
      default:
        // An unknown conversion is copied out whole, from '%' through its letter, and takes no
        // value argument.
        out.Put(std::u16string_view(start, static_cast<std::size_t>(p - start + 1)));
        break;
    }
  }
}

}  // namespace

std::u16string FormatV(const char16_t* fmt, va_list ap) {
  std::u16string text;
  Output out(text);
  va_list args;
  // Render needs a va_list pointer, but a va_list parameter may have decayed from an array, so its
  // address can have the wrong type. The copy avoids that and leaves the caller's list where it
  // was.
  va_copy(args, ap);
  Render(out, fmt, &args);
  va_end(args);
  return text;
}

std::u16string Format(const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::u16string text = FormatV(fmt, ap);
  va_end(ap);
  return text;
}

int FormatIntoV(char16_t* buf, std::size_t cap, const char16_t* fmt, va_list ap) {
  Output out(buf, cap);
  va_list args;
  va_copy(args, ap);
  Render(out, fmt, &args);
  va_end(args);
  out.Terminate();
  // Length() counts the uncut text, so -1 reports a cut: with cap 4, "abc" returns 3, while "abcd"
  // returns -1 and leaves "abc" in the buffer. A cap of 0 returns -1 as well.
  return out.Length() < cap && out.Length() <= INT_MAX ? static_cast<int>(out.Length()) : -1;
}

int FormatInto(char16_t* buf, std::size_t cap, const char16_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = FormatIntoV(buf, cap, fmt, ap);
  va_end(ap);
  return n;
}

}  // namespace kiv::text
