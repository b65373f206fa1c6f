/*
 * Shows a dialog's pages by sliding their controls sideways in the one window. ReadSpec reads the
 * page list and lets each page read its own section, filling a shared map from control id to page
 * number. MovePage does the actual shift and keeps the current page number; the other moves go
 * through it. Page numbers start at 1.
 */
#include "kivapp/screens/kiv_page_man.h"

#include <iterator>

#include "kivapp/numbered_list.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {
namespace {

constexpr std::size_t kMaxListItems = 99;

// A list of ids up to its first item that is 0 or no number, and at most 99 items.
void ReadIds(CKivIni& ini, const char16_t* key, std::vector<std::uint16_t>& out) {
  std::u16string text;
  ini.GetValue(key, u"", text);
  std::size_t count = 0;
  for (const std::u16string& item : SplitItems(text)) {
    std::size_t end = 0;
    const std::int32_t id = kiv::text::ParseLong(item, &end);
    // With "5,7,0,9" the list is 5 and 7: the 0 ends it and 9 is not taken.
    if (end == 0 || id == 0 || count == kMaxListItems) break;
    out.push_back(static_cast<std::uint16_t>(id));
    ++count;
  }
}

void Focus(kiv::ui::CDialog& dialog, win::UINT id) {
  const win::HWND control = win::GetDlgItem(dialog.m_hWnd, static_cast<int>(id));
  // WM_NEXTDLGCTL rather than SetFocus, so that the dialog manager also keeps its default button
  // in step. TRUE says that the first parameter is a window handle.
  if (control != 0) dialog.SendMessage(win::WM_NEXTDLGCTL, control, win::TRUE);
}

}  // namespace

CKivPage::~CKivPage() = default;

int CKivPage::ReadSpec(CKivIni& ini, const char16_t* section, int pageNumber, std::map<std::uint16_t, int>& moveMap) {
  // A missing section is no error: the page keeps its lists as they were, and the result is 1
  // either way.
  if (ini.MoveSection(section) < 0) return 1;
  std::vector<std::uint16_t> moving;
  ReadIds(ini, u"MOVE", moving);
  // An id that several pages list under MOVE belongs to the page read last.
  for (std::uint16_t id : moving) moveMap[id] = pageNumber;
  ReadIds(ini, u"ENABLE", enable_);
  ReadIds(ini, u"DISABLE", disable_);
  ini.GetValue(u"START", std::uint16_t{0}, start_);
  ini.GetValue(u"LAST", std::uint16_t{0}, last_);
  return 1;
}

CKivPageMan::~CKivPageMan() = default;

int CKivPageMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  const int listStart = ini.MoveSection(section);
  if (listStart < 0) return 1;
  std::u16string key;
  std::u16string value;
  for (int n = 1; n <= 99; ++n) {
    const int position = ini.NextKey(key, value);
    // Keys must run 01, 02, 03 without a gap: a list of 01, 02 and 04 ends after 02.
    if (key != kiv::text::Format(u"%02d", n)) break;
    const std::u16string name(ItemOf(SplitItems(value), 0));
    if (!name.empty()) {
      auto page = std::make_unique<CKivPage>();
      page->ReadSpec(ini, name.c_str(), n, moveMap_);
      pages_.push_back(std::move(page));
    }
    // Back to the list, behind this entry, for the next one.
    ini.MoveSection(section);
    ini.SetPosition(position);
  }
  return 1;
}

CKivPage* CKivPageMan::PageAt(int number) const {
  if (number < 1 || number > GetPageCount()) return nullptr;
  return std::next(pages_.begin(), number - 1)->get();
}

CKivPage* CKivPageMan::MovePage(kiv::ui::CDialog& dialog, int page) {
  CKivPage* target = PageAt(page);
  // Null means that nothing moved, either because the page is already shown or because its number
  // is out of range.
  if (page == current_ || target == nullptr) return nullptr;
  // From page 1 to page 3 the shift is -2 page widths, and from 3 back to 1 it is +2. Positions
  // are changed relative to where the controls stand, so current_ must always match what is on the
  // screen.
  const int shift = (current_ - page) * kPageWidth;
  // Controls that no page lists under MOVE stay in place on all pages.
  for (const auto& [id, number] : moveMap_) {
    kiv::ui::CWnd* control = dialog.GetDlgItem(id);
    if (control == nullptr) continue;
    win::RECT r;
    control->GetWindowRect(&r);
    // GetWindowRect gives screen coordinates, while MoveWindow places a child in its parent's
    // client coordinates.
    dialog.ScreenToClient(&r);
    control->MoveWindow({r.left + shift, r.top, r.right + shift, r.bottom}, win::TRUE);
  }
  for (std::uint16_t id : target->GetEnable())
    if (kiv::ui::CWnd* control = dialog.GetDlgItem(id)) control->EnableWindow(win::TRUE);
  // Disabling comes after enabling, so an id on both lists ends up disabled.
  for (std::uint16_t id : target->GetDisable())
    if (kiv::ui::CWnd* control = dialog.GetDlgItem(id)) control->EnableWindow(win::FALSE);
  current_ = page;
  return target;
}

// Brings up the page that holds a control, without touching the focus. An id that is not in the
// map changes nothing.
void CKivPageMan::MovePageCtrl(kiv::ui::CDialog& dialog, std::uint16_t id) {
  const auto it = moveMap_.find(id);
  if (it != moveMap_.end() && it->second != current_) MovePage(dialog, it->second);
}

// Going forward puts the focus on the new page's START control, going back on its LAST one, so
// that stepping through fields continues across the border. 0 means no move, or a page that names
// no such control.
win::UINT CKivPageMan::MovePageNext(kiv::ui::CDialog& dialog) {
  if (current_ + 1 > GetPageCount()) return 0;
  CKivPage* page = MovePage(dialog, current_ + 1);
  if (page == nullptr) return 0;
  Focus(dialog, page->GetStart());
  return page->GetStart();
}

win::UINT CKivPageMan::MovePagePrev(kiv::ui::CDialog& dialog) {
  if (current_ < 2) return 0;
  CKivPage* page = MovePage(dialog, current_ - 1);
  if (page == nullptr) return 0;
  Focus(dialog, page->GetLast());
  return page->GetLast();
}

}  // namespace kiv::app
