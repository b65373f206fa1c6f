#include "kivapp/screens/kiv_ctrl_frame.h"

#include <utility>

#include "platform/controls/static.h"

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

void PlaceLine(CKivRedLine& line, int x, int y, int width, int height) {
  line.SetWindowPos(win::HWND_TOP, x, y, width, height, win::SWP_FRAMECHANGED);
}

template <std::size_t N>
void PlaceMarks(std::array<CKivRedLine, N>& lines, const std::array<Place, N>& places, int right, int top) {
  for (std::size_t i = 0; i < N; ++i)
    PlaceLine(lines[i], right + places[i].x, top + places[i].y, places[i].width, places[i].height);
}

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
}

void CKivCtrlFrame::On(kiv::ui::CWnd* control, kiv::ui::CWnd* dialog, long style) {
  if (control == nullptr || dialog == nullptr) return;
  offWaiting_ = false;
  win::RECT r;
  control->GetWindowRect(&r);
  dialog->ScreenToClient(&r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  PlaceLine(border_[0], r.left - 3, r.top - 3, width + 6, 3);
  PlaceLine(border_[1], r.left - 3, r.bottom, width + 6, 3);
  PlaceLine(border_[2], r.left - 3, r.top - 3, 3, height + 6);
  PlaceLine(border_[3], r.right, r.top - 3, 3, height + 6);
  if (marks_ != 0) {
    const bool inside = r.right + 12 > kScreenWidth;
    if (style > 0) PlaceMarks(scanMark_, inside ? kScanInside : kScanOutside, r.right, r.top);
    if (style == 2) PlaceMarks(entryMark_, inside ? kEntryInside : kEntryOutside, r.right, r.top);
  }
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
