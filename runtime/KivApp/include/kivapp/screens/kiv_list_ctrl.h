// CKivListCtrl: a report list with alternately tinted rows and a full-row highlight, drawn cell
// by cell in its custom drawing.
#pragma once

#include "platform/ui/controls.h"

namespace kiv::app {

class CKivListCtrl : public kiv::ui::CListCtrl {
 public:
  CKivListCtrl();
  ~CKivListCtrl() override;

  // row −1: the row after the last. Column 0 inserts a row with the text; another column sets
  // that cell of the row. 1.
  int SetCtrlText(long row, long column, const char16_t* text);
  // Behind the last column; alignment 'C' centred, 'R' right, anything else left. 1.
  int AddColumn(const char16_t* heading, unsigned char alignment, int width);
  // As wide as count samples and a blank, or as the heading and two blanks when that is wider.
  int AddColumnEx(const char16_t* heading, unsigned char alignment, long count, const char16_t* sample);
  // Column 0 ends where column 1 starts (the whole row when there is one column).
  int GetCellRect(int row, int column, int code, win::RECT& rect) const;
  void SetHighlightColor(win::COLORREF colour) { highlightColor_ = colour; }

  win::BOOL OnCustomDraw(win::NMHDR* header, win::LRESULT* result) override;

 private:
  win::COLORREF textColor_;
  win::COLORREF bkColor_;
  win::COLORREF highlightTextColor_;
  win::COLORREF highlightColor_;
  win::COLORREF altRowColor_ = 0xCCFFCC;
  bool rowSelected_ = false;  // of the row being drawn
};

}  // namespace kiv::app
