#include "kivgene/app_ini_controls.h"

#include <array>

#include "kivgene/app_sheet.h"
#include "kivgene/services.h"
#include "platform/format.h"

namespace kiv::gene {
namespace {

constexpr std::u16string_view kImageHeading = u";No=CtrlID,x,y,w,h,Font,TextColor,Bmp,style,Text";
constexpr std::u16string_view kStaticHeading = u";No=CtrlID,x,y,w,h,Font,TextColor,BackColor,style,Text";

struct Button {
  int id;
  int x;
  int bitmap;
};
// End, previous page, next page, entry: the bottom row, left to right.
static constexpr std::array<Button, 4> kButtons{{{1011, 0, 2}, {1012, 60, 3}, {1013, 120, 4}, {1014, 180, 5}}};

}  // namespace

std::u16string FormatControlLine(const ControlLine& line) {
  const std::u16string style(line.style);
  const std::u16string text(line.text);
  return kiv::text::Format(u"%04d,%04d,%04d,%04d,%04d,%02d,%02d,%02d,%s,%s", line.id, line.x, line.y, line.width,
                           line.height, line.font, line.textColour, line.backColourOrBitmap, style.c_str(),
                           text.c_str());
}

int ColourNumber(const CKivGeneMan& model, std::uint32_t colour, int fallback) {
  const auto found = model.colourTable.find(KivGene_RGBToText(colour));
  return found != model.colourTable.end() ? found->second : fallback;
}

void KivGene_PrintIMGLABEL(AppIniText& out, const CKivSheet& sheet) {
  out.EmptyLine();
  out.Header(u"IMGLABEL");
  out.Line(kImageHeading);
  out.Numbered(1, FormatControlLine({1000, 0, 0, 240, 24, 3, 1, 1, u"C", sheet.name}));
}

void KivGene_PrintIMGBTN(AppIniText& out, const CKivGeneMan& model) {
  out.EmptyLine();
  out.Header(u"IMGBTN");
  out.Line(kImageHeading);
  const std::array<std::u16string_view, 4> styles{u"C", u"CD", model.pages.size() >= 2 ? u"C" : u"CD",
                                                  model.IsRecordsEntries() == 1 ? u"C" : u"CD"};
  for (std::size_t n = 0; n < kButtons.size(); ++n) {
    const Button& button = kButtons[n];
    out.Numbered(static_cast<int>(n + 1),
                 FormatControlLine({button.id, button.x, 276, 60, 24, 0, 0, button.bitmap, styles[n], u""}));
  }
}

void KivGene_PrintSTATIC(AppIniText& out, const CKivGeneMan& model) {
  out.EmptyLine();
  out.Header(u"STATIC");
  int number = 1;
  auto entry = [&](const ControlLine& line) {
    if (number == 1) out.Line(kStaticHeading);
    out.Numbered(number++, FormatControlLine(line));
  };
  for (const auto& control : model.controls) {
    if (control->controlKind != kCaption) continue;
    entry({control->controlId, control->x, control->y, control->width, control->height, 2,
           ColourNumber(model, control->textColor1, 2), 0, control->alignment, control->fieldName});
  }
  if (model.IsRecordsEntries() != 1) return;
  const std::u16string count = model.outputLibrary.empty() ? KivGene_GetAppSheetString(u"CAPTION", u"1056") : u"";
  if (!count.empty()) entry({1056, 120, 262, 118, 14, 5, 2, 0, u"R", count});
}

void KivGene_PrintLISTCTRL(AppIniText& out) {
  out.EmptyLine();
  out.Header(u"LISTCTRL");
}

}  // namespace kiv::gene
