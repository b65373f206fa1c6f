#include "platform/ui/controls.h"

#include <array>
#include <vector>

namespace kiv::ui {
namespace {

win::LPARAM Token(const messages::PointerParam& p) { return p.value(); }

}  // namespace

win::BOOL CStatic::Create(const char16_t* text, win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id) {
  return CWnd::Create(u"STATIC", text, style, rect, parent, id);
}

win::BOOL CEdit::Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id) {
  return CWnd::Create(u"EDIT", u"", style, rect, parent, id);
}

void CEdit::SetSel(int start, int end, win::BOOL) {
  SendMessage(win::EM_SETSEL, static_cast<win::WPARAM>(start), static_cast<win::LPARAM>(end));
}

void CEdit::GetSel(int& start, int& end) const {
  win::DWORD s = 0;
  win::DWORD e = 0;
  messages::PointerParam ps(&s);
  messages::PointerParam pe(&e);
  win::SendMessage(m_hWnd, win::EM_GETSEL, static_cast<win::WPARAM>(Token(ps)), Token(pe));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}

void CEdit::LimitText(int limit) { SendMessage(win::EM_LIMITTEXT, static_cast<win::WPARAM>(limit), 0); }
win::UINT CEdit::GetLimitText() const { return static_cast<win::UINT>(win::SendMessage(m_hWnd, win::EM_GETLIMITTEXT, 0, 0)); }
win::BOOL CEdit::GetModify() const { return static_cast<win::BOOL>(win::SendMessage(m_hWnd, win::EM_GETMODIFY, 0, 0)); }
void CEdit::SetModify(win::BOOL modified) { SendMessage(win::EM_SETMODIFY, static_cast<win::WPARAM>(modified), 0); }

void CEdit::ReplaceSel(const char16_t* text) {
  messages::PointerParam p(text);
  SendMessage(win::EM_REPLACESEL, 0, Token(p));
}

win::BOOL CEdit::SetReadOnly(win::BOOL readOnly) {
  return static_cast<win::BOOL>(SendMessage(win::EM_SETREADONLY, static_cast<win::WPARAM>(readOnly), 0));
}

win::BOOL CButton::Create(const char16_t* caption, win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id) {
  return CWnd::Create(u"BUTTON", caption, style, rect, parent, id);
}

void CButton::DrawItem(win::DRAWITEMSTRUCT*) {}

win::UINT CButton::GetState() const { return static_cast<win::UINT>(win::SendMessage(m_hWnd, win::BM_GETSTATE, 0, 0)); }
void CButton::SetState(win::BOOL pushed) { SendMessage(win::BM_SETSTATE, static_cast<win::WPARAM>(pushed), 0); }

win::BOOL CButton::OnChildNotify(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) {
  if (message != win::WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
  DrawItem(messages::ParamAs<win::DRAWITEMSTRUCT>(lParam));
  if (result != nullptr) *result = win::TRUE;
  return win::TRUE;
}

int CHeaderCtrl::GetItemCount() const {
  return m_hWnd != 0 ? static_cast<int>(win::SendMessage(m_hWnd, win::HDM_GETITEMCOUNT, 0, 0)) : -1;
}

win::BOOL CListCtrl::Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id) {
  return CWnd::Create(u"SysListView32", u"", style, rect, parent, id);
}

int CListCtrl::GetItemCount() const { return static_cast<int>(win::SendMessage(m_hWnd, win::LVM_GETITEMCOUNT, 0, 0)); }

win::BOOL CListCtrl::SetItemCountEx(int count, win::DWORD flags) {
  return static_cast<win::BOOL>(SendMessage(win::LVM_SETITEMCOUNT, static_cast<win::WPARAM>(count), static_cast<win::LPARAM>(flags)));
}

int CListCtrl::InsertItem(int item, const char16_t* text) {
  std::u16string copy = text != nullptr ? text : u"";
  win::LVITEM lv;
  lv.mask = win::LVIF_TEXT;
  lv.iItem = item;
  lv.pszText = copy.data();
  messages::PointerParam p(&lv);
  return static_cast<int>(SendMessage(win::LVM_INSERTITEM, 0, Token(p)));
}

win::BOOL CListCtrl::SetItemText(int item, int subItem, const char16_t* text) {
  std::u16string copy = text != nullptr ? text : u"";
  win::LVITEM lv;
  lv.iSubItem = subItem;
  lv.pszText = copy.data();
  messages::PointerParam p(&lv);
  return static_cast<win::BOOL>(SendMessage(win::LVM_SETITEMTEXT, static_cast<win::WPARAM>(item), Token(p)));
}

std::u16string CListCtrl::GetItemText(int item, int subItem) const {
  std::array<char16_t, 261> buffer{};
  const int n = GetItemText(item, subItem, buffer.data(), static_cast<int>(buffer.size()));
  return std::u16string(buffer.data(), static_cast<std::size_t>(n));
}

