#include "kivapp/kiv_format.h"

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

static constexpr std::array<NamedCode, 4> kKinds{{{u"DATE", CKivFormat::kDate},
                                                 {u"COMMA", CKivFormat::kComma},
                                                 {u"TIME", CKivFormat::kTime},
                                                 {u"CLOCK", CKivFormat::kClock}}};

}  // namespace

CKivFormat::~CKivFormat() = default;

int CKivFormat::GetText(const char16_t* text, std::u16string& out) const {
  const std::u16string_view input = text != nullptr ? text : u"";
  out.assign(input);
  switch (kind_) {
    case kComma: {
      if (!kiv::cmn::KivCheck_Double(text)) return 1;
      const auto decimals = static_cast<std::uint32_t>(kiv::text::ParseLong(pattern_));
      return kiv::cmn::KivFormat_Comma(out, text, decimals);
    }
    case kDate:
      if (!kiv::cmn::KivDate_CheckDate(input)) return 1;
      return kiv::cmn::KivDate_Format(input, pattern_, out);
    case kClock:
      return kiv::cmn::KivDate_Format(input, pattern_, out);
    case kTime:
      if (out.size() == 4) out.insert(2, u":");
      if (pattern_ == u"%HH:%MM:%SS" && out.size() == 6) {
        out.insert(4, u":");
        out.insert(2, u":");
      }
      return 1;
    default:
      return 1;
  }
}

CKivFormatMan::~CKivFormatMan() = default;

int CKivFormatMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  if (ini.MoveSection(section) < 0) return 1;
  std::u16string week;
  ini.GetValue(u"WEEK", u"", week);
  if (!week.empty()) kiv::cmn::KivDate_SetWeek(week);
  // The entries are read on from where the search for WEEK stopped.
  ReadNumberedEntries(ini, [this](const std::u16string& value) {
    const std::vector<std::u16string> items = SplitItems(value);
    const auto id = static_cast<std::uint16_t>(kiv::text::ParseLong(ItemOf(items, 0)));
    rules_.SetAt(id, std::make_unique<CKivFormat>(CodeOfName(kKinds, ItemOf(items, 1), CKivFormat::kNone), std::u16string(ItemOf(items, 2))));
  });
  return 1;
}

int CKivFormatMan::GetText(std::uint32_t controlId, const char16_t* text, std::u16string& out) const {
  if (const CKivFormat* rule = rules_.GetAt(controlId)) return rule->GetText(text, out);
  out = text != nullptr ? text : u"";
  return 1;
}

}  // namespace kiv::app
