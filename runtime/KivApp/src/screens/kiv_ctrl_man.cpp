#include "kivapp/screens/kiv_ctrl_man.h"

#include <algorithm>
#include <functional>

#include "kivapp/numbered_list.h"
#include "kivapp/screens/kiv_img_btn.h"
#include "kivapp/screens/kiv_img_label.h"
#include "kivapp/screens/kiv_list_ctrl.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"
#include "screens/coordinates.h"
#include "screens/screen_log.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// The list style every LISTCTRL gets: report, single selection, selection shown always,
// owner data, no sorting header.
constexpr win::DWORD kListStyle = 0x900D;
constexpr win::DWORD kListExtendedStyle = win::LVS_EX_GRIDLINES | win::LVS_EX_FULLROWSELECT;

bool Has(std::u16string_view letters, char16_t letter) { return letters.find(letter) != std::u16string_view::npos; }

win::DWORD WindowStyle(std::u16string_view letters) {
  win::DWORD style = win::WS_CHILD | win::WS_VISIBLE;
  if (Has(letters, u'H')) style &= ~win::WS_VISIBLE;
  if (Has(letters, u'D')) style |= win::WS_DISABLED;
  if (Has(letters, u'B')) style |= win::WS_BORDER;
  return style;
}

// Alignment styles: right, centre, neither (the right letter wins).
struct Alignments {
  win::DWORD right;
  win::DWORD centre;
  win::DWORD neither;
};
constexpr Alignments kButtonAlign{win::BS_RIGHT, win::BS_CENTER, win::BS_LEFT};
constexpr Alignments kStaticAlign{win::SS_RIGHT, win::SS_CENTER, win::SS_LEFTNOWORDWRAP | win::SS_NOPREFIX};
constexpr Alignments kEditAlign{win::ES_AUTOHSCROLL | win::ES_MULTILINE | win::ES_RIGHT,
                                win::ES_AUTOHSCROLL | win::ES_MULTILINE | win::ES_CENTER, win::ES_AUTOHSCROLL};

win::DWORD Align(std::u16string_view letters, const Alignments& a) {
  if (Has(letters, u'R')) return a.right;
  if (Has(letters, u'C')) return a.centre;
  return a.neither;
}

std::uint8_t InputLetters(std::u16string_view letters) {
  if (!Has(letters, u'1') && !Has(letters, u'A') && !Has(letters, u'a')) return input_letters::kDigits;
  std::uint8_t mask = 0;
  if (Has(letters, u'1')) mask |= input_letters::kDigits;
  if (Has(letters, u'K')) mask |= input_letters::kUpperK;
  if (Has(letters, u'k')) mask |= input_letters::kLowerK;
  if (Has(letters, u'A')) mask |= input_letters::kUpper;
  if (Has(letters, u'a')) mask |= input_letters::kLower;
  return mask;
}

}  // namespace

// One entry of a control section: items 0 to 6 are id, x, y, width, height, font and text
// colour; the rest depend on the section.
struct CKivCtrlMan::Line {
  std::vector<std::u16string> items;

  std::int32_t Number(std::size_t i) const { return kiv::text::ParseLong(ItemOf(items, i)); }
  std::u16string_view Text(std::size_t i) const { return ItemOf(items, i); }
  win::UINT Id() const { return static_cast<win::UINT>(static_cast<std::uint16_t>(Number(0))); }
  win::RECT Rect() const {
    const int x = Coordinate(Number(1));
    const int y = Coordinate(Number(2));
    return {x, y, x + Extent(Number(3)), y + Extent(Number(4))};
  }

  std::unique_ptr<CKivCtrl> Definition(std::uint8_t kind) const {
    auto def = std::make_unique<CKivCtrl>();
    def->rect = Rect();
    def->kind = kind;
    def->font = static_cast<std::uint8_t>(Number(5));
    def->textColor = static_cast<std::uint8_t>(Number(6));
    return def;
  }
};

CKivCtrl::~CKivCtrl() = default;

CKivCtrlMan::~CKivCtrlMan() = default;