int CListCtrl::GetItemText(int item, int subItem, char16_t* text, int capacity) const {
  if (text == nullptr || capacity <= 0) return 0;
  text[0] = u'\0';
  win::LVITEM lv;
  lv.iSubItem = subItem;
  lv.pszText = text;
  lv.cchTextMax = capacity;
  messages::PointerParam p(&lv);
  return std::max<int>(0, static_cast<int>(win::SendMessage(m_hWnd, win::LVM_GETITEMTEXT, static_cast<win::WPARAM>(item), Token(p))));
}

win::BOOL CListCtrl::DeleteItem(int item) {
  return static_cast<win::BOOL>(SendMessage(win::LVM_DELETEITEM, static_cast<win::WPARAM>(item), 0));
}

win::BOOL CListCtrl::DeleteAllItems() { return static_cast<win::BOOL>(SendMessage(win::LVM_DELETEALLITEMS, 0, 0)); }

int CListCtrl::InsertColumn(int column, const char16_t* heading, int format, int width) {
  std::u16string copy = heading != nullptr ? heading : u"";
  win::LVCOLUMN lv;
  lv.mask = win::LVCF_TEXT | win::LVCF_FMT | (width >= 0 ? win::LVCF_WIDTH : 0);
  lv.fmt = format;
  lv.cx = width;
  lv.pszText = copy.data();
  messages::PointerParam p(&lv);
  return static_cast<int>(SendMessage(win::LVM_INSERTCOLUMN, static_cast<win::WPARAM>(column), Token(p)));
}

int CListCtrl::GetColumnWidth(int column) const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::LVM_GETCOLUMNWIDTH, static_cast<win::WPARAM>(column), 0));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  header_.m_hWnd = static_cast<win::HWND>(win::SendMessage(m_hWnd, win::LVM_GETHEADER, 0, 0));
  return header_.m_hWnd != 0 ? &header_ : nullptr;
}

win::UINT CListCtrl::GetItemState(int item, win::UINT mask) const {
  return static_cast<win::UINT>(
      win::SendMessage(m_hWnd, win::LVM_GETITEMSTATE, static_cast<win::WPARAM>(item), static_cast<win::LPARAM>(mask)));
}

win::BOOL CListCtrl::SetItemState(int item, win::UINT state, win::UINT mask) {
  win::LVITEM lv;
  lv.state = state;
  lv.stateMask = mask;
  messages::PointerParam p(&lv);
  return static_cast<win::BOOL>(SendMessage(win::LVM_SETITEMSTATE, static_cast<win::WPARAM>(item), Token(p)));
}

int CListCtrl::GetNextItem(int start, int flags) const {
  return static_cast<int>(
      win::SendMessage(m_hWnd, win::LVM_GETNEXTITEM, static_cast<win::WPARAM>(start), static_cast<win::LPARAM>(flags)));
}

win::BOOL CListCtrl::GetItemRect(int item, win::RECT* rect, win::UINT code) const {
  if (rect == nullptr) return win::FALSE;
  rect->left = static_cast<win::LONG>(code);
  messages::PointerParam p(rect);
  return static_cast<win::BOOL>(win::SendMessage(m_hWnd, win::LVM_GETITEMRECT, static_cast<win::WPARAM>(item), Token(p)));
}

win::BOOL CListCtrl::GetSubItemRect(int item, int subItem, int code, win::RECT& rect) const {
  rect.top = subItem;
  rect.left = code;
  messages::PointerParam p(&rect);
  return static_cast<win::BOOL>(
      win::SendMessage(m_hWnd, win::LVM_GETSUBITEMRECT, static_cast<win::WPARAM>(item), Token(p)));
}

win::BOOL CListCtrl::EnsureVisible(int item, win::BOOL partialOk) {
  return static_cast<win::BOOL>(
      SendMessage(win::LVM_ENSUREVISIBLE, static_cast<win::WPARAM>(item), static_cast<win::LPARAM>(partialOk)));
}

win::BOOL CListCtrl::Scroll(int dy) { return static_cast<win::BOOL>(SendMessage(win::LVM_SCROLL, 0, dy)); }
int CListCtrl::GetTopIndex() const { return static_cast<int>(win::SendMessage(m_hWnd, win::LVM_GETTOPINDEX, 0, 0)); }
int CListCtrl::GetCountPerPage() const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::LVM_GETCOUNTPERPAGE, 0, 0));
}

win::DWORD CListCtrl::SetExtendedStyle(win::DWORD style) {
  return static_cast<win::DWORD>(SendMessage(win::LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<win::LPARAM>(style)));
}

int CListCtrl::GetStringWidth(const char16_t* text) const {
  messages::PointerParam p(text);
  return static_cast<int>(win::SendMessage(m_hWnd, win::LVM_GETSTRINGWIDTH, 0, Token(p)));
}

win::BOOL CListCtrl::OnChildNotify(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) {
  if (message == win::WM_NOTIFY) {
    auto* header = messages::ParamAs<win::NMHDR>(lParam);
    if (header != nullptr && header->code == win::NM_CUSTOMDRAW) return OnCustomDraw(header, result);
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

win::BOOL CListCtrl::OnCustomDraw(win::NMHDR*, win::LRESULT*) { return win::FALSE; }

}  // namespace kiv::ui
