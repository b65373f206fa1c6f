#include "value_format.h"

#include "common/date.h"
#include "common/display_width.h"
#include "common/number_format.h"
#include "common/text_check.h"
#include "platform/text/text.h"

namespace kivprt {
namespace {

// Decimals of a plain number as written ("12.50" has 2); 0 for anything else.
std::uint32_t WrittenDecimals(const std::u16string& value) {
  if (value.empty() || kiv::cmn::KivCheck_Double(value.c_str()) != 1) return 0;
  std::uint16_t integers = 0, decimals = 0;
  int negative = 0;
  kiv::cmn::KivCheck_GetDoubleLen(value, &integers, &decimals, &negative);
  return value.find(u'.') == std::u16string::npos ? 0 : decimals;
}

std::u16string WithTimeColons(std::u16string_view value) {
  std::u16string out(value);
  if (out.size() == 4) out.insert(2, 1, u':');
  else if (out.size() == 6) out.insert(4, 1, u':').insert(2, 1, u':');
  return out;
}

}  // namespace

std::u16string ApplyFormat(std::u16string_view format, std::u16string_view value) {
  const std::size_t comma = format.find(u',');
  const std::u16string_view keyword = format.substr(0, comma);
  const std::u16string_view parameter =
      comma == std::u16string_view::npos ? std::u16string_view() : format.substr(comma + 1);
  const std::u16string text(value);
  if (kiv::text::EqualsNoCase(keyword, u"COMMA")) {
    const std::uint32_t decimals =
        comma == std::u16string_view::npos ? WrittenDecimals(text) : kiv::text::ParseULong(parameter);
    std::u16string out;
    return kiv::cmn::KivFormat_Comma(out, text.c_str(), decimals) == 1 ? out : std::u16string();
  }
  if (kiv::text::EqualsNoCase(keyword, u"DATE")) {
    std::u16string out;
    kiv::cmn::KivDate_Format(text, parameter.substr(0, parameter.find(u',')), out);
    return out;
  }
  if (kiv::text::EqualsNoCase(keyword, u"TIME")) return WithTimeColons(value);
  return text;
}

std::u16string Pad(std::u16string value, std::uint16_t lenb, char16_t align) {
  const std::int32_t n = static_cast<std::int32_t>(lenb) - kiv::cmn::Kiv_GetDispLen(value);
  if (n <= 0) return value;
  switch (align) {
    case u'R':
    case u'r':
      return std::u16string(static_cast<std::size_t>(n), u' ') + value;
    case u'L':
    case u'l':
      return value + std::u16string(static_cast<std::size_t>(n), u' ');
    case u'C':
    case u'c':
      return std::u16string(static_cast<std::size_t>(n / 2), u' ') + value +
             std::u16string(static_cast<std::size_t>(n - n / 2), u' ');
    default:
      return value;
  }
}

std::u16string Prepare(const PrintFieldDef& def, std::u16string_view value) {
  return Pad(def.startText + ApplyFormat(def.format, value) + def.endText, def.lenb, def.align);
}

}  // namespace kivprt
