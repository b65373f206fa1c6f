// Text formats: padding, zero suppression, date completion, thousands separators, locale dates
// and times, one format by request, key captions.
#include <array>
#include <string>

#include "numbers.h"
#include "output.h"
#include "platform/clock/systemtime.h"
#include "platform/codepage/format.h"
#include "platform/machine/locale.h"
#include "qdcmn/qdcmn.h"

namespace qdcmn {
namespace {

struct KeyCaption {
  win::BYTE key;
  const char16_t* caption;
  bool arrow;
};

constexpr auto kKeyCaptions = std::to_array<KeyCaption>({
    {0x60, u"0", false}, {0x61, u"1", false}, {0x62, u"2", false}, {0x63, u"3", false},
    {0x64, u"4", false}, {0x65, u"5", false}, {0x66, u"6", false}, {0x67, u"7", false},
    {0x68, u"8", false}, {0x69, u"9", false}, {0x70, u"F1", false}, {0x71, u"F2", false},
    {0x72, u"F3", false}, {0x73, u"F4", false}, {0x74, u"F5", false}, {0x75, u"F6", false},
    {0x76, u"F7", false}, {0x77, u"F8", false}, {0x0D, u"ENT", false}, {0x26, u"\u2191", true},
    {0x28, u"\u2193", true}, {0x25, u"\u2190", true}, {0x27, u"\u2192", true}, {0x0C, u"CLR", false},
    {0x08, u"BS", false}, {0xA4, u"L", false}, {0xA5, u"R", false},
});
static_assert(kKeyCaptions.size() == 27);

std::u16string_view Caption(win::BYTE key) {
  if (key == 0) return {};
  for (const KeyCaption& entry : kKeyCaptions) {
    if (entry.key != key) continue;
    // The arrow symbols exist only in the Japanese system fonts.
    if (entry.arrow && kiv::locale::EnglishCountryName() != u"Japan") return {};
    return entry.caption;
  }
  return {};
}

win::BOOL Pad(char16_t* buffer, const char16_t* text, int width, char16_t fill, bool alignRight) {
  if (width < 0) return Refuse();
  std::u16string value(View(text));
  if (value.size() < static_cast<std::size_t>(width)) {
    const std::u16string padding(static_cast<std::size_t>(width) - value.size(), fill);
    value = alignRight ? padding + value : value + padding;
  }
  return Put(buffer, value);
}

std::u16string CurrentDate() {
  char16_t today[16];
  QDDate_GetToday(today);
  return today;
}

win::BOOL SuppressZero(char16_t* buffer, std::u16string_view value) {
  std::size_t i = 0;
  while (i + 1 < value.size() && value[i] == u'0' && value[i + 1] != u'.') ++i;
  return Put(buffer, value.substr(i));
}

win::BOOL PadDate(char16_t* buffer, std::u16string_view value) {
  const std::u16string today = CurrentDate();
  switch (value.size()) {
    case 4: {
      std::u16string year = today.substr(0, 4);
      // A month and day before today's lie in the coming year.
      if (value < std::u16string_view(today).substr(4, 4)) {
        char16_t next[16];
        kiv::text::FormatInto(next, 16, u"%04d", IntegerValue(year) + 1);
        year = next;
      }
      return Put(buffer, year + std::u16string(value));
    }
    case 6: return Put(buffer, today.substr(0, 2) + std::u16string(value));
    case 8: return Put(buffer, value);
    default:
      Put(buffer, value);
      return Refuse();
  }
}

win::BOOL Comma(char16_t* buffer, std::u16string_view value, int decimals) {
  if (value.empty()) value = u"0";
  const auto formatted = IsIntegerText(value) || IsDecimalText(value) ? kiv::locale::FormatNumber(value, decimals)
                                                                      : std::nullopt;
  if (!formatted) {
    if (buffer != nullptr) buffer[0] = 0;
    return Refuse();
  }
  return Put(buffer, *formatted);
}

win::BOOL DateFormat(char16_t* buffer, const char16_t* picture, std::u16string_view date) {
  if (!ValidDateDayNumber(date)) return Refuse();
  if (picture == nullptr) return Put(buffer, date);
  const std::int32_t value = IntegerValue(date);
  win::SYSTEMTIME day{};
  day.wYear = static_cast<win::WORD>(value / 10000);
  day.wMonth = static_cast<win::WORD>(value / 100 % 100);
  day.wDay = static_cast<win::WORD>(value % 100);
  const auto formatted = kiv::locale::FormatDate(day, picture);
  if (!formatted) return Refuse();
  return Put(buffer, *formatted);
}

win::BOOL TimeFormat(char16_t* buffer, const char16_t* picture, std::u16string_view time) {
  const bool digits = time.size() == 6 && time.find_first_not_of(u"0123456789") == std::u16string_view::npos;
  if (!digits) return Refuse();
  win::SYSTEMTIME at{};
  at.wHour = static_cast<win::WORD>((time[0] - u'0') * 10 + (time[1] - u'0'));
  at.wMinute = static_cast<win::WORD>((time[2] - u'0') * 10 + (time[3] - u'0'));
  at.wSecond = static_cast<win::WORD>((time[4] - u'0') * 10 + (time[5] - u'0'));
  if (at.wHour > 23 || at.wMinute > 59 || at.wSecond > 59) return Refuse();
  if (picture == nullptr) return Put(buffer, time);
  const auto formatted = kiv::locale::FormatTime(at, picture);
  if (!formatted) return Refuse();
  return Put(buffer, *formatted);
}

}  // namespace
}  // namespace qdcmn

