#include "kivapp/kiv_init.h"

#include <optional>
#include <string_view>

#include "common/text_check.h"
#include "kivapp/numbered_list.h"
#include "kivapp/sys_func.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// The step that a $SAME++, $SAME--, $SAME+n or $SAME-n repeat value asks for.
std::optional<std::u16string_view> SameStep(std::u16string_view repeat, int& sign) {
  sign = 1;
  if (repeat == u"$SAME++") return u"1";
  if (repeat == u"$SAME--") {
    sign = -1;
    return u"1";
  }
  if (repeat.starts_with(u"$SAME+")) return repeat.substr(6);
  if (repeat.starts_with(u"$SAME-")) {
    sign = -1;
    return repeat.substr(6);
  }
  return std::nullopt;
}

}  // namespace

CKivInit::~CKivInit() = default;

int CKivInit::GetText(const char16_t* current, std::u16string& out, int entry, const KivScreen* screen) const {
  const char16_t* const text = current != nullptr ? current : u"";
  const std::u16string_view previous = text;
  if (entry > 0) {
    if (repeatValue_ == u"$SAME") {
      out = previous;
      return 1;
    }
    int sign = 1;
    if (const auto step = SameStep(repeatValue_, sign)) {
      const std::u16string stepText(*step);
      if (kiv::cmn::KivCheck_Long(text) && kiv::cmn::KivCheck_Long(stepText.c_str())) {
        // 32-bit arithmetic that wraps, as the system's long does.
        const std::uint32_t a = static_cast<std::uint32_t>(kiv::text::ParseLong(previous));
        const std::uint32_t b = static_cast<std::uint32_t>(kiv::text::ParseLong(stepText));
        out = kiv::text::Format(u"%d", static_cast<std::int32_t>(sign > 0 ? a + b : a - b));
      } else {
        out = previous;
      }
      return 1;
    }
  }
  const std::u16string& value = entry == 0 ? firstValue_ : repeatValue_;
  out = !value.empty() && value.front() == u'$' ? Kiv_GetSysFunc(value, screen) : value;
  return 1;
}

CKivInitMan::~CKivInitMan() = default;

int CKivInitMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  ReadNumberedSection(ini, section, [this](const std::u16string& value) {
    const std::vector<std::u16string> items = SplitItems(value);
    inits_.push_back(std::make_unique<CKivInit>(static_cast<std::uint16_t>(kiv::text::ParseLong(ItemOf(items, 0))),
                                                std::u16string(ItemOf(items, 1)), std::u16string(ItemOf(items, 2))));
  });
  return 1;
}

}  // namespace kiv::app