void CKivCtrlMan::SetResources(const CKivColorMan* colors, const CKivBitmapMan* bitmaps, const CKivFontMan* fonts) {
  colors_ = colors;
  bitmaps_ = bitmaps;
  fonts_ = fonts;
}

kiv::ui::CFont* CKivCtrlMan::FontOf(std::uint8_t number) const {
  kiv::ui::CFont* font = fonts_ != nullptr && number > 0 ? fonts_->GetFont(number - 1) : nullptr;
  if (number > 0 && font == nullptr) ScreenLog(kiv::text::Format(u"font %d does not exist; the default font is used", number));
  return font;
}

win::HBITMAP CKivCtrlMan::BitmapOf(std::uint8_t number) const {
  if (number == 0 || bitmaps_ == nullptr) return 0;
  if (number > bitmaps_->GetCount()) ScreenLog(kiv::text::Format(u"bitmap %d does not exist; nothing is drawn", number));
  return bitmaps_->GetHBITMAP(number - 1);
}

void CKivCtrlMan::ReadLines(CKivIni& ini, const char16_t* section, const std::function<void(const Line&)>& make) {
  ReadNumberedSection(ini, section, [&](const std::u16string& value) { make(Line{SplitItems(value)}); });
}

int CKivCtrlMan::ReadSpecImgLabel(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent) {
  ReadLines(ini, section, [&](const Line& line) {
    auto def = line.Definition(ctrl_kind::kImageLabel);
    def->bitmap = static_cast<std::uint8_t>(line.Number(7));
    const std::u16string caption(line.Text(9));
    if (const win::HWND existing = win::GetDlgItem(parent->m_hWnd, static_cast<int>(line.Id())); existing != 0) {
      win::SetWindowText(existing, caption.c_str());
    } else {
      auto label = std::make_unique<CKivImgLabel>();
      const win::DWORD style = WindowStyle(line.Text(8)) | Align(line.Text(8), kButtonAlign);
      if (label->Create(caption.c_str(), style, def->rect, parent, line.Id())) {
        if (kiv::ui::CFont* font = FontOf(def->font)) label->SetFont(*font);
        label->SetTextColor(colors_ != nullptr ? colors_->GetColorRef(def->textColor - 1) : 0xFFFFFF);
        label->SetCtrlHBITMAP(BitmapOf(def->bitmap));
        def->wnd = std::move(label);
      }
    }
    defs_.SetAt(line.Id(), std::move(def));
  });
  return 1;
}

int CKivCtrlMan::ReadSpecImgBtn(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent) {
  ReadLines(ini, section, [&](const Line& line) {
    auto def = line.Definition(ctrl_kind::kImageButton);
    def->bitmap = static_cast<std::uint8_t>(line.Number(7));
    const std::u16string caption(line.Text(9));
    auto button = std::make_unique<CKivImgBtn>();
    const win::DWORD style = WindowStyle(line.Text(8)) | Align(line.Text(8), kButtonAlign);
    if (button->Create(caption.c_str(), style, def->rect, parent, line.Id())) {
      button->SetCtrlHBITMAP(BitmapOf(def->bitmap));
      if (Has(line.Text(8), u'N')) button->ModifyStyleEx(0, win::WS_EX_NOACTIVATE);
      def->wnd = std::move(button);
    }
    defs_.SetAt(line.Id(), std::move(def));
  });
  return 1;
}

int CKivCtrlMan::ReadSpecStatic(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent) {
  ReadLines(ini, section, [&](const Line& line) {
    const std::u16string caption(line.Text(9));
    auto text = std::make_unique<kiv::ui::CStatic>();
    const win::DWORD style = WindowStyle(line.Text(8)) | Align(line.Text(8), kStaticAlign);
    if (text->Create(caption.c_str(), style, line.Rect(), parent, line.Id())) {
      if (kiv::ui::CFont* font = FontOf(static_cast<std::uint8_t>(line.Number(5)))) text->SetFont(*font);
      ownedWindows_.push_back(std::move(text));
    }
    const auto textColor = static_cast<std::uint8_t>(line.Number(6));
    const auto backColor = static_cast<std::uint8_t>(line.Number(7));
    staticColors_[static_cast<std::uint16_t>(line.Id())] = static_cast<std::uint16_t>(textColor | backColor << 8);
  });
  return 1;
}

