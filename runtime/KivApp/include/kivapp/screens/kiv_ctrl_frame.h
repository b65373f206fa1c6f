// The frame round the focused field: four lines of the focus colour, and beside them small red
// marks for a field that takes scans (three bars) and whose read commits the record (four
// lines). Each line is a tiny child window of the dialog that fills itself with its colour.
#pragma once

#include <array>

#include "platform/ui/wnd.h"

namespace kiv::app {

class CKivRedLine : public kiv::ui::CWnd {
 public:
  CKivRedLine() = default;
  ~CKivRedLine() override;
  void SetColor(win::COLORREF colour) { color_ = colour; }
  win::COLORREF GetColor() const { return color_; }
  void OnPaint() override;

 private:
  win::COLORREF color_ = 0x0000FF;
};

// Mark styles of On: 0 border only, 1 with the scan mark, 2 with the scan and entry marks.
class CKivCtrlFrame {
 public:
  CKivCtrlFrame() = default;
  virtual ~CKivCtrlFrame();

  // The eleven lines as hidden children of the dialog; the border takes colour, the marks red.
  void Create(kiv::ui::CWnd* parent, win::COLORREF colour);
  void On(kiv::ui::CWnd* control, kiv::ui::CWnd* dialog, long style);
  void Off();

  // For the life of a Move, an Off waits: a frame turned on again for the next field moves its
  // lines there without hiding and showing them, and one that is not is turned off at the end.
  class Move {
   public:
    explicit Move(CKivCtrlFrame& frame);
    ~Move();
    Move(const Move&) = delete;
    Move& operator=(const Move&) = delete;

   private:
    CKivCtrlFrame& frame_;
  };

  void SetMarks(int on) { marks_ = on; }
  const std::array<CKivRedLine, 4>& GetBorder() const { return border_; }
  const std::array<CKivRedLine, 3>& GetScanMark() const { return scanMark_; }
  const std::array<CKivRedLine, 4>& GetEntryMark() const { return entryMark_; }

 private:
  void HideAll();

  int marks_ = 1;
  int moves_ = 0;
  bool offWaiting_ = false;
  // What is shown now: a focus move hides and shows only what changes.
  bool borderShown_ = false;
  bool scanShown_ = false;
  bool entryShown_ = false;
  std::array<CKivRedLine, 4> border_;     // top, bottom, left, right
  std::array<CKivRedLine, 3> scanMark_;
  std::array<CKivRedLine, 4> entryMark_;
  // Where On placed each line last (empty before): a line already in its place is left there.
  std::array<win::RECT, 4> borderPlaced_{};
  std::array<win::RECT, 3> scanPlaced_{};
  std::array<win::RECT, 4> entryPlaced_{};
};

}  // namespace kiv::app
