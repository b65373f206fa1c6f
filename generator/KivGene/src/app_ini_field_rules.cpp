#include "kivgene/app_ini_field_rules.h"

#include <array>
#include <string>
#include <string_view>

#include "common/number_format.h"
#include "kivgene/app_sheet.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

constexpr std::u16string_view kFullTime = u"235959";

// A clock field shows, and is filled with, as much as its sample is long.
struct ClockForm {
  std::size_t sampleLength;
  std::u16string_view variable;
  std::u16string_view pattern;
};
static constexpr std::array<ClockForm, 5> kClockForms{{
    {4, u"$HHMM", u"%HH:%MM"},
    {6, u"$HHMMSS", u"%HH:%MM:%SS"},
    {8, u"$YYYYMMDD", u"%Y/%M/%D(%w)"},
    {12, u"$YYYYMMDDHHMM", u"%Y/%M/%D(%w) %HH:%MM"},
    {14, u"$YYYYMMDDHHMMSS", u"%Y/%M/%D(%w) %HH:%MM:%SS"},
}};

ClockForm ClockFormOf(const std::u16string& sample) {
  for (const ClockForm& clock : kClockForms) {
    if (clock.sampleLength == sample.size()) return clock;
  }
  return {};
}

std::u16string ClockVariableOf(const std::u16string& sample) { return std::u16string(ClockFormOf(sample).variable); }

bool IsClock(const CKivGene& control) { return kiv::text::CompareNoCase(control.controlClass, u"CLOCK") == 0; }

// System variables are matched in upper case on the terminal.
std::u16string UpperIfVariable(const std::u16string& value) {
  return !value.empty() && value.front() == u'$' ? kiv::text::ToUpper(value) : value;
}

std::u16string FirstValue(CKivGene& control) {
  if (IsClock(control)) return ClockVariableOf(control.sample);
  if (control.initialValueFlag == 1) {
    const std::u16string& initial = control.initialValue;
    if (control.dataType == kTypeDate && !initial.empty() && (initial.front() == u'-' || initial.front() == u'+')) {
      return u"$DATE" + initial;
    }
    control.initialValue = UpperIfVariable(initial);
    return control.initialValue;
  }
  if (control.controlKind != kEntryField) return u"";
  switch (control.dataType) {
    case kTypeDate:
      return u"$DATE";
    case kTypeTime:
      return control.sample == kFullTime ? u"$HHMMSS" : u"$HHMM";
    case kTypeInteger:
      return u"1";
    case kTypeDecimal: {
      std::u16string one;
      kiv::cmn::KivFormat_ZeroCut(one, u"1", control.decimalDigits);
      return one;
    }
    default:
      return u"";
  }
}

std::u16string LoopValue(const CKivGene& control, const CKivGeneMan& model) {
  if (IsClock(control)) return ClockVariableOf(control.sample);
  if (control.fixedFlag == 1) return u"$SAME";
  if (control.loopValueFlag != 0 && control.controlKind != kCaption) return UpperIfVariable(control.loopValue);
  if (control.controlKind == kDisplayField) return model.IsRecordsEntries() == 1 ? u"" : u"$SAME";
  if (control.controlKind == kEntryField && control.dataType >= kTypeDate && control.dataType <= kTypeDecimal) {
    return u"$SAME";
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

void KivGene_PrintINIT(AppIniText& out, CKivGeneMan& model) {
  out.Header(u"INIT");
  out.Line(u";No=CtrlID,Start,Loop");
  int number = 1;
  if (model.IsRecordsEntries() == 1) {
    out.Line(kiv::text::Format(u"%02d=%d,%s,%s", number++, 1053, u"$ENTRYCOUNT", u"$ENTRYCOUNT"));
    out.Line(kiv::text::Format(u"%02d=%d,%s,$%d", number++, 1055, u"", model.GetLoopFocusID()));
  }
  for (const auto& control : model.controls) {
    if (control->controlKind == kCaption) continue;
    const std::u16string first = FirstValue(*control);
    const std::u16string loop = LoopValue(*control, model);
    out.Line(kiv::text::Format(u"%02d=%04d,%s,%s", number++, control->controlId, first.c_str(), loop.c_str()));
  }
  out.EmptyLine();
}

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
        PatternEntry(out, number++, id, u"CLOCK", ClockFormOf(control->sample).pattern);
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
