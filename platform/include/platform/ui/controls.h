// The control classes of the screens: thin objects over the built-in controls' messages.
#pragma once

#include <string>

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/listview.h"
#include "platform/controls/static.h"
#include "platform/ui/wnd.h"

namespace kiv::ui {

class CStatic : public CWnd {
 public:
  win::BOOL Create(const char16_t* text, win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id = 0xFFFF);
};

class CEdit : public CWnd {
 public:
  win::BOOL Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id);
  void SetSel(int start, int end, win::BOOL noScroll = win::FALSE);
  void GetSel(int& start, int& end) const;
  void LimitText(int limit = 0);
  void SetLimitText(win::UINT limit) { LimitText(static_cast<int>(limit)); }
  win::UINT GetLimitText() const;
  win::BOOL GetModify() const;
  void SetModify(win::BOOL modified = win::TRUE);
  void ReplaceSel(const char16_t* text);
  win::BOOL SetReadOnly(win::BOOL readOnly = win::TRUE);
};

// Owner-drawn buttons draw themselves in DrawItem, called for the WM_DRAWITEM their window
// sends its parent.
class CButton : public CWnd {
 public:
  win::BOOL Create(const char16_t* caption, win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id);
  virtual void DrawItem(win::DRAWITEMSTRUCT* item);
  win::UINT GetState() const;
  void SetState(win::BOOL pushed);
  win::BOOL OnChildNotify(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) override;
};

class CHeaderCtrl : public CWnd {
 public:
  int GetItemCount() const;
};

class CListCtrl : public CWnd {
 public:
  win::BOOL Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id);
  int GetItemCount() const;
  win::BOOL SetItemCountEx(int count, win::DWORD flags = 0);
  int InsertItem(int item, const char16_t* text);
  win::BOOL SetItemText(int item, int subItem, const char16_t* text);
  std::u16string GetItemText(int item, int subItem) const;
  // Into text of capacity units with the terminator; the length.
  int GetItemText(int item, int subItem, char16_t* text, int capacity) const;
  win::BOOL DeleteItem(int item);
  win::BOOL DeleteAllItems();
  int InsertColumn(int column, const char16_t* heading, int format = win::LVCFMT_LEFT, int width = -1);
  int GetColumnWidth(int column) const;
  CHeaderCtrl* GetHeaderCtrl() const;
  win::UINT GetItemState(int item, win::UINT mask) const;
  win::BOOL SetItemState(int item, win::UINT state, win::UINT mask);
  int GetNextItem(int start, int flags) const;
  win::BOOL GetItemRect(int item, win::RECT* rect, win::UINT code) const;
  win::BOOL GetSubItemRect(int item, int subItem, int code, win::RECT& rect) const;
  win::BOOL EnsureVisible(int item, win::BOOL partialOk);
  win::BOOL Scroll(int dy);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  win::DWORD SetExtendedStyle(win::DWORD style);
  int GetStringWidth(const char16_t* text) const;
  // The list's own notifications offered back: custom drawing goes to OnCustomDraw.
  win::BOOL OnChildNotify(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) override;
  // True when the class drew (result set); false leaves custom drawing to the parent.
  virtual win::BOOL OnCustomDraw(win::NMHDR* header, win::LRESULT* result);

 private:
  mutable CHeaderCtrl header_;
};

}  // namespace kiv::ui