using namespace qdcmn;

extern "C" {

win::BOOL QDFormat_PadSpaceLeft(char16_t* buffer, const char16_t* text, int width) {
  return Pad(buffer, text, width, u' ', true);
}

win::BOOL QDFormat_PadSpaceRight(char16_t* buffer, const char16_t* text, int width) {
  return Pad(buffer, text, width, u' ', false);
}

win::BOOL QDFormat_PadZero(char16_t* buffer, const char16_t* text, int width) {
  return Pad(buffer, text, width, u'0', true);
}

win::BOOL QDFormat_PadDate(char16_t* buffer, const char16_t* text) { return PadDate(buffer, View(text)); }

win::BOOL QDFormat_SuppressZero(char16_t* buffer, const char16_t* text) { return SuppressZero(buffer, View(text)); }

win::BOOL QDFormat_Comma(char16_t* buffer, const char16_t* text, int decimals) {
  return Comma(buffer, View(text), decimals);
}

win::BOOL QDFormat_Date(char16_t* buffer, const char16_t* picture, const char16_t* date) {
  return DateFormat(buffer, picture, View(date));
}

win::BOOL QDFormat_Time(char16_t* buffer, const char16_t* picture, const char16_t* time) {
  return TimeFormat(buffer, picture, View(time));
}

win::BOOL QDFormat_GetFormatText(char16_t* buffer, const char16_t* text, const QdFormatSpec* request) {
  const std::u16string_view value = View(text);
  if (request == nullptr) return Put(buffer, value);
  const win::WORD flags = request->flags;
  if (flags & kQdFmtZeroPad) {
    if (request->zeroWidth == 255) return Refuse();
    return QDFormat_PadZero(buffer, text, request->zeroWidth);
  }
  if (flags & kQdFmtSuppressZero) return SuppressZero(buffer, value);
  if (flags & kQdFmtPadDate) return PadDate(buffer, value);
  if (flags & kQdFmtComma) return Comma(buffer, value, request->decimals == 255 ? 0 : request->decimals);
  if (flags & (kQdFmtDate | kQdFmtTime)) {
    if (request->picture == nullptr) {
      Put(buffer, value);
      return Refuse();
    }
    return flags & kQdFmtDate ? DateFormat(buffer, request->picture, value) : TimeFormat(buffer, request->picture, value);
  }
  return Put(buffer, value);
}

win::BOOL QDFormat_Key(char16_t* buffer, const char16_t* text, win::DWORD keyCode, win::DWORD flags) {
  const std::u16string value(View(text));
  if ((flags & 0xFFFF) == 0) return Put(buffer, value);
  const std::u16string caption(Caption(static_cast<win::BYTE>(keyCode & 0xFF)));
  const std::u16string blank = flags & 0x100 ? u" " : u"";
  const std::u16string amp = (flags & 0x200) && caption.size() == 1 ? u"&" : u"";
  const bool captionLast = (flags & 0x01) == 0 && (flags & 0x02) != 0;
  std::u16string out;
  if (!captionLast) {
    if (flags & 0x10) out = u"(" + amp + caption + u")" + blank + value;
    else if (flags & 0x20) out = amp + caption + u"." + blank + value;
    else if (flags & 0x40) out = amp + caption + u":" + blank + value;
    else out = amp + caption + blank + value;
  } else {
    if (flags & 0x10) out = value + blank + u"(" + amp + caption + u")";
    else if (flags & 0x20) out = value + blank + u"." + amp + caption;
    else if (flags & 0x40) out = value + blank + u":" + amp + caption;
    else out = value + blank + amp + caption;
  }
  return Put(buffer, out);
}

}  // extern "C"
