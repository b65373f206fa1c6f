// CKivImgBtn: a button drawn from a strip of five frames side by side (normal, unused, pressed,
// disabled, focused), with its text written over the frame.
#pragma once

#include "platform/ui/controls.h"

namespace kiv::app {

class CKivImgBtn : public kiv::ui::CButton {
 public:
  CKivImgBtn() = default;
  ~CKivImgBtn() override;

  // Loads the file (the button owns the bitmap). 1.
  int SetCtrlImage(const char16_t* file);
  // Uses the caller's bitmap (not owned). 1.
  int SetCtrlHBITMAP(win::HBITMAP bitmap);
  void SetTextColor(win::COLORREF colour) { textColor_ = colour; }

  void PreSubclassWindow() override;
  void DrawItem(win::DRAWITEMSTRUCT* item) override;

  win::HBITMAP GetBitmap() const { return bitmap_; }
  int GetFrameWidth() const { return frameWidth_; }

 private:
  void Release();

  win::HBITMAP bitmap_ = 0;
  int frameWidth_ = 0;
  int frameCount_ = 5;
  int ownsBitmap_ = 0;
  win::COLORREF textColor_ = 0;
};

}  // namespace kiv::app
