// Drawing objects and the device context as the screens' classes use them: a font, a solid
// brush and a bitmap that own their handles, and CDC, a device context over the canvas a
// handle names (during a paint, paint.h).
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/drawing/canvas.h"
#include "platform/drawing/gdi.h"
#include "platform/paint/paint.h"

namespace kiv::ui {

class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject() { DeleteObject(); }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  win::HGDIOBJ GetSafeHandle() const { return m_hObject; }
  win::BOOL DeleteObject();

  win::HGDIOBJ m_hObject = 0;
};

class CFont : public CGdiObject {
 public:
  win::BOOL CreateFontIndirect(const win::LOGFONT* lf);
  // The font of pointSize tenths of a point on the screen (96 pixels an inch), as the point-size
  // creation of the framework makes it: a character height of −pointSize × 96 / 720 pixels.
  win::BOOL CreatePointFont(int pointSize, const char16_t* faceName);
  int GetLogFont(win::LOGFONT* lf) const;
  operator win::HFONT() const { return m_hObject; }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(win::COLORREF colour) { CreateSolidBrush(colour); }
  win::BOOL CreateSolidBrush(win::COLORREF colour);
  int GetLogBrush(win::LOGBRUSH* lb) const;
  operator win::HBRUSH() const { return m_hObject; }
};

class CDC {
 public:
  explicit CDC(win::HDC dc) : m_hDC(dc) {}
  win::HDC GetSafeHdc() const { return m_hDC; }
  // The canvas behind the handle; null when the handle names none.
  kiv::canvas::Canvas* GetCanvas() const { return paint::CanvasOf(m_hDC); }

  win::COLORREF SetTextColor(win::COLORREF colour);
  win::COLORREF SetBkColor(win::COLORREF colour);
  int SetBkMode(int mode);
  win::HFONT SelectObject(win::HFONT font);
  int FillRect(const win::RECT& rect, win::HBRUSH brush);
  void FillSolidRect(const win::RECT& rect, win::COLORREF colour);
  int DrawText(std::u16string_view text, win::RECT* rect, win::UINT format);
  win::BOOL StretchBlt(const win::RECT& destination, win::HBITMAP bitmap, const win::RECT& source);

  win::HDC m_hDC;
};

}  // namespace kiv::ui
