// Value checks and display formats, with the rules the terminal runtime applies.
#include <string>

#include "addin/column_width.h"
#include "common/date.h"
#include "common/display_width.h"
#include "common/number_format.h"
#include "common/text_check.h"
#include "kivsub/kivsub.h"
#include "platform/profile/profile.h"
#include "state.h"
#include "trace.h"

using namespace kiv::kivsub;

namespace {

struct NumberParts {
  std::uint16_t integerLength = 0;
  std::uint16_t decimalLength = 0;
  int negative = 0;
};

NumberParts PartsOf(const char16_t* number) {
  NumberParts parts;
  kiv::cmn::KivCheck_GetDoubleLen(Arg(number), &parts.integerLength, &parts.decimalLength, &parts.negative);
  return parts;
}

// The system's number formatter takes at most 9 decimal digits.
constexpr std::int32_t kMaxDecimals = 9;

}  // namespace

extern "C" {

int32_t KivSub_CheckDate(const char16_t* text) { return text != nullptr ? kiv::cmn::KivDate_CheckDate(text) : 0; }
int32_t KivSub_CheckTime(const char16_t* text) { return text != nullptr ? kiv::cmn::KivDate_CheckTime(text) : 0; }
int32_t KivSub_CheckLong(const char16_t* text) { return text != nullptr ? kiv::cmn::KivCheck_Long(text) : 0; }
int32_t KivSub_CheckDouble(const char16_t* text) { return text != nullptr ? kiv::cmn::KivCheck_Double(text) : 0; }

int32_t KivSub_CheckChar(const char16_t* text, const char16_t* allowed) {
  if (Arg(text).empty() || Arg(allowed).empty()) return 1;
  return kiv::cmn::KivCheck_Char(text, allowed);
}

int32_t KivSub_GetDoubleIntLen(const char16_t* number) { return PartsOf(number).integerLength; }
int32_t KivSub_GetDoubleDecimalLen(const char16_t* number) { return PartsOf(number).decimalLength; }
int32_t KivSub_GetDoubleMinus(const char16_t* number) { return PartsOf(number).negative; }

KivSubText KivSub_FormatComma(const char16_t* number, int32_t digits) {
  std::u16string out;
  if (digits < 0 || digits > kMaxDecimals || !kiv::cmn::KivFormat_Comma(out, number, static_cast<std::uint32_t>(digits)))
    out.clear();
  return MakeText(out);
}

KivSubText KivSub_FormatDate(const char16_t* text) {
  struct Format {
    std::size_t length;
    const char16_t* pattern;
  };
  static constexpr Format kFormats[] = {{4, u"%HH:%MM"},
                                        {6, u"%HH:%MM:%SS"},
                                        {8, u"%Y/%M/%D(%w)"},
                                        {12, u"%Y/%M/%D(%w) %HH:%MM"},
                                        {14, u"%Y/%M/%D(%w) %HH:%MM:%SS"}};
  const std::u16string_view value = Arg(text);
  std::u16string out;
  auto appSheet = AppSheetPath();
  if (!appSheet) return MakeText(out);
  std::u16string week(4096, u'\0');
  week.resize(win::GetPrivateProfileString(u"FORMAT", u"WEEK", u"Su,Mo,Tu,We,Th,Fr,Sa", week.data(), 4096,
                                           appSheet->c_str()));
  kiv::cmn::KivDate_SetWeek(week);
  for (const Format& f : kFormats)
    if (f.length == value.size()) kiv::cmn::KivDate_Format(value, f.pattern, out);
  return MakeText(out);
}

KivSubText KivSub_FormatTime(const char16_t* text) {
  const std::u16string_view value = Arg(text);
  if (value.empty()) return MakeText(value);
  const std::size_t hour = std::min<std::size_t>(2, value.size());
  return MakeText(std::u16string(value.substr(0, hour)) + u":" + std::u16string(value.substr(hour)));
}

int32_t KivSub_GetDispLen(const char16_t* text) {
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub_GetDispLen", u"%s", Arg(text).data());
  const std::int32_t width = kiv::cmn::Kiv_GetDispLen(Arg(text));
  KIVSUB_TRACE_END(kSourceKivSub, u"%d", width);
  return width;
}

double KivSub_MM2ColumnWidth(double millimetres, double fontSize) {
  return kiv::addin::MM2ColumnWidth(millimetres, fontSize);
}

}  // extern "C"
