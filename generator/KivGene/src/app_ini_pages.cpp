/*
 * Writes the sections that order the controls: input focus, pages and the field list. Numbering
 * follows the order of the model's controls, and controls that are passed over leave no gap in it.
 */
#include "kivgene/app_ini_pages.h"

#include <string>

#include "platform/codepage/format.h"

namespace kiv::gene {
namespace {

std::u16string Decimal(int value) { return kiv::text::Format(u"%d", value); }

}  // namespace

void KivGene_PrintFOCUS(AppIniText& out, const CKivGeneMan& model) {
  out.EmptyLine();
  out.Header(u"FOCUS");
  int number = 1;
  for (const auto& control : model.controls) {
    // The line number counts entry fields, not controls: entry fields 1001 and 1004 with a caption
    // between them become 01 and 02.
    if (control->controlKind == kEntryField) out.Numbered(number++, kiv::text::Format(u"%04d", control->controlId));
  }
  out.Key(u"START", Decimal(model.GetStartFocusID()));
  out.Key(u"LOOP", Decimal(model.GetLoopFocusID()));
  out.Key(u"LASTENTRY", Decimal(model.IsLastEntry()));
  out.Key(u"EXIT", u"1011");
  out.Key(u"PREV", u"1012");
  out.Key(u"NEXT", u"1013");
  out.Key(u"ENTRY", u"1014");
  out.EmptyLine();
}

void KivGene_PrintPAGE(AppIniText& out, const CKivGeneMan& model) {
  out.Header(u"PAGE");
  const std::size_t count = model.pages.size();
  // A sheet with a single page needs no paging, so the section stays a bare header.
  if (count < 2) return;
  // These names have to match the section headers written in the loop below.
  for (std::size_t n = 1; n <= count; ++n) out.Numbered(static_cast<int>(n), kiv::text::Format(u"PAGE_%02d", static_cast<int>(n)));
  out.EmptyLine();
  for (std::size_t n = 1; n <= count; ++n) {
    const CKivGenePage& page = *model.pages[n - 1];
    out.Header(kiv::text::Format(u"PAGE_%02d", static_cast<int>(n)));
    std::u16string ids;
    for (const std::uint16_t id : page.controlIds) {
      if (!ids.empty()) ids += u',';
      ids += Decimal(id);
    }
    out.Key(u"MOVE", ids);
    // 1012 and 1013 are the PREV and NEXT ids from the FOCUS section: the first page has nothing
    // before it, the last nothing after it, and pages between allow both.
    if (n == 1) {
      out.Key(u"ENABLE", u"1013");
      out.Key(u"DISABLE", u"1012");
    } else if (n == count) {
      out.Key(u"ENABLE", u"1012");
      out.Key(u"DISABLE", u"1013");
    } else {
      out.Key(u"ENABLE", u"1012,1013");
      out.Key(u"DISABLE", u"");
    }
    out.Key(u"START", Decimal(page.firstEntryId));
    out.Key(u"LAST", Decimal(page.lastEntryId));
    out.EmptyLine();
  }
}

void KivGene_PrintFIELD(AppIniText& out, const CKivGeneMan& model) {
  out.EmptyLine();
  out.Header(u"FIELD");
  int number = 1;
  for (const auto& control : model.controls) {
    // Leaves out the same controls as CollectOutputTexts, so both list the fields in the same
    // order.
    if (control->controlKind == kCaption) continue;
    const std::u16string& name = control->fieldName;
    // A field QTY on control 1003 is written as "QTY,1003,", with the last item empty.
    out.Numbered(number++, kiv::text::Format(u"%s,%04d,", name.c_str(), control->controlId));
  }
}

}  // namespace kiv::gene
