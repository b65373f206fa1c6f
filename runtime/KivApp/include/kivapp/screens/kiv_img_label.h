// CKivImgLabel: a label that stretches one bitmap over its area and writes its text on it; it
// never takes the focus.
#pragma once

#include "platform/ui/controls.h"

namespace kiv::app {

class CKivImgLabel : public kiv::ui::CButton {
 public:
  CKivImgLabel() = default;
  ~CKivImgLabel() override;

  // Uses the caller's bitmap (not owned). 1.
  int SetCtrlHBITMAP(win::HBITMAP bitmap);
  void SetTextColor(win::COLORREF colour) { textColor_ = colour; }
  win::HBITMAP GetCtrlHBITMAP() const { return bitmap_; }
  win::COLORREF GetTextColor() const { return textColor_; }

  void PreSubclassWindow() override;
  void DrawItem(win::DRAWITEMSTRUCT* item) override;

 private:
  win::HBITMAP bitmap_ = 0;
  int bitmapWidth_ = 0;
  int bitmapHeight_ = 0;
  int ownsBitmap_ = 0;
  win::COLORREF textColor_ = 0xFFFFFF;
};

}  // namespace kiv::app
