// The control sections of the application INI: title bar, button row, captions and the empty
// list-control section. Every entry is one control line (id, place, font, colours, style, text).
#pragma once

#include <string>
#include <string_view>

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"
#include "kivgene/sheet.h"

namespace kiv::gene {

// One control line's value: "%04d,%04d,%04d,%04d,%04d,%02d,%02d,%02d,%s,%s".
struct ControlLine {
  int id = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int font = 0;
  int textColour = 0;
  int backColourOrBitmap = 0;
  std::u16string_view style;
  std::u16string_view text;
};
std::u16string FormatControlLine(const ControlLine& line);

// The COLOR number of a colour from the model's table; fallback when it has none.
int ColourNumber(const CKivGeneMan& model, std::uint32_t colour, int fallback);

void KivGene_PrintIMGLABEL(AppIniText& out, const CKivSheet& sheet);
void KivGene_PrintIMGBTN(AppIniText& out, const CKivGeneMan& model);
// Captions, then the entry-count text of AppSheet.ini [CAPTION] 1056 on an entry screen.
void KivGene_PrintSTATIC(AppIniText& out, const CKivGeneMan& model);
// Display fields, then the count and status texts of AppSheet.ini [CAPTION] 1053 to 1055.
void KivGene_PrintLABEL(AppIniText& out, const CKivGeneMan& model);
// Entry fields. Appends each field's input classes to its alignment in the model, where the
// later sections find them.
void KivGene_PrintEDIT(AppIniText& out, CKivGeneMan& model);
void KivGene_PrintLISTCTRL(AppIniText& out);

}  // namespace kiv::gene
