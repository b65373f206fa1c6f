#include "kivapp/screens/kiv_font_man.h"

#include "kivapp/numbered_list.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {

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
