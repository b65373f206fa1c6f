#include "kivgene/app_ini_field_rules.h"

#include <array>
#include <string>
#include <string_view>

#include "kivgene/app_sheet.h"
#include "platform/format.h"

namespace kiv::gene {
namespace {

constexpr std::u16string_view kFullTime = u"235959";

struct ClockPattern {
  std::size_t sampleLength;
  std::u16string_view pattern;
};
// A clock field shows as much as its sample is long.
static constexpr std::array<ClockPattern, 5> kClockPatterns{{
    {4, u"%HH:%MM"},
    {6, u"%HH:%MM:%SS"},
    {8, u"%Y/%M/%D(%w)"},
    {12, u"%Y/%M/%D(%w) %HH:%MM"},
    {14, u"%Y/%M/%D(%w) %HH:%MM:%SS"},
}};

std::u16string_view ClockPatternOf(const std::u16string& sample) {
  for (const ClockPattern& clock : kClockPatterns) {
    if (clock.sampleLength == sample.size()) return clock.pattern;
  }
  return u"";
}

void PatternEntry(AppIniText& out, int number, int id, std::u16string_view type, std::u16string_view pattern) {
  const std::u16string typeText(type);
  const std::u16string patternText(pattern);
  out.Line(kiv::text::Format(u"%02d=%04d,%s,%s", number, id, typeText.c_str(), patternText.c_str()));
}

void AssistEntry(AppIniText& out, int number, int id, const char16_t* type, int length, int decimals) {
  out.Line(kiv::text::Format(u"%02d=%04d,%s,%d,%d", number, id, type, length, decimals));
}

}  // namespace

void KivGene_PrintFORMAT(AppIniText& out, const CKivGeneMan& model) {
  out.Header(u"FORMAT");
  out.Key(u"WEEK", KivGene_GetAppSheetString(u"FORMAT", u"WEEK", u"Su,Mo,Tu,We,Th,Fr,Sa"));
  out.Line(u";No=CtrlID,FormatType,Format");
  int number = 1;
  for (const auto& control : model.controls) {
    if (control->noFormatFlag != 0) continue;
    const int id = control->controlId;
    switch (control->dataType) {
      case kTypeDate:
        PatternEntry(out, number++, id, u"DATE", u"%Y/%M/%D(%w)");
        break;
      case kTypeTime:
        PatternEntry(out, number++, id, u"TIME", control->sample == kFullTime ? u"%HH:%MM:%SS" : u"%HH:%MM");
        break;
      case kTypeInteger:
      case kTypeDecimal:
        out.Line(kiv::text::Format(u"%02d=%04d,%s,%d", number++, id, u"COMMA", static_cast<int>(control->decimalDigits)));
        break;
      case kTypeClock:
        PatternEntry(out, number++, id, u"CLOCK", ClockPatternOf(control->sample));
        break;
      default:
        break;
    }
  }
  out.EmptyLine();
}

void KivGene_PrintASSIST(AppIniText& out, const CKivGeneMan& model) {
  out.Header(u"ASSIST");
  out.Line(u";No=CtrlID,AssistType,Len,DecimalLen");
  int number = 1;
  for (const auto& control : model.controls) {
    if (control->controlKind != kEntryField || control->noAssistFlag != 0) continue;
    const int id = control->controlId;
    const int integers = control->integerDigits;
    switch (control->dataType) {
      case kTypeDate:
        AssistEntry(out, number++, id, u"DATEPAD", 8, 0);
        break;
      case kTypeTime:
        AssistEntry(out, number++, id, u"TIMEPAD", control->sample.size() > 4 ? 6 : 4, 0);
        break;
      case kTypeInteger:
        AssistEntry(out, number++, id, u"ZEROCUT", integers, 0);
        break;
      case kTypeDecimal:
        AssistEntry(out, number++, id, u"ZEROCUT", integers, control->decimalDigits);
        break;
      default:
        if (!control->sample.empty() && control->sample.front() == u'0') {
          AssistEntry(out, number++, id, u"ZEROPAD", static_cast<int>(control->sample.size()), 0);
        }
        break;
    }
  }
  out.EmptyLine();
}

}  // namespace kiv::gene
