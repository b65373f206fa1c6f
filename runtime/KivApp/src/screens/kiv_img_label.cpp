#include "kivapp/screens/kiv_img_label.h"

#include "common/drawing.h"
#include "screens/owner_draw.h"

namespace kiv::app {

CKivImgLabel::~CKivImgLabel() {
  if (ownsBitmap_ != 0 && bitmap_ != 0) win::DeleteObject(bitmap_);
}

void CKivImgLabel::PreSubclassWindow() {
  ModifyStyle(0, win::BS_OWNERDRAW);
  ModifyStyleEx(0, win::WS_EX_NOACTIVATE);
}

int CKivImgLabel::SetCtrlHBITMAP(win::HBITMAP bitmap) {
  ModifyStyle(0, win::BS_OWNERDRAW);
  bitmap_ = bitmap;
  win::BITMAP info;
  if (bitmap_ != 0 && win::GetObject(bitmap_, sizeof(info), &info) != 0) {
    bitmapWidth_ = info.bmWidth;
    bitmapHeight_ = info.bmHeight;
  }
  ownsBitmap_ = 0;
  return 1;
}

void CKivImgLabel::DrawItem(win::DRAWITEMSTRUCT* item) {
  if (item == nullptr || bitmap_ == 0) return;
  kiv::ui::CDC dc(item->hDC);
  auto* canvas = dc.GetCanvas();
  if (canvas == nullptr) return;
  canvas->StretchBlt(item->rcItem, bitmap_, {0, 0, bitmapWidth_, bitmapHeight_});
  const std::u16string text = GetWindowText();
  if (!text.empty()) kiv::cmn::Kiv_DrawText(*canvas, text, item->rcItem, OwnerDrawAlignment(GetStyle()), textColor_, m_hWnd);
}

}  // namespace kiv::app
