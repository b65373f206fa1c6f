#include "kivapp/screens/kiv_color_man.h"

#include "kivapp/numbered_list.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {
namespace {

win::BYTE Channel(const std::vector<std::u16string>& items, std::size_t index) {
  return static_cast<win::BYTE>(kiv::text::ParseLong(ItemOf(items, index)));
}

}  // namespace

CKivColorMan::~CKivColorMan() = default;

int CKivColorMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  ReadNumberedSection(ini, section, [this](const std::u16string& value) {
    const std::vector<std::u16string> items = SplitItems(value);
    auto brush = std::make_unique<kiv::ui::CBrush>();
    if (!brush->CreateSolidBrush(win::RGB(Channel(items, 0), Channel(items, 1), Channel(items, 2)))) brush.reset();
    brushes_.push_back(std::move(brush));
  });
  return 1;
}

kiv::ui::CBrush* CKivColorMan::GetBrush(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return brushes_[static_cast<std::size_t>(index)].get();
}

win::HBRUSH CKivColorMan::GetHBrush(int index) const {
  const kiv::ui::CBrush* brush = GetBrush(index);
  return brush != nullptr ? static_cast<win::HBRUSH>(*brush) : 0;
}

win::COLORREF CKivColorMan::GetColorRef(int index) const {
  const kiv::ui::CBrush* brush = GetBrush(index);
  win::LOGBRUSH lb;
  if (brush == nullptr || brush->GetLogBrush(&lb) == 0) return 0xFFFFFF;
  return lb.lbColor;
}

}  // namespace kiv::app
