#include "kivgene/app_ini_checks.h"

#include <string>
#include <string_view>

#include "platform/codepage/format.h"

namespace kiv::gene {
namespace {

bool HasCheckSection(const CKivGene& control) {
  return control.controlKind == kEntryField || (control.controlKind == kDisplayField && control.dataType != kTypeClock);
}

std::u16string Decimal(int value) { return kiv::text::Format(u"%d", value); }

// The leading decimal number of a text, 0 when it starts with none.
int LeadingNumber(std::u16string_view text) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == u'-';
  if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) ++at;
  long value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9' && value < 1'000'000'000; ++at) {
    value = value * 10 + (text[at] - u'0');
  }
  return static_cast<int>(negative ? -value : value);
}

std::u16string_view TypeName(int dataType) {
  switch (dataType) {
    case kTypeDate:
      return u"DATE";
    case kTypeTime:
      return u"TIME";
    case kTypeInteger:
      return u"INT";
    case kTypeDecimal:
      return u"DECIMAL";
    case kTypeCode:
      return u"CODE";
    default:
      return u"STR";
  }
}

void PrintEntryChecks(AppIniText& out, const CKivGene& control) {
  const bool number = control.dataType == kTypeInteger || control.dataType == kTypeDecimal;
  const bool decimal = control.dataType == kTypeDecimal;
  out.Key(u"TYPE", TypeName(control.dataType));
  out.Key(u"MINUS", control.minusAllowed != 0 ? u"1" : u"");
  out.Key(u"EMPTY", Decimal(control.emptyCheck));
  out.Key(u"ZOROME", Decimal(control.pairCheck));
  out.Key(u"FIELD", control.checkFieldId);
  out.Key(u"CHAR", control.characterSet);
  out.Key(u"LEN", control.lengthList);
  out.Key(u"LEN_FROM", control.lengthFrom);
  if (number) {
    out.Key(u"LEN_TO", Decimal(control.lengthTo.empty() ? control.integerDigits : LeadingNumber(control.lengthTo)));
  } else {
    out.Key(u"LEN_TO", control.lengthTo);
  }
  out.Key(u"DLEN", decimal ? control.decimalLengthList : u"");
  out.Key(u"DLEN_FROM", decimal ? u"0" : u"");
  out.Key(u"DLEN_TO", decimal ? Decimal(control.decimalDigits) : u"");
  out.Key(u"DATA", control.dataList);
}

void PrintDisplayChecks(AppIniText& out, const CKivGene& control) {
  out.Key(u"TYPE", TypeName(control.dataType));
  out.Key(u"MINUS", u"");
  out.Key(u"EMPTY", u"0");
  out.Key(u"ZOROME", u"0");
  out.Key(u"FIELD", control.checkFieldId);
  for (const char16_t* key : {u"CHAR", u"LEN", u"LEN_FROM", u"LEN_TO", u"DLEN", u"DLEN_FROM", u"DLEN_TO", u"DATA"}) {
    out.Key(key, u"");
  }
}

}  // namespace

void KivGene_PrintCHECK(AppIniText& out, const CKivGeneMan& model) {
  out.Header(u"CHECK");
  int number = 1;
  for (const auto& control : model.controls) {
    if (HasCheckSection(*control)) out.Numbered(number++, kiv::text::Format(u"%04d,CHECK_%d", control->controlId, control->controlId));
  }
  out.EmptyLine();
  for (const auto& control : model.controls) {
    if (!HasCheckSection(*control)) continue;
    const bool entry = control->controlKind == kEntryField;
    out.Header(kiv::text::Format(u"CHECK_%04d", control->controlId));
    if (entry) {
      PrintEntryChecks(out, *control);
    } else {
      PrintDisplayChecks(out, *control);
    }
    out.Key(u"LEFT", control->leftList);
    out.Key(u"FROM", control->rangeFrom);
    out.Key(u"TO", control->rangeTo);
    out.Key(u"EXPDATE", control->expiryDate);
    out.Key(u"RESULT", Decimal(control->resultFieldId));
    out.Key(u"NOTYPE", entry ? u"" : u"1");
    out.Key(u"ERRMODE", CKivGeneMan::GetAttribute(*control, u"check_err_mode"));
    out.Key(u"LOOP_STATUS", control->fixedFlag == 1 ? u"1" : u"0");
    out.EmptyLine();
  }
}

}  // namespace kiv::gene
