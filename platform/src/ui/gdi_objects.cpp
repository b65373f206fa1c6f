#include "platform/ui/gdi_objects.h"

#include <algorithm>

namespace kiv::ui {

win::BOOL CGdiObject::DeleteObject() {
  if (m_hObject == 0) return win::FALSE;
  const win::BOOL ok = win::DeleteObject(m_hObject);
  m_hObject = 0;
  return ok;
}

win::BOOL CFont::CreateFontIndirect(const win::LOGFONT* lf) {
  DeleteObject();
  m_hObject = win::CreateFontIndirect(lf);
  return m_hObject != 0 ? win::TRUE : win::FALSE;
}

win::BOOL CFont::CreatePointFont(int pointSize, const char16_t* faceName) {
  win::LOGFONT lf;
  // Tenths of a point at 96 pixels an inch, rounded half away from zero.
  lf.lfHeight = -((pointSize * 96 + 360) / 720);
  if (faceName != nullptr) {
    const std::u16string_view face(faceName);
    std::copy_n(face.begin(), std::min<std::size_t>(face.size(), win::LF_FACESIZE - 1), lf.lfFaceName);
  }
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(win::LOGFONT* lf) const { return win::GetObject(m_hObject, sizeof(win::LOGFONT), lf); }

win::BOOL CBrush::CreateSolidBrush(win::COLORREF colour) {
  DeleteObject();
  m_hObject = win::CreateSolidBrush(colour);
  return m_hObject != 0 ? win::TRUE : win::FALSE;
}

int CBrush::GetLogBrush(win::LOGBRUSH* lb) const { return win::GetObject(m_hObject, sizeof(win::LOGBRUSH), lb); }

win::COLORREF CDC::SetTextColor(win::COLORREF colour) {
  auto* c = GetCanvas();
  return c != nullptr ? c->SetTextColor(colour) : win::CLR_INVALID;
}

win::COLORREF CDC::SetBkColor(win::COLORREF colour) {
  auto* c = GetCanvas();
  return c != nullptr ? c->SetBkColor(colour) : win::CLR_INVALID;
}

int CDC::SetBkMode(int mode) {
  auto* c = GetCanvas();
  return c != nullptr ? c->SetBkMode(mode) : 0;
}

win::HFONT CDC::SelectObject(win::HFONT font) {
  auto* c = GetCanvas();
  return c != nullptr ? c->SelectObject(font) : 0;
}

int CDC::FillRect(const win::RECT& rect, win::HBRUSH brush) {
  auto* c = GetCanvas();
  return c != nullptr ? c->FillRect(rect, brush) : 0;
}

void CDC::FillSolidRect(const win::RECT& rect, win::COLORREF colour) {
  if (auto* c = GetCanvas()) {
    c->SetBkColor(colour);
    c->ExtTextOut(0, 0, win::ETO_OPAQUE, &rect, u"");
  }
}

int CDC::DrawText(std::u16string_view text, win::RECT* rect, win::UINT format) {
  auto* c = GetCanvas();
  return c != nullptr ? c->DrawText(text, rect, format) : 0;
}

win::BOOL CDC::StretchBlt(const win::RECT& destination, win::HBITMAP bitmap, const win::RECT& source) {
  auto* c = GetCanvas();
  return c != nullptr ? c->StretchBlt(destination, bitmap, source) : win::FALSE;
}

}  // namespace kiv::ui
