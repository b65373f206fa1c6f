#include "kivgene/app_ini_controls.h"

#include <algorithm>
#include <array>

#include "common/display_width.h"
#include "kivgene/app_sheet.h"
#include "kivgene/services.h"
#include "platform/codepage/format.h"

namespace kiv::gene {
namespace {

constexpr std::u16string_view kImageHeading = u";No=CtrlID,x,y,w,h,Font,TextColor,Bmp,style,Text";
constexpr std::u16string_view kStaticHeading = u";No=CtrlID,x,y,w,h,Font,TextColor,BackColor,style,Text";
constexpr std::u16string_view kLabelHeading = u";No=CtrlID,x,y,w,h,Font,TextColor,BackColor,style,Comment";
constexpr std::u16string_view kEditHeading =
    u";No=CtrlID,x,y,w,h,Font,TextColor,BackColor,Max,MaxReturn,style,Comment";
constexpr std::uint32_t kNoBackColour = 0xFFFFFFFFu;

struct Button {
  int id;
  int x;
  int bitmap;
};
// End, previous page, next page, entry: the bottom row, left to right.
static constexpr std::array<Button, 4> kButtons{{{1011, 0, 2}, {1012, 60, 3}, {1013, 120, 4}, {1014, 180, 5}}};

// One control section: an empty line, its header, and entries numbered from 01; the heading
// comment goes in front of the first entry only.
class ControlEntries {
 public:
  ControlEntries(AppIniText& out, std::u16string_view section, std::u16string_view heading)
      : out_(out), heading_(heading) {
    out_.EmptyLine();
    out_.Header(section);
  }
  void Add(const ControlLine& line);
  void Add(std::u16string_view value) {
    if (number_ == 1) out_.Line(heading_);
    out_.Numbered(number_++, value);
  }

 private:
  AppIniText& out_;
  std::u16string_view heading_;
  int number_ = 1;
};

}  // namespace

void ControlEntries::Add(const ControlLine& line) { Add(FormatControlLine(line)); }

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

namespace {

int BackColourNumber(const CKivGeneMan& model, std::uint32_t colour, int fallback) {
  return colour == kNoBackColour ? fallback : ColourNumber(model, colour, fallback);
}

bool IsAsciiPunctuationOrBlank(char16_t c) {
  return c == u' ' || (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`') ||
         (c >= u'{' && c <= u'~');
}

// The input classes a code field's characters need: digits, lower case, upper case, and upper
// case once more for blanks and symbols.
std::u16string CodeInputClasses(std::u16string_view characters) {
  auto any = [&](auto test) { return std::any_of(characters.begin(), characters.end(), test); };
  std::u16string classes;
  if (any([](char16_t c) { return c >= u'0' && c <= u'9'; })) classes += u'1';
  if (any([](char16_t c) { return c >= u'a' && c <= u'z'; })) classes += u'a';
  if (any([](char16_t c) { return c >= u'A' && c <= u'Z'; })) classes += u'A';
  if (any(IsAsciiPunctuationOrBlank)) classes += u'A';
  return classes;
}

}  // namespace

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
  ControlEntries entries(out, u"STATIC", kStaticHeading);
  for (const auto& control : model.controls) {
    if (control->controlKind != kCaption) continue;
    entries.Add({control->controlId, control->x, control->y, control->width, control->height, 2,
           ColourNumber(model, control->textColor1, 2), 0, control->alignment, control->fieldName});
  }
  if (model.IsRecordsEntries() != 1) return;
  const std::u16string count = model.outputLibrary.empty() ? KivGene_GetAppSheetString(u"CAPTION", u"1056") : u"";
  if (!count.empty()) entries.Add({1056, 120, 262, 118, 14, 5, 2, 0, u"R", count});
}

void KivGene_PrintLABEL(AppIniText& out, const CKivGeneMan& model) {
  ControlEntries entries(out, u"LABEL", kLabelHeading);
  for (const auto& control : model.controls) {
    if (control->controlKind != kDisplayField) continue;
    entries.Add({control->controlId, control->x, control->y, control->width, control->height, 2,
           ColourNumber(model, control->textColor2, 2), BackColourNumber(model, control->backColor, 0),
           control->alignment, control->fieldName});
  }
  if (model.IsRecordsEntries() != 1) return;
  const bool library = !model.outputLibrary.empty();
  const std::u16string countText = library ? u"" : KivGene_GetAppSheetString(u"CAPTION", u"1053");
  const std::u16string countCaption = library ? u"" : KivGene_GetAppSheetString(u"CAPTION", u"1054");
  const std::u16string status = KivGene_GetAppSheetString(u"CAPTION", u"1055");
  const int captionWidth = 8 * kiv::cmn::Kiv_GetDispLen(countCaption);
  if (!countText.empty()) entries.Add({1053, captionWidth + 6, 262, 40, 14, 6, 2, 0, u"L", countText});
  if (!countCaption.empty()) entries.Add({1054, 5, 262, captionWidth, 14, 6, 2, 0, u"L", countCaption});
  if (!status.empty()) entries.Add({1055, 5, 26, 235, 14, 5, 2, 0, u"L", status});
}

void KivGene_PrintEDIT(AppIniText& out, CKivGeneMan& model) {
  ControlEntries entries(out, u"EDIT", kEditHeading);
  for (const auto& control : model.controls) {
    if (control->controlKind != kEntryField) continue;
    if (control->dataType == kTypeCode) {
      control->alignment += CodeInputClasses(control->characterSet.empty() ? control->sample : control->characterSet);
    } else if (control->dataType == kTypeText) {
      control->alignment += u"1AaKk";
    }
    const std::u16string& style = control->alignment;
    const int font = style.find_first_of(u"AaKk") != std::u16string::npos ? 2 : 1;
    entries.Add(kiv::text::Format(u"%04d,%04d,%04d,%04d,%04d,%02d,%02d,%02d,%02d,%d,%s,%s", control->controlId,
                                   control->x, control->y, control->width, control->height, font,
                                   ColourNumber(model, control->textColor2, 2),
                                   BackColourNumber(model, control->backColor, 1),
                                   static_cast<int>(control->sample.size()), control->maxReturnFlag, style.c_str(),
                                   control->fieldName.c_str()));
  }
}

void KivGene_PrintLISTCTRL(AppIniText& out) {
  out.EmptyLine();
  out.Header(u"LISTCTRL");
}

}  // namespace kiv::gene
