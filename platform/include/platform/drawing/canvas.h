// The drawing target of screens and owner-drawn controls: a device-context-shaped canvas (text
// and background colours, background mode, font, clipping) over a surface (surface.h): pixels
// through Cairo and Pango in the pinned face, or a recording of primitives.
//
// Coordinates are device pixels. While a window is painted, device (0, 0) is the top-left
// corner of its client area on the surface and drawing stays inside its visible part (set by
// the painter, paint.h); the clipping region an application selects is in device pixels too.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/base/types.h"
#include "platform/drawing/gdi.h"
#include "platform/drawing/region.h"
#include "platform/drawing/surface.h"

namespace win {

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

inline constexpr int ERROR_REGION = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

inline constexpr DWORD SRCCOPY = 0x00CC0020;

}  // namespace win

namespace kiv::canvas {

class Canvas {
 public:
  // A pixel canvas. A fresh canvas is black, like a new memory bitmap, with black text on a
  // white opaque background in the default font and no clipping.
  Canvas(int width, int height);
  explicit Canvas(std::unique_ptr<Surface> surface);
  ~Canvas();
  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const;
  int Height() const;
  // CLR_INVALID outside the canvas (and on a recording).
  win::COLORREF GetPixel(int x, int y) const;
  Surface& GetSurface() { return *surface_; }

  win::COLORREF SetTextColor(win::COLORREF colour);
  win::COLORREF GetTextColor() const;
  win::COLORREF SetBkColor(win::COLORREF colour);
  win::COLORREF GetBkColor() const;
  // TRANSPARENT or OPAQUE; returns the previous mode, 0 for any other value.
  int SetBkMode(int mode);
  int GetBkMode() const;
  // Selects a font (a handle of another kind is refused: 0) and returns the one selected before.
  win::HFONT SelectObject(win::HFONT font);
  win::HFONT GetCurrentFont() const;

  // Copies the region as the clipping region; null removes clipping. Returns the region kind.
  int SelectClipRgn(const Region* region);
  // The clipping region, if any.
  const std::optional<Region>& GetClipRgn() const;

  // Text output with its top-left corner at (x, y); ETO_OPAQUE first fills the rectangle with
  // the background colour, ETO_CLIPPED keeps the text inside it. An empty text only fills.
  win::BOOL ExtTextOut(int x, int y, win::UINT options, const win::RECT* rect, u16v text);
  // Text in a rectangle: DT_LEFT/CENTER/RIGHT; DT_TOP/VCENTER/BOTTOM for one line
  // (DT_SINGLELINE); DT_WORDBREAK breaks lines to the rectangle's width; DT_NOCLIP; DT_CALCRECT
  // only measures, setting the rectangle's right (one line) and bottom to the text's extent. An
  // opaque background mode fills behind the text. Returns the text height.
  int DrawText(u16v text, win::RECT* rect, win::UINT format);
  int DrawText(u16v text, const win::RECT& rect, win::UINT format);
  // Width and height of the text on one line in the selected font.
  Extent GetTextExtent(u16v text);

  // Paints the rectangle with the brush; a null (hollow) brush paints nothing.
  int FillRect(const win::RECT& rect, win::HBRUSH brush);
  // The source part of the bitmap stretched over the destination rectangle (SRCCOPY); an
  // empty source or destination copies nothing. False for a handle that is no bitmap.
  win::BOOL StretchBlt(const win::RECT& destination, win::HBITMAP bitmap, const win::RECT& source);
  // Unscaled: width × height pixels from (sourceX, sourceY) of the bitmap to (x, y).
  win::BOOL BitBlt(int x, int y, int width, int height, win::HBITMAP bitmap, int sourceX, int sourceY);

  // Host-side output for people and tests; false on a recording.
  bool WritePng(const std::filesystem::path& file) const;

  // Set by the painter: where device (0, 0) lies on the surface, and the part of the surface
  // that drawing may reach (none: all of it).
  void SetDeviceArea(win::POINT origin, std::optional<Region> visible);
  win::POINT GetDeviceOrigin() const;
  // The attributes of a new device context: black text on a white opaque background in the
  // default font, no clipping region. The device area stays.
  void ResetAttributes();

 private:
  struct State;
  Region ClipFor(const win::RECT* deviceRect) const;
  void FillDevice(const win::RECT& rect, win::COLORREF colour, const win::RECT* clipRect);
  TextStyle StyleFor(bool singleLine, int wrapWidth, Align align) const;

  std::unique_ptr<Surface> surface_;
  std::unique_ptr<State> state_;
};

// The screen's kind of surface: what windows are painted on and measured with when no paint is
// running. Pixels unless a process (a test, the screen driver) chooses the recording.
enum class ScreenKind { Pixels, Recording };
void SetScreenKind(ScreenKind kind);
ScreenKind GetScreenKind();
// A canvas of the screen's kind.
Canvas MakeScreenCanvas(int width, int height);

}  // namespace kiv::canvas
