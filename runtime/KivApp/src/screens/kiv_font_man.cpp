#include "kivapp/screens/kiv_font_man.h"

#include "kivapp/numbered_list.h"
#include "kivapp/runtime_log.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// Sizes in tenths of a point that text can be read at on a terminal's screen: below, the text
// is dots; above, no character fits a control.
constexpr std::int32_t kSmallestSize = 45;
constexpr std::int32_t kLargestSize = 2400;

}  // namespace

CKivFontMan::~CKivFontMan() = default;

void CKivFontMan::GetLogFont(const char16_t* value, win::LOGFONT* lf) {
  if (lf == nullptr) return;
  const std::vector<std::u16string> items = SplitItems(value != nullptr ? value : u"");
  const std::u16string face(ItemOf(items, 0));
  kiv::ui::CFont point;
  point.CreatePointFont(kiv::text::ParseLong(ItemOf(items, 1)), face.c_str());
  *lf = win::LOGFONT{};
  point.GetLogFont(lf);
  for (char16_t letter : ItemOf(items, 2)) {
    switch (letter) {
      case u'B': lf->lfWeight = 600; break;
      case u'A': lf->lfQuality = 4; break;
      case u'U': lf->lfUnderline = 1; break;
      case u'I': lf->lfItalic = 1; break;
      default: break;
    }
  }
}

int CKivFontMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  ReadNumberedSection(ini, section, [this](const std::u16string& value) {
    const std::int32_t size = kiv::text::ParseLong(ItemOf(SplitItems(value), 1));
    if (size < kSmallestSize || size > kLargestSize) {
      // The controls of this entry keep the dialog's font, and the log says why.
      KivLog(kiv::text::Format(u"font \"%s\": a size of %d tenths of a point cannot be read; the dialog's font is used",
                               value.c_str(), static_cast<int>(size)));
      fonts_.push_back(nullptr);
      return;
    }
    win::LOGFONT lf;
    GetLogFont(value.c_str(), &lf);
    auto font = std::make_unique<kiv::ui::CFont>();
    if (!font->CreateFontIndirect(&lf)) font.reset();
    fonts_.push_back(std::move(font));
  });
  return 1;
}

kiv::ui::CFont* CKivFontMan::GetFont(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return fonts_[static_cast<std::size_t>(index)].get();
}

}  // namespace kiv::app