int CKivCtrlMan::ReadSpecLabel(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent) {
  ReadLines(ini, section, [&](const Line& line) {
    auto def = line.Definition(ctrl_kind::kLabel);
    def->backColor = static_cast<std::uint8_t>(line.Number(7));
    const std::u16string caption(line.Text(9));
    auto text = std::make_unique<kiv::ui::CStatic>();
    const win::DWORD style = WindowStyle(line.Text(8)) | Align(line.Text(8), kStaticAlign);
    if (text->Create(caption.c_str(), style, def->rect, parent, line.Id())) {
      if (kiv::ui::CFont* font = FontOf(def->font)) text->SetFont(*font);
      def->wnd = std::move(text);
    }
    defs_.SetAt(line.Id(), std::move(def));
  });
  return 1;
}

int CKivCtrlMan::ReadSpecEdit(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent) {
  ReadLines(ini, section, [&](const Line& line) {
    auto def = line.Definition(ctrl_kind::kEdit);
    def->backColor = static_cast<std::uint8_t>(line.Number(7));
    const std::int32_t limit = std::max(0, line.Number(8));
    def->maxLength = static_cast<std::uint16_t>(std::min(limit, 0xFFFF));
    if (line.Number(9) != 0) def->flags |= kCtrlAutoAdvance;
    def->inputLetters = InputLetters(line.Text(10));
    auto edit = std::make_unique<kiv::ui::CEdit>();
    const win::DWORD style = WindowStyle(line.Text(10)) | Align(line.Text(10), kEditAlign);
    if (edit->Create(style, def->rect, parent, line.Id())) {
      edit->ModifyStyleEx(0, win::WS_EX_CLIENTEDGE, win::SWP_FRAMECHANGED);
      edit->SendMessage(win::EM_LIMITTEXT, static_cast<win::WPARAM>(limit), 0);
      if (kiv::ui::CFont* font = FontOf(def->font)) edit->SetFont(*font);
      def->wnd = std::move(edit);
    }
    defs_.SetAt(line.Id(), std::move(def));
  });
  return 1;
}

int CKivCtrlMan::ReadSpecListCtrl(CKivIni& ini, const char16_t* section, kiv::ui::CWnd* parent) {
  ReadLines(ini, section, [&](const Line& line) {
    auto def = line.Definition(ctrl_kind::kList);
    def->bitmap = static_cast<std::uint8_t>(line.Number(7));
    auto list = std::make_unique<CKivListCtrl>();
    // A list takes the buttons' alignment letters into its style, as the image controls do.
    const win::DWORD style = WindowStyle(line.Text(8)) | Align(line.Text(8), kButtonAlign) | kListStyle;
    if (list->Create(style, def->rect, parent, line.Id())) {
      list->SetExtendedStyle(kListExtendedStyle);
      list->ModifyStyle(win::WS_HSCROLL | win::WS_VSCROLL, 0);
      if (kiv::ui::CFont* font = FontOf(def->font)) list->SetFont(*font);
      if (const std::int32_t highlight = line.Number(10); highlight != 0 && colors_ != nullptr)
        list->SetHighlightColor(colors_->GetColorRef(highlight - 1));
      def->wnd = std::move(list);
    }
    defs_.SetAt(line.Id(), std::move(def));
  });
  return 1;
}

CKivCtrl* CKivCtrlMan::GetAt(win::UINT id) const { return defs_.GetAt(id); }

int CKivCtrlMan::IsCtrlType(win::UINT id, std::uint8_t kind) const {
  const CKivCtrl* def = GetAt(id);
  return def != nullptr && def->kind == kind ? 1 : 0;
}

bool CKivCtrlMan::GetStaticColors(win::UINT id, std::uint16_t& colours) const {
  const auto it = staticColors_.find(static_cast<std::uint16_t>(id));
  if (it == staticColors_.end()) return false;
  colours = it->second;
  return true;
}

}  // namespace kiv::app
