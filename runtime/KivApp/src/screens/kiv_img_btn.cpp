#include "kivapp/screens/kiv_img_btn.h"

#include "common/drawing.h"
#include "screens/owner_draw.h"

namespace kiv::app {

CKivImgBtn::~CKivImgBtn() { Release(); }

void CKivImgBtn::Release() {
  if (ownsBitmap_ != 0 && bitmap_ != 0) win::DeleteObject(bitmap_);
  bitmap_ = 0;
  ownsBitmap_ = 0;
}

void CKivImgBtn::PreSubclassWindow() { ModifyStyle(0, win::BS_OWNERDRAW); }

int CKivImgBtn::SetCtrlImage(const char16_t* file) {
  ModifyStyle(0, win::BS_OWNERDRAW);
  Release();
  bitmap_ = kiv::cmn::Kiv_LoadBitmap(file);
  win::BITMAP info;
  if (bitmap_ != 0 && win::GetObject(bitmap_, sizeof(info), &info) != 0) {
    frameWidth_ = info.bmWidth / frameCount_;
    ownsBitmap_ = 1;
  }
  return 1;
}

int CKivImgBtn::SetCtrlHBITMAP(win::HBITMAP bitmap) {
  ModifyStyle(0, win::BS_OWNERDRAW);
  Release();
  bitmap_ = bitmap;
  win::BITMAP info;
  if (bitmap_ != 0 && win::GetObject(bitmap_, sizeof(info), &info) != 0) frameWidth_ = info.bmWidth / frameCount_;
  return 1;
}

void CKivImgBtn::DrawItem(win::DRAWITEMSTRUCT* item) {
  if (item == nullptr || bitmap_ == 0) return;
  kiv::ui::CDC dc(item->hDC);
  auto* canvas = dc.GetCanvas();
  if (canvas == nullptr) return;
  int frame = 0;
  if ((item->itemState & win::ODS_SELECTED) != 0) {
    frame = 2;
  } else if ((item->itemState & win::ODS_DISABLED) != 0) {
    frame = 3;
  } else if ((item->itemState & win::ODS_FOCUS) != 0) {
    frame = 4;
  }
  const win::RECT& r = item->rcItem;
  canvas->BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, bitmap_, frame * frameWidth_, 0);
  const std::u16string text = GetWindowText();
  if (text.empty()) return;
  const bool greyed = (item->itemState & win::ODS_DISABLED) != 0 && (item->itemState & win::ODS_SELECTED) == 0;
  const win::COLORREF colour = greyed ? 0xD9D9D9 : textColor_;
#if KIV_TERMINAL_BUILD
  kiv::cmn::Kiv_DrawText(*canvas, text, r, OwnerDrawAlignment(GetStyle()), colour, m_hWnd);
#else
  // The desktop's common library draws in the canvas's font only.
  kiv::cmn::Kiv_DrawText(*canvas, text, r, OwnerDrawAlignment(GetStyle()), colour);
#endif
}

}  // namespace kiv::app
