#include "platform/controls/listview.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/control_classes.h"
#include "controls/control_support.h"
#include "platform/controls/colours.h"
#include "platform/controls/dialog.h"
#include "platform/text/text.h"
#include "platform/windows/keys.h"

namespace kiv::controls {
namespace {

// The header asks its list for the columns it shows (lParam: a token of a Columns*).
constexpr win::UINT kColumnsForHeader = win::LVM_FIRST + 200;
// The size of the text buffer a list gives its parent for a cell (LVN_GETDISPINFO).
constexpr int kCellTextCapacity = 260;
constexpr int kCellMargin = 2;

struct Column {
  std::u16string text;
  int width = 0;
  int format = win::LVCFMT_LEFT;
};
using Columns = std::vector<Column>;

struct ListView {
  win::HFONT font = 0;
  win::DWORD extended = 0;
  Columns columns;
  std::vector<std::vector<std::u16string>> rows;  // kept rows (not with LVS_OWNERDATA)
  std::vector<win::UINT> states;                  // per row in both modes
  // The rows whose state holds LVIS_SELECTED or LVIS_FOCUSED: a selection change or a search
  // for the selected row visits these, never every row of a long list.
  std::set<int> marked;
  int top = 0;
  win::HWND header = 0;
  mutable int lineHeight = 0;  // measured once per font
  // While the list paints: its parent, id and style, read once for the notifications of every
  // cell (nothing a paint does changes them).
  struct Sender {
    win::HWND parent;
    std::uintptr_t id;
    win::DWORD style;
  };
  std::optional<Sender> painting;
};

constexpr win::UINT kMarks = win::LVIS_SELECTED | win::LVIS_FOCUSED;

void StoreState(ListView& l, int row, win::UINT state) {
  l.states[static_cast<std::size_t>(row)] = state;
  if ((state & kMarks) != 0)
    l.marked.insert(row);
  else
    l.marked.erase(row);
}

// After rows were inserted or removed, the marks move with them.
void Remark(ListView& l) {
  l.marked.clear();
  for (std::size_t i = 0; i < l.states.size(); ++i)
    if ((l.states[i] & kMarks) != 0) l.marked.insert(static_cast<int>(i));
}

win::DWORD ListStyle(win::HWND hwnd, const ListView& l) { return l.painting ? l.painting->style : StyleOf(hwnd); }
bool OwnerData(win::HWND hwnd) { return (StyleOf(hwnd) & win::LVS_OWNERDATA) != 0; }
bool OwnerData(win::HWND hwnd, const ListView& l) { return (ListStyle(hwnd, l) & win::LVS_OWNERDATA) != 0; }
int Count(const ListView& l) { return static_cast<int>(l.states.size()); }

int LineHeight(win::HWND hwnd, const ListView& l) {
  if (l.lineHeight > 0) return l.lineHeight;
  const win::HDC dc = win::GetDC(hwnd);
  int height = 12;
  if (auto* c = paint::CanvasOf(dc)) {
    if (l.font != 0) c->SelectObject(l.font);
    height = c->GetTextExtent(u"0").height;
  }
  win::ReleaseDC(hwnd, dc);
  l.lineHeight = height + 4;
  return l.lineHeight;
}

int HeaderHeight(win::HWND hwnd, const ListView& l) {
  const win::DWORD style = ListStyle(hwnd, l);
  if ((style & win::LVS_REPORT) == 0 || (style & win::LVS_NOCOLUMNHEADER) != 0) return 0;
  return LineHeight(hwnd, l);
}

int PerPage(win::HWND hwnd, const ListView& l) {
  const win::RECT client = ClientOf(hwnd);
  return std::max(1, (client.bottom - client.top - HeaderHeight(hwnd, l)) / LineHeight(hwnd, l));
}

int ColumnLeft(const ListView& l, int column) {
  int x = 0;
  for (int i = 0; i < column && i < static_cast<int>(l.columns.size()); ++i) x += l.columns[static_cast<std::size_t>(i)].width;
  return x;
}

win::RECT RowRect(win::HWND hwnd, const ListView& l, int row) {
  const int h = LineHeight(hwnd, l);
  const int y = HeaderHeight(hwnd, l) + (row - l.top) * h;
  return {0, y, ColumnLeft(l, static_cast<int>(l.columns.size())), y + h};
}

// Column 0 with LVIR_BOUNDS is the whole row, as the control reports it.
win::RECT CellRect(win::HWND hwnd, const ListView& l, int row, int column, int code) {
  win::RECT r = RowRect(hwnd, l, row);
  if (column == 0 && code == win::LVIR_BOUNDS) return r;
  r.left = ColumnLeft(l, column);
  r.right = r.left + (column < static_cast<int>(l.columns.size()) ? l.columns[static_cast<std::size_t>(column)].width : 0);
  return r;
}

win::LRESULT Notify(win::HWND hwnd, const ListView& l, win::NMHDR& header, win::UINT code) {
  header.hwndFrom = hwnd;
  header.idFrom = l.painting ? l.painting->id : static_cast<std::uintptr_t>(win::GetDlgCtrlID(hwnd));
  header.code = code;
  const win::HWND parent = l.painting ? l.painting->parent : win::GetParent(hwnd);
  if (parent == 0) return 0;
  messages::PointerParam param(&header);
  return win::SendMessage(parent, win::WM_NOTIFY, static_cast<win::WPARAM>(header.idFrom), param.value());
}

// A cell's text: a kept row's own, or what the parent gives for it in buffer (owner data). The
// view lasts until the row changes or buffer is used again.
using CellBuffer = std::array<char16_t, kCellTextCapacity + 1>;
std::u16string_view CellText(win::HWND hwnd, const ListView& l, int row, int column, CellBuffer& buffer) {
  if (row < 0 || row >= Count(l)) return {};
  if (!OwnerData(hwnd, l)) {
    const auto& cells = l.rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(column) < cells.size() ? std::u16string_view(cells[static_cast<std::size_t>(column)])
                                                           : std::u16string_view();
  }
  buffer[0] = u'\0';
  buffer[kCellTextCapacity] = u'\0';  // a parent that fills every unit leaves a text all the same
  win::NMLVDISPINFO info;
  info.item.mask = win::LVIF_TEXT;
  info.item.iItem = row;
  info.item.iSubItem = column;
  info.item.pszText = buffer.data();
  info.item.cchTextMax = kCellTextCapacity;
  Notify(hwnd, l, info.hdr, win::LVN_GETDISPINFO);
  if (info.item.pszText == nullptr) return {};
  // The parent may point to a text of its own instead of filling the buffer.
  const std::u16string_view given(info.item.pszText);
  return given.substr(0, text::FittingLength(given, kCellTextCapacity - 1));
}

void SetState(win::HWND hwnd, ListView& l, int row, win::UINT state, win::UINT mask) {
  auto apply = [&](int i, win::UINT newState, win::UINT applied) {
    const win::UINT current = l.states[static_cast<std::size_t>(i)];
    const win::UINT next = (current & ~applied) | (newState & applied);
    if (next == current) return;
    win::NMLISTVIEW change;
    change.iItem = i;
    change.uOldState = current;
    change.uNewState = next;
    change.uChanged = win::LVIF_STATE;
    StoreState(l, i, next);
    Notify(hwnd, l, change.hdr, win::LVN_ITEMCHANGED);
  };
  // One row selected and one focused at most: taking the state from the others first.
  const bool single = (StyleOf(hwnd) & win::LVS_SINGLESEL) != 0;
  win::UINT clear = 0;
  if ((mask & state & win::LVIS_SELECTED) != 0 && single) clear |= win::LVIS_SELECTED;
  if ((mask & state & win::LVIS_FOCUSED) != 0) clear |= win::LVIS_FOCUSED;
  if (row >= 0 && clear != 0) {
    const std::vector<int> others(l.marked.begin(), l.marked.end());
    for (const int i : others) {
      if (i != row && (l.states[static_cast<std::size_t>(i)] & clear) != 0) apply(i, 0, clear);
    }
  }
  if (row < 0) {
    for (int i = 0; i < Count(l); ++i) apply(i, state, mask);
  } else if (row < Count(l)) {
    apply(row, state, mask);
  }
}

void EnsureVisible(win::HWND hwnd, ListView& l, int row) {
  const int page = PerPage(hwnd, l);
  if (row < l.top) l.top = row;
  if (row >= l.top + page) l.top = row - page + 1;
  l.top = std::clamp(l.top, 0, std::max(0, Count(l) - 1));
}

int Selected(const ListView& l, win::UINT flag) {
  for (const int i : l.marked)
    if ((l.states[static_cast<std::size_t>(i)] & flag) != 0) return i;
  return -1;
}

void MoveTo(win::HWND hwnd, ListView& l, int row) {
  if (Count(l) == 0) return;
  row = std::clamp(row, 0, Count(l) - 1);
  SetState(hwnd, l, row, win::LVIS_SELECTED | win::LVIS_FOCUSED, win::LVIS_SELECTED | win::LVIS_FOCUSED);
  EnsureVisible(hwnd, l, row);
}

void OnKey(win::HWND hwnd, ListView& l, win::UINT key) {
  int at = Selected(l, win::LVIS_FOCUSED);
  if (at < 0) at = Selected(l, win::LVIS_SELECTED);
  const int page = PerPage(hwnd, l);
  switch (key) {
    case win::VK_UP: MoveTo(hwnd, l, at < 0 ? 0 : at - 1); break;
    case win::VK_DOWN: MoveTo(hwnd, l, at + 1); break;
    case win::VK_PRIOR: MoveTo(hwnd, l, at < 0 ? 0 : at - page); break;
    case win::VK_NEXT: MoveTo(hwnd, l, at + page); break;
    case win::VK_HOME: MoveTo(hwnd, l, 0); break;
    case win::VK_END: MoveTo(hwnd, l, Count(l) - 1); break;
    default: break;
  }
}

win::UINT DrawFormat(int columnFormat) {
  win::UINT format = win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX;
  if ((columnFormat & 3) == win::LVCFMT_RIGHT) format |= win::DT_RIGHT;
  if ((columnFormat & 3) == win::LVCFMT_CENTER) format |= win::DT_CENTER;
  return format;
}

void Paint(win::HWND hwnd, ListView& l) {
  ControlPaint p(hwnd, l.font);
  if (!p.ok()) return;
  l.painting = ListView::Sender{win::GetParent(hwnd), static_cast<std::uintptr_t>(win::GetDlgCtrlID(hwnd)), StyleOf(hwnd)};
  struct Done {
    ListView& l;
    ~Done() { l.painting.reset(); }
  } done{l};
  auto& c = p.canvas();
  const win::RECT client = ClientOf(hwnd);
  c.FillRect(client, win::GetSysColorBrush(win::COLOR_WINDOW));
  win::NMLVCUSTOMDRAW draw;
  draw.nmcd.hdc = p.dc();
  draw.nmcd.rc = client;
  draw.nmcd.dwDrawStage = win::CDDS_PREPAINT;
  const win::LRESULT whole = Notify(hwnd, l, draw.nmcd.hdr, win::NM_CUSTOMDRAW);
  const bool showSelection = win::GetFocus() == hwnd || (ListStyle(hwnd, l) & win::LVS_SHOWSELALWAYS) != 0;
  const int header = HeaderHeight(hwnd, l);
  // Only the rows the client area shows, the last one perhaps in part.
  const int lineHeight = LineHeight(hwnd, l);
  const int shown = std::max(0, (client.bottom - client.top - header + lineHeight - 1) / lineHeight);
  const int last = std::min(Count(l), l.top + shown);
  CellBuffer text;
  for (int row = l.top; row < last; ++row) {
    const win::UINT state = l.states[static_cast<std::size_t>(row)];
    const bool selected = showSelection && (state & win::LVIS_SELECTED) != 0;
    win::LRESULT item = win::CDRF_DODEFAULT;
    draw.nmcd.dwItemSpec = static_cast<std::uintptr_t>(row);
    draw.nmcd.uItemState = (selected ? win::CDIS_SELECTED : 0) | ((state & win::LVIS_FOCUSED) ? win::CDIS_FOCUS : 0);
    if ((whole & win::CDRF_NOTIFYITEMDRAW) != 0) {
      draw.nmcd.dwDrawStage = win::CDDS_ITEMPREPAINT;
      draw.nmcd.rc = RowRect(hwnd, l, row);
      draw.iSubItem = 0;
      item = Notify(hwnd, l, draw.nmcd.hdr, win::NM_CUSTOMDRAW);
      if ((item & win::CDRF_SKIPDEFAULT) != 0) continue;
    }
    for (int column = 0; column < static_cast<int>(l.columns.size()); ++column) {
      const win::RECT cell = CellRect(hwnd, l, row, column, win::LVIR_LABEL);
      if ((item & win::CDRF_NOTIFYSUBITEMDRAW) != 0) {
        draw.nmcd.dwDrawStage = win::CDDS_ITEMPREPAINT | win::CDDS_SUBITEM;
        draw.nmcd.rc = cell;
        draw.iSubItem = column;
        c.ResetAttributes();
        if (l.font != 0) c.SelectObject(l.font);
        if ((Notify(hwnd, l, draw.nmcd.hdr, win::NM_CUSTOMDRAW) & win::CDRF_SKIPDEFAULT) != 0) continue;
      }
      c.SetBkColor(win::GetSysColor(selected ? win::COLOR_HIGHLIGHT : win::COLOR_WINDOW));
      c.ExtTextOut(0, 0, win::ETO_OPAQUE, &cell, u"");
      c.SetBkMode(win::TRANSPARENT);
      c.SetTextColor(win::GetSysColor(selected ? win::COLOR_HIGHLIGHTTEXT : win::COLOR_WINDOWTEXT));
      const win::RECT inner{cell.left + kCellMargin, cell.top, cell.right - kCellMargin, cell.bottom};
      c.DrawText(CellText(hwnd, l, row, column, text), inner, DrawFormat(l.columns[static_cast<std::size_t>(column)].format));
    }
  }
  if ((l.extended & win::LVS_EX_GRIDLINES) != 0) {
    c.SetBkColor(win::RGB(192, 192, 192));
    const int h = LineHeight(hwnd, l);
    for (int y = header + h - 1; y < client.bottom; y += h) {
      const win::RECT line{0, y, client.right, y + 1};
      c.ExtTextOut(0, 0, win::ETO_OPAQUE, &line, u"");
    }
    for (std::size_t i = 0, x = 0; i < l.columns.size(); ++i) {
      x += static_cast<std::size_t>(l.columns[i].width);
      const win::RECT line{static_cast<int>(x) - 1, header, static_cast<int>(x), client.bottom};
      c.ExtTextOut(0, 0, win::ETO_OPAQUE, &line, u"");
    }
  }
}

void PlaceHeader(win::HWND hwnd, const ListView& l) {
  if (l.header == 0) return;
  const win::RECT client = ClientOf(hwnd);
  win::MoveWindow(l.header, 0, 0, client.right - client.left, HeaderHeight(hwnd, l), win::FALSE);
}

win::LRESULT InsertColumn(win::HWND hwnd, ListView& l, int index, const win::LVCOLUMN* in) {
  if (in == nullptr) return -1;
  Column column;
  if ((in->mask & win::LVCF_TEXT) != 0 && in->pszText != nullptr) column.text = in->pszText;
  if ((in->mask & win::LVCF_WIDTH) != 0) column.width = std::max(0, in->cx);
  if ((in->mask & win::LVCF_FMT) != 0) column.format = in->fmt;
  index = std::clamp(index, 0, static_cast<int>(l.columns.size()));
  l.columns.insert(l.columns.begin() + index, column);
  for (auto& row : l.rows)
    if (static_cast<std::size_t>(index) <= row.size()) row.insert(row.begin() + index, std::u16string());
  PlaceHeader(hwnd, l);
  return index;
}

win::LRESULT InsertItem(win::HWND hwnd, ListView& l, const win::LVITEM* in) {
  if (in == nullptr) return -1;
  const int at = std::clamp(in->iItem, 0, Count(l));
  if (OwnerData(hwnd)) {
    l.states.push_back(0);
    return Count(l) - 1;
  }
  std::vector<std::u16string> cells(std::max<std::size_t>(1, l.columns.size()));
  if ((in->mask & win::LVIF_TEXT) != 0 && in->pszText != nullptr) cells[0] = in->pszText;
  l.rows.insert(l.rows.begin() + at, std::move(cells));
  l.states.insert(l.states.begin() + at, (in->mask & win::LVIF_STATE) != 0 ? in->state & in->stateMask : 0);
  Remark(l);
  return at;
}

void DeleteItem(win::HWND hwnd, ListView& l, int row) {
  if (row < 0 || row >= Count(l)) return;
  if (!OwnerData(hwnd)) l.rows.erase(l.rows.begin() + row);
  l.states.erase(l.states.begin() + row);
  Remark(l);
  l.top = std::clamp(l.top, 0, std::max(0, Count(l) - 1));
}

win::LRESULT ListProc(const std::shared_ptr<ListView>& state, win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                      win::LPARAM lParam) {
  ListView& l = *state;
  const int row = static_cast<int>(static_cast<win::LONG>(wParam));
  switch (message) {
    case win::WM_CREATE: {
      windows::WindowOptions header;
      header.className = u"SysHeader32";
      header.style = win::WS_CHILD | ((StyleOf(hwnd) & win::LVS_NOCOLUMNHEADER) ? 0 : win::WS_VISIBLE);
      header.parent = hwnd;
      header.proc = MakeHeaderProc();
      l.header = windows::Create(header);
      PlaceHeader(hwnd, l);
      return 0;
    }
    case win::WM_SETFONT:
      l.font = static_cast<win::HFONT>(wParam);
      l.lineHeight = 0;
      PlaceHeader(hwnd, l);
      return 0;
    case win::WM_GETFONT: return static_cast<win::LRESULT>(l.font);
    case win::WM_SIZE: PlaceHeader(hwnd, l); return 0;
    case win::WM_GETDLGCODE: return win::DLGC_WANTARROWS | win::DLGC_WANTCHARS;
    case win::WM_KEYDOWN: OnKey(hwnd, l, wParam); return 0;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK: {
      win::SetFocus(hwnd);
      const int y = static_cast<std::int16_t>(win::HIWORD(static_cast<win::DWORD>(lParam)));
      const int header = HeaderHeight(hwnd, l);
      if (y >= header) {
        const int hit = l.top + (y - header) / LineHeight(hwnd, l);
        if (hit < Count(l)) MoveTo(hwnd, l, hit);
      }
      if (message == win::WM_LBUTTONDBLCLK) {
        win::NMHDR header2;
        Notify(hwnd, l, header2, win::NM_DBLCLK);
      }
      return 0;
    }
    case win::WM_PAINT: Paint(hwnd, l); return 0;
    case kColumnsForHeader:
      if (auto* out = messages::ParamAs<Columns>(lParam)) *out = l.columns;
      return static_cast<win::LRESULT>(l.columns.size());
    case win::LVM_INSERTCOLUMN: return InsertColumn(hwnd, l, row, messages::ParamAs<const win::LVCOLUMN>(lParam));
    case win::LVM_DELETECOLUMN:
      if (row < 0 || row >= static_cast<int>(l.columns.size())) return win::FALSE;
      l.columns.erase(l.columns.begin() + row);
      for (auto& cells : l.rows)
        if (static_cast<std::size_t>(row) < cells.size()) cells.erase(cells.begin() + row);
      return win::TRUE;
    case win::LVM_GETCOLUMNWIDTH:
      return row >= 0 && row < static_cast<int>(l.columns.size()) ? l.columns[static_cast<std::size_t>(row)].width : 0;
    case win::LVM_SETCOLUMNWIDTH:
      if (row < 0 || row >= static_cast<int>(l.columns.size())) return win::FALSE;
      l.columns[static_cast<std::size_t>(row)].width = std::max(0, static_cast<int>(static_cast<std::int16_t>(lParam & 0xFFFF)));
      return win::TRUE;
    case win::LVM_GETHEADER: return static_cast<win::LRESULT>(l.header);
    case win::LVM_GETITEMCOUNT: return Count(l);
    case win::LVM_SETITEMCOUNT:
      if (OwnerData(hwnd)) {
        l.states.resize(static_cast<std::size_t>(std::max(0, row)), 0);
        l.marked.erase(l.marked.lower_bound(Count(l)), l.marked.end());
        l.top = std::clamp(l.top, 0, std::max(0, Count(l) - 1));
      }
      return win::TRUE;
    case win::LVM_INSERTITEM: return InsertItem(hwnd, l, messages::ParamAs<const win::LVITEM>(lParam));
    case win::LVM_DELETEITEM:
      if (row < 0 || row >= Count(l)) return win::FALSE;
      DeleteItem(hwnd, l, row);
      return win::TRUE;
    case win::LVM_DELETEALLITEMS:
      l.rows.clear();
      l.states.clear();
      l.marked.clear();
      l.top = 0;
      return win::TRUE;
    case win::LVM_SETITEMTEXT: {
      const auto* in = messages::ParamAs<const win::LVITEM>(lParam);
      if (in == nullptr || row < 0 || row >= Count(l)) return win::FALSE;
      if (OwnerData(hwnd)) return win::TRUE;
      auto& cells = l.rows[static_cast<std::size_t>(row)];
      const auto column = static_cast<std::size_t>(std::max(0, in->iSubItem));
      if (column >= std::max<std::size_t>(1, l.columns.size())) return win::FALSE;
      if (cells.size() <= column) cells.resize(column + 1);
      cells[column] = in->pszText != nullptr ? in->pszText : u"";
      return win::TRUE;
    }
    case win::LVM_GETITEMTEXT: {
      auto* in = messages::ParamAs<win::LVITEM>(lParam);
      if (in == nullptr) return 0;
      CellBuffer text;
      return text::CopyFitting(CellText(hwnd, l, row, in->iSubItem, text), in->pszText, in->cchTextMax);
    }
    case win::LVM_SETITEMSTATE: {
      const auto* in = messages::ParamAs<const win::LVITEM>(lParam);
      if (in == nullptr || row >= Count(l)) return win::FALSE;
      SetState(hwnd, l, row, in->state, in->stateMask);
      return win::TRUE;
    }
    case win::LVM_GETITEMSTATE:
      return row >= 0 && row < Count(l) ? static_cast<win::LRESULT>(l.states[static_cast<std::size_t>(row)] & static_cast<win::UINT>(lParam)) : 0;
    case win::LVM_GETNEXTITEM: {
      const win::UINT flags = static_cast<win::UINT>(lParam);
      if ((flags & kMarks) == 0) return row + 1 < Count(l) ? std::max(row + 1, 0) : -1;
      for (auto i = l.marked.upper_bound(row); i != l.marked.end(); ++i) {
        const win::UINT s = l.states[static_cast<std::size_t>(*i)];
        if ((flags & win::LVNI_SELECTED) && !(s & win::LVIS_SELECTED)) continue;
        if ((flags & win::LVNI_FOCUSED) && !(s & win::LVIS_FOCUSED)) continue;
        return *i;
      }
      return -1;
    }
    case win::LVM_GETITEMRECT:
    case win::LVM_GETSUBITEMRECT: {
      auto* rect = messages::ParamAs<win::RECT>(lParam);
      if (rect == nullptr || row < 0 || row >= Count(l)) return win::FALSE;
      const int column = message == win::LVM_GETSUBITEMRECT ? rect->top : 0;
      if (column < 0 || (column > 0 && column >= static_cast<int>(l.columns.size()))) return win::FALSE;
      *rect = CellRect(hwnd, l, row, column, rect->left);
      return win::TRUE;
    }
    case win::LVM_ENSUREVISIBLE:
      if (row < 0 || row >= Count(l)) return win::FALSE;
      EnsureVisible(hwnd, l, row);
      return win::TRUE;
    case win::LVM_SCROLL: {
      const int rows = static_cast<win::LONG>(lParam) / LineHeight(hwnd, l);
      l.top = std::clamp(l.top + rows, 0, std::max(0, Count(l) - 1));
      return win::TRUE;
    }
    case win::LVM_GETTOPINDEX: return l.top;
    case win::LVM_GETCOUNTPERPAGE: return PerPage(hwnd, l);
    case win::LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const win::DWORD mask = wParam == 0 ? 0xFFFFFFFFu : wParam;
      const win::DWORD old = l.extended;
      l.extended = (l.extended & ~mask) | (static_cast<win::DWORD>(lParam) & mask);
      return static_cast<win::LRESULT>(old);
    }
    case win::LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<win::LRESULT>(l.extended);
    case win::LVM_GETSTRINGWIDTH: {
      const auto* text = messages::ParamAs<const char16_t>(lParam);
      const win::HDC dc = win::GetDC(hwnd);
      int width = 0;
      if (auto* c = paint::CanvasOf(dc); c != nullptr && text != nullptr) {
        if (l.font != 0) c->SelectObject(l.font);
        width = c->GetTextExtent(text).width;
      }
      win::ReleaseDC(hwnd, dc);
      return width;
    }
    default: return win::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

void PaintHeader(win::HWND hwnd) {
  ControlPaint p(hwnd, 0);
  if (!p.ok()) return;
  const win::HWND list = win::GetParent(hwnd);
  Columns columns;
  messages::PointerParam param(&columns);
  win::SendMessage(list, kColumnsForHeader, 0, param.value());
  auto& c = p.canvas();
  if (auto font = static_cast<win::HFONT>(win::SendMessage(list, win::WM_GETFONT, 0, 0))) c.SelectObject(font);
  const win::RECT client = ClientOf(hwnd);
  c.FillRect(client, win::GetSysColorBrush(win::COLOR_BTNFACE));
  c.SetBkMode(win::TRANSPARENT);
  c.SetTextColor(win::GetSysColor(win::COLOR_BTNTEXT));
  int x = 0;
  for (const Column& column : columns) {
    const win::RECT cell{x, client.top, x + column.width, client.bottom};
    Frame(c, cell, win::RGB(128, 128, 128));
    c.DrawText(column.text, {cell.left + kCellMargin, cell.top, cell.right - kCellMargin, cell.bottom},
               DrawFormat(column.format));
    x += column.width;
  }
}

}  // namespace

windows::WindowProc MakeListViewProc() {
  auto state = std::make_shared<ListView>();
  return [state](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return ListProc(state, hwnd, message, wParam, lParam);
  };
}

windows::WindowProc MakeHeaderProc() {
  return [](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    switch (message) {
      case win::HDM_GETITEMCOUNT: return win::SendMessage(win::GetParent(hwnd), kColumnsForHeader, 0, 0);
      case win::WM_PAINT: PaintHeader(hwnd); return 0;
      default: return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
  };
}

}  // namespace kiv::controls
