#include "kivgene/app_ini_scan.h"

#include <string>
#include <string_view>

#include "platform/codepage/format.h"

namespace kiv::gene {
namespace {

bool HasReaderSetting(const CKivGene& control) {
  return !control.scanCodes.empty() || !control.scanCodes2D.empty() || !control.mifareSetting.empty() ||
         !control.felicaSetting.empty() || !control.tagSetting.empty();
}

bool HasScanSection(const CKivGeneMan& model, const CKivGene& control) {
  if (control.controlKind != kEntryField) return false;
  return model.HasAttributeTokens() != 0 ? HasReaderSetting(control) : control.dataType == kTypeCode;
}

std::u16string Decimal(int value) { return kiv::text::Format(u"%d", value); }

// "<field name>=<piece>" items become "<control id>=<piece>"; 0 names no field.
std::u16string SplitWithIds(const CKivGeneMan& model, std::u16string_view split) {
  std::u16string result;
  std::size_t start = 0;
  while (start <= split.size()) {
    const std::size_t comma = split.find(u',', start);
    const std::u16string_view item = split.substr(start, comma == std::u16string_view::npos ? split.npos : comma - start);
    const std::size_t equals = item.find(u'=');
    const std::u16string_view name = item.substr(0, equals);
    if (!name.empty()) {
      if (!result.empty()) result += u',';
      result += Decimal(model.GetCtrlIDFromFieldName(name)) + u'=';
      if (equals != std::u16string_view::npos) result += item.substr(equals + 1);
    }
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  return result;
}

void PrintTokenDefinition(AppIniText& out, const CKivGeneMan& model, const CKivGene& control) {
  out.Key(u"MODE", control.scanCodes);
  if (control.scanEntryId.empty()) {
    out.Key(u"RETURN", control.noScanReturnFlag != 0 ? u"0" : u"1");
    out.Key(u"ENTRYSCAN", u"0");
    out.Key(u"ENTRYSCANID", u"0");
  } else {
    // The read commits the entry and goes on to that field, so it must not act as Enter too.
    out.Key(u"RETURN", u"0");
    out.Key(u"ENTRYSCAN", u"1");
    out.Key(u"ENTRYSCANID", control.scanEntryId);
  }
  out.Key(u"SPLIT", SplitWithIds(model, control.split));
  out.Key(u"2D", control.scanCodes2D);
  out.Key(u"MIFARE", control.mifareSetting);
  out.Key(u"FELICA", control.felicaSetting);
  out.Key(u"TAG", control.tagSetting);
}

void PrintDefaultDefinition(AppIniText& out) {
  out.Key(u"MODE", u"ALL");
  out.Key(u"RETURN", u"1");
  out.Key(u"ENTRYSCAN", u"0");
  out.Key(u"ENTRYSCANID", u"0");
  out.Key(u"SPLIT", u"");
  out.Key(u"2D", u"ALL");
  out.Key(u"MIFARE", u"");
  out.Key(u"FELICA", u"");
}

}  // namespace

void KivGene_PrintSCAN(AppIniText& out, const CKivGeneMan& model) {
  out.Header(u"SCAN");
  int number = 1;
  for (const auto& control : model.controls) {
    if (HasScanSection(model, *control)) {
      out.Numbered(number++, kiv::text::Format(u"%04d,SCAN_%04d", control->controlId, control->controlId));
    }
  }
  out.EmptyLine();
  for (const auto& control : model.controls) {
    if (!HasScanSection(model, *control)) continue;
    out.EmptyLine();
    out.Header(kiv::text::Format(u"SCAN_%04d", control->controlId));
    if (model.HasAttributeTokens() != 0) {
      PrintTokenDefinition(out, model, *control);
    } else {
      PrintDefaultDefinition(out);
    }
  }
  out.EmptyLine();
}

}  // namespace kiv::gene
