/*
 * Writes the frame sections of a sheet's INI text: version, fonts, colours, bitmaps, dialog and
 * entry sound. The functions append to the shared AppIniText, so call order is section order in
 * the result. The colour step also fills the model's colour table, mapping colour text to its
 * number, so it has to run before anything that looks colours up there. The dialog section refers
 * to two of those colours by number.
 */
#include "kivgene/app_ini_frame.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kivgene/app_sheet.h"
#include "kivgene/run_state.h"
#include "kivgene/services.h"
#include "kivgene/settings.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

// Default colours of a menu row as zero-padded decimal triples. Colours are compared as text later
// on, so "255,87,87" and "255,087,087" would count as two different colours.
struct ColourScheme {
  std::u16string_view background;
  std::u16string_view focus;
};
// Indexed by menu row 1 to 5; any other row takes row 1's scheme.
static constexpr std::array<ColourScheme, 5> kSchemes{{
    {u"247,227,227", u"255,087,087"},
    {u"255,229,204", u"255,159,064"},
    {u"239,239,210", u"168,169,000"},
    {u"227,247,227", u"000,191,000"},
    {u"218,231,247", u"064,159,255"},
}};
static_assert(kSchemes.size() == 5);

const ColourScheme& SchemeOfRow(int menuRow) {
  return menuRow >= 1 && menuRow <= static_cast<int>(kSchemes.size()) ? kSchemes[static_cast<std::size_t>(menuRow - 1)]
                                                                       : kSchemes[0];
}

// A sheet colour whose three components are blank; it makes the background come from the menu row
// instead.
static constexpr std::u16string_view kNoSheetColour = u",,";

}  // namespace

void KivGene_PrintVER(AppIniText& out) {
  out.Header(u"VER");
  out.Key(u"VER", CurrentRun().version);
  out.EmptyLine();
}

void KivGene_PrintFONT(AppIniText& out) {
  out.Header(u"FONT");
  // Numbering stops at the first gap: with 01, 02 and 04 defined, 04 is not written.
  for (int number = 1; number <= 99; ++number) {
    const std::u16string key = kiv::text::Format(u"%02d", number);
    const std::u16string value = KivGene_GetAppSheetString(u"FONT", key);
    if (value.empty()) break;
    out.Key(key, value);
  }
}

void KivGene_PrintCOLOR(AppIniText& out, const CKivSheet& sheet, CKivGeneMan& model) {
  const ColourScheme& scheme = SchemeOfRow(sheet.menuRow);
  const std::u16string rowKey = kiv::text::Format(u"%02d", static_cast<int>(sheet.menuRow));
  std::u16string background = sheet.sheetColor;
  // A colour set on the sheet wins. Otherwise the application sheet is asked, with the settings
  // value as its fallback, and the scheme's colour behind that.
  if (background == kNoSheetColour) {
    background = KivGene_GetAppSheetString(u"BACKCOLOR", rowKey, GetSettingString(u"APP_BACKCOLOR", rowKey, scheme.background));
  }
  // Positions here are the colour numbers. KivGene_PrintDIALOG names the background as 04 and the
  // focus colour as 05, so reordering this array would change the dialog's colours.
  const std::array<std::u16string, 5> fixed{u"255,255,255", sheet.fontColor, u"000,000,128", background,
                                            KivGene_GetAppSheetString(u"FOCUSCOLOR", rowKey, scheme.focus)};
  out.EmptyLine();
  out.Header(u"COLOR");
  int number = 1;
  for (const std::u16string& colour : fixed) {
    out.Numbered(number, colour);
    model.colourTable[colour] = number;  // a text met twice keeps the higher number
    ++number;
  }
  for (const std::vector<std::int32_t>* list : {&sheet.textColors1, &sheet.textColors2, &sheet.backColors}) {
    // Element 0 of these lists is skipped; columns count from 1.
    for (std::size_t column = 1; column < list->size(); ++column) {
      const std::u16string colour = KivGene_RGBToText(static_cast<std::uint32_t>((*list)[column]));
      // A colour already numbered gets no second line. The first new one becomes 06, a repeat of
      // it writes nothing, and the next new one becomes 07.
      if (model.colourTable.contains(colour)) continue;
      model.colourTable.emplace(colour, number);
      out.Numbered(number++, colour);
    }
  }
}

void KivGene_PrintBITMAP(AppIniText& out, const CKivGeneMan& model) {
  out.EmptyLine();
  out.Header(u"BITMAP");
  out.Numbered(1, u"area_title.bmp");
  out.Numbered(2, u"btn_end.bmp");
  out.Numbered(3, u"btn_prev.bmp");
  out.Numbered(4, u"btn_next.bmp");
  // The model's own button picture replaces the default in slot 5, so the number stays the same
  // either way.
  out.Numbered(5, model.outputButton.empty() ? std::u16string_view(u"btn_entry.bmp") : model.outputButton);
}

void KivGene_PrintDIALOG(AppIniText& out, const CKivGeneMan& model) {
  out.EmptyLine();
  out.Header(u"DIALOG");
  out.Key(u"BACKCOLOR", u"04");
  out.Key(u"FOCUSCOLOR", u"05");
  out.Key(u"BMP", u"");
  out.Key(u"RECT", u"000,000,240,300");
  out.Key(u"ROUND", u"0,0");
  std::u16string clocks;
  for (const auto& control : model.controls) {
    if (kiv::text::CompareNoCase(control->controlClass, u"CLOCK") != 0) continue;
    if (!clocks.empty()) clocks += u',';
    clocks += kiv::text::Format(u"%d", control->controlId);
  }
  out.Key(u"CLOCK", clocks);
}

void KivGene_PrintENTRY(AppIniText& out) {
  out.EmptyLine();
  out.Header(u"ENTRY");
  out.Key(u"SOUND", u"Kiv.wav");
  out.Key(u"HELZ", u"3800");
  out.Key(u"TIME", u"75");
}

}  // namespace kiv::gene
