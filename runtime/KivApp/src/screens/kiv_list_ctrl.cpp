#include "kivapp/screens/kiv_list_ctrl.h"

#include <algorithm>
#include <array>
#include <string>

namespace kiv::app {
namespace {

// The longest text a column's width is measured from.
constexpr std::size_t kSampleCapacity = 511;

int ColumnFormat(unsigned char alignment) {
  if (alignment == 'C') return win::LVCFMT_CENTER;
  if (alignment == 'R') return win::LVCFMT_RIGHT;
  return win::LVCFMT_LEFT;
}

}  // namespace

CKivListCtrl::CKivListCtrl()
    : textColor_(win::GetSysColor(win::COLOR_WINDOWTEXT)),
      bkColor_(win::GetSysColor(win::COLOR_WINDOW)),
      highlightTextColor_(win::GetSysColor(win::COLOR_HIGHLIGHTTEXT)),
      highlightColor_(win::GetSysColor(win::COLOR_HIGHLIGHT)) {}

CKivListCtrl::~CKivListCtrl() = default;

int CKivListCtrl::SetCtrlText(long row, long column, const char16_t* text) {
  if (row == -1) row = GetItemCount();
  if (column != 0) {
    SetItemText(static_cast<int>(row), static_cast<int>(column), text);
  } else {
    InsertItem(static_cast<int>(row), text);
  }
  return 1;
}

int CKivListCtrl::AddColumn(const char16_t* heading, unsigned char alignment, int width) {
  const kiv::ui::CHeaderCtrl* header = GetHeaderCtrl();
  const int index = header != nullptr ? header->GetItemCount() + 1 : 1;
  InsertColumn(index, heading, ColumnFormat(alignment), width);
  return 1;
}

int CKivListCtrl::AddColumnEx(const char16_t* heading, unsigned char alignment, long count, const char16_t* sample) {
  std::u16string text;
  const std::u16string_view piece = sample != nullptr ? sample : u"";
  for (long i = 0; i < count && text.size() + piece.size() < kSampleCapacity; ++i) text += piece;
  text += u' ';
  text.resize(std::min(text.size(), kSampleCapacity));
  const int textWidth = GetStringWidth(text.c_str());
  const int headingWidth = GetStringWidth(heading != nullptr ? heading : u"") + GetStringWidth(u"  ");
  return AddColumn(heading, alignment, std::max(textWidth, headingWidth));
}

int CKivListCtrl::GetCellRect(int row, int column, int code, win::RECT& rect) const {
  if (column != 0) return GetSubItemRect(row, column, code, rect);
  const int ok = GetItemRect(row, &rect, static_cast<win::UINT>(code));
  const kiv::ui::CHeaderCtrl* header = GetHeaderCtrl();
  if (ok != 0 && header != nullptr && header->GetItemCount() > 1) {
    win::RECT next;
    if (GetSubItemRect(row, 1, win::LVIR_BOUNDS, next)) rect.right = next.left;
  }
  return ok;
}

win::BOOL CKivListCtrl::OnCustomDraw(win::NMHDR* header, win::LRESULT* result) {
  auto* draw = reinterpret_cast<win::NMLVCUSTOMDRAW*>(header);
  if (draw == nullptr || result == nullptr) return win::FALSE;
  switch (draw->nmcd.dwDrawStage) {
    case win::CDDS_PREPAINT:
      *result = win::CDRF_NOTIFYITEMDRAW;
      return win::TRUE;
    case win::CDDS_ITEMPREPAINT:
      // The row's state, read once for all its cells.
      rowSelected_ = (GetItemState(static_cast<int>(draw->nmcd.dwItemSpec), win::LVIS_SELECTED) & win::LVIS_SELECTED) != 0;
      *result = win::CDRF_NOTIFYSUBITEMDRAW;
      return win::TRUE;
    case win::CDDS_ITEMPREPAINT | win::CDDS_SUBITEM: {
      // The canvas behind the drawing context, found once for the cell's few strokes.
      kiv::canvas::Canvas* canvas = kiv::ui::CDC(draw->nmcd.hdc).GetCanvas();
      *result = win::CDRF_SKIPDEFAULT;
      if (canvas == nullptr) return win::TRUE;
      const int row = static_cast<int>(draw->nmcd.dwItemSpec);
      const int column = draw->iSubItem;
      std::array<char16_t, 261> buffer;
      const std::u16string_view text(buffer.data(), static_cast<std::size_t>(GetItemText(row, column, buffer.data(), 261)));
      // The list gives the cell's rectangle as GetCellRect gives its bounds (column 0 up to
      // column 1), which spares asking for it cell by cell.
      win::RECT cell = draw->nmcd.rc;
      cell.left += 2;
      auto fill = [&](win::COLORREF colour) {
        canvas->SetBkColor(colour);
        canvas->ExtTextOut(0, 0, win::ETO_OPAQUE, &cell, u"");
      };
      if (rowSelected_) {
        fill(highlightColor_);
        canvas->SetTextColor(highlightTextColor_);
      } else {
        fill(bkColor_);
        if (row % 2 == 1) fill(altRowColor_);
        canvas->SetTextColor(textColor_);
      }
      canvas->SetBkMode(win::TRANSPARENT);
      canvas->DrawText(text, &cell, win::DT_LEFT | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX | win::DT_NOCLIP);
      return win::TRUE;
    }
    default:
      return win::FALSE;
  }
}

}  // namespace kiv::app
