#include "kivapp/screens/kiv_ctrl_frame.h"

#include <span>
#include <utility>

#include "platform/controls/static.h"
#include "platform/windows/windows.h"

namespace kiv::app {
namespace {

// A child with the static style 0xE: what the lines are created as.
constexpr win::DWORD kLineStyle = 0x4000000E;
constexpr win::UINT kLineId = 0xFFFF;
// The marks go inside the control's top-right corner when they would pass this edge.
constexpr int kScreenWidth = 240;

struct Place {
  int x, y, width, height;
};

// Mark positions relative to the control's right edge R and top edge T.
constexpr std::array<Place, 3> kScanInside{{{-16, -12, 10, 2}, {-14, -9, 6, 2}, {-13, -6, 4, 2}}};
constexpr std::array<Place, 4> kEntryInside{{{-5, -7, 6, 1}, {-4, -8, 1, 3}, {-3, -9, 1, 5}, {1, -12, 1, 6}}};
constexpr std::array<Place, 3> kScanOutside{{{5, 2, 10, 2}, {7, 5, 6, 2}, {8, 8, 4, 2}}};
constexpr std::array<Place, 4> kEntryOutside{{{6, 20, 6, 1}, {7, 19, 1, 3}, {8, 18, 1, 5}, {12, 15, 1, 6}}};

// The lines On places, in the order it places them.
class Placed {
 public:
  template <std::size_t N>
  void Add(std::array<CKivRedLine, N>& lines) {
    for (CKivRedLine& line : lines) lines_[count_++] = &line;
  }
  // Each placed line goes to the top of the dialog's children, so that afterwards they lie on
  // top in the reverse order. True when they lie so already: the order is left alone then, as
  // placing them would give the same order again.
  bool OnTopAlready(win::HWND dialog) const {
    std::array<win::HWND, 11> onTop;
    for (std::size_t i = 0; i < count_; ++i) onTop[i] = lines_[count_ - 1 - i]->m_hWnd;
    return kiv::windows::ChildrenBeginWith(dialog, std::span<const win::HWND>(onTop.data(), count_));
  }

 private:
  std::array<CKivRedLine*, 11> lines_;  // the first count_ of them
  std::size_t count_ = 0;
};

// The lines On moves, moved together once all are known (as a DeferWindowPos batch).
class Moves {
 public:
  // Adds a line's move unless it lies there already and the order is left alone (SWP_NOZORDER).
  void Add(CKivRedLine& line, win::RECT& placed, int x, int y, int width, int height, win::UINT flags) {
    const win::RECT place{x, y, x + width, y + height};
    const bool there = placed.left == place.left && placed.top == place.top && placed.right == place.right &&
                       placed.bottom == place.bottom && placed.right > placed.left;
    if (there && (flags & win::SWP_NOZORDER) != 0) return;
    moves_[count_++] = {line.m_hWnd, win::HWND_TOP, x, y, width, height, win::SWP_FRAMECHANGED | flags};
    placed = place;
  }
  template <std::size_t N>
  void AddMarks(std::array<CKivRedLine, N>& lines, std::array<win::RECT, N>& placed, const std::array<Place, N>& places,
                int right, int top, win::UINT flags) {
    for (std::size_t i = 0; i < N; ++i)
      Add(lines[i], placed[i], right + places[i].x, top + places[i].y, places[i].width, places[i].height, flags);
  }
  void Place() const { kiv::windows::SetWindowPositions(std::span<const kiv::windows::WindowPos>(moves_.data(), count_)); }

 private:
  std::array<kiv::windows::WindowPos, 11> moves_;  // the first count_ of them
  std::size_t count_ = 0;
};

template <std::size_t N>
void ShowAll(std::array<CKivRedLine, N>& lines, bool& shown, bool show) {
  if (shown == show) return;
  for (CKivRedLine& line : lines) line.ShowWindow(show ? win::SW_SHOW : win::SW_HIDE);
  shown = show;
}

}  // namespace

CKivRedLine::~CKivRedLine() = default;

void CKivRedLine::OnPaint() {
  win::PAINTSTRUCT ps;
  kiv::ui::CDC dc(win::BeginPaint(m_hWnd, &ps));
  win::RECT client;
  GetClientRect(&client);
  dc.FillSolidRect(client, color_);
  win::EndPaint(m_hWnd, &ps);
}

CKivCtrlFrame::~CKivCtrlFrame() = default;

void CKivCtrlFrame::Create(kiv::ui::CWnd* parent, win::COLORREF colour) {
  auto make = [parent](CKivRedLine& line, win::COLORREF c) {
    line.SetColor(c);
    line.Create(nullptr, u"", kLineStyle, win::RECT{}, parent, kLineId);
  };
  for (CKivRedLine& line : border_) make(line, colour);
  for (CKivRedLine& line : scanMark_) make(line, 0x0000FF);
  for (CKivRedLine& line : entryMark_) make(line, 0x0000FF);
  borderPlaced_ = {};
  scanPlaced_ = {};
  entryPlaced_ = {};
}

void CKivCtrlFrame::On(kiv::ui::CWnd* control, kiv::ui::CWnd* dialog, long style) {
  if (control == nullptr || dialog == nullptr) return;
  offWaiting_ = false;
  win::RECT r{};
  kiv::windows::WindowRectIn(control->m_hWnd, dialog->m_hWnd, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  const bool scan = marks_ != 0 && style > 0;
  const bool entry = marks_ != 0 && style == 2;
  Placed placed;
  placed.Add(border_);
  if (scan) placed.Add(scanMark_);
  if (entry) placed.Add(entryMark_);
  const win::UINT flags = placed.OnTopAlready(dialog->m_hWnd) ? win::SWP_NOZORDER : 0;
  Moves moves;
  moves.Add(border_[0], borderPlaced_[0], r.left - 3, r.top - 3, width + 6, 3, flags);
  moves.Add(border_[1], borderPlaced_[1], r.left - 3, r.bottom, width + 6, 3, flags);
  moves.Add(border_[2], borderPlaced_[2], r.left - 3, r.top - 3, 3, height + 6, flags);
  moves.Add(border_[3], borderPlaced_[3], r.right, r.top - 3, 3, height + 6, flags);
  const bool inside = r.right + 12 > kScreenWidth;
  if (scan) moves.AddMarks(scanMark_, scanPlaced_, inside ? kScanInside : kScanOutside, r.right, r.top, flags);
  if (entry) moves.AddMarks(entryMark_, entryPlaced_, inside ? kEntryInside : kEntryOutside, r.right, r.top, flags);
  moves.Place();
  ShowAll(border_, borderShown_, true);
  if (marks_ != 0) {
    ShowAll(scanMark_, scanShown_, style != 0);
    ShowAll(entryMark_, entryShown_, style == 2);
  }
}

void CKivCtrlFrame::Off() {
  if (moves_ > 0) {
    offWaiting_ = true;
    return;
  }
  HideAll();
}

void CKivCtrlFrame::HideAll() {
  ShowAll(border_, borderShown_, false);
  if (marks_ != 0) {
    ShowAll(scanMark_, scanShown_, false);
    ShowAll(entryMark_, entryShown_, false);
  }
}

CKivCtrlFrame::Move::Move(CKivCtrlFrame& frame) : frame_(frame) { ++frame_.moves_; }

CKivCtrlFrame::Move::~Move() {
  if (--frame_.moves_ == 0 && std::exchange(frame_.offWaiting_, false)) frame_.HideAll();
}

}  // namespace kiv::app
