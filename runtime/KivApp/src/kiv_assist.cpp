#include "kivapp/kiv_assist.h"

#include <array>
#include <string_view>

#include "common/date.h"
#include "common/number_format.h"
#include "common/text_check.h"
#include "kivapp/numbered_list.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {
namespace {

static constexpr std::array<NamedCode, 4> kKinds{{{u"DATEPAD", CKivAssist::kDatePad},
                                                 {u"TIMEPAD", CKivAssist::kTimePad},
                                                 {u"ZEROPAD", CKivAssist::kZeroPad},
                                                 {u"ZEROCUT", CKivAssist::kZeroCut}}};

}  // namespace

CKivAssist::~CKivAssist() = default;

int CKivAssist::GetText(const char16_t* text, std::u16string& out) const {
  const std::u16string_view input = text != nullptr ? text : u"";
  out.assign(input);
  if (input.empty()) return 1;
  switch (kind_) {
    case kZeroPad:
      kiv::cmn::KivFormat_ZeroPad(out, input, FieldBounded(width_));
      break;
    case kZeroCut:
      kiv::cmn::KivFormat_ZeroCut(out, input, FieldBounded(decimals_));
      if (decimals_ > 0 && !kiv::cmn::KivCheck_Double(out.c_str())) out.assign(input);
      break;
    case kDatePad:
      kiv::cmn::KivDate_Pad(out, input);
      if (!kiv::cmn::KivDate_CheckDate(out)) out.assign(input);
      break;
    case kTimePad:
      while (static_cast<int>(out.size()) < FieldBounded(width_)) out += u'0';
      if (!kiv::cmn::KivDate_CheckTime(out)) out.assign(input);
      break;
    default:
      break;
  }
  return 1;
}

CKivAssistMan::~CKivAssistMan() = default;

int CKivAssistMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  ReadNumberedSection(ini, section, [this](const std::u16string& value) {
    const std::vector<std::u16string> items = SplitItems(value);
    const auto id = static_cast<std::uint16_t>(kiv::text::ParseLong(ItemOf(items, 0)));
    rules_.SetAt(id, std::make_unique<CKivAssist>(CodeOfName(kKinds, ItemOf(items, 1), CKivAssist::kNone), kiv::text::ParseLong(ItemOf(items, 2)),
                                              kiv::text::ParseLong(ItemOf(items, 3))));
  });
  return 1;
}

int CKivAssistMan::GetText(std::uint32_t controlId, const char16_t* text, std::u16string& out) const {
  if (const CKivAssist* rule = rules_.GetAt(controlId)) return rule->GetText(text, out);
  out = text != nullptr ? text : u"";
  return 1;
}

}  // namespace kiv::app
