// The drawing target of screens and owner-drawn controls: a device-context-shaped canvas over
// a Cairo image surface (24-bit, no alpha, as a screen), text through Pango in the pinned face.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/drawing/gdi.h"
#include "platform/drawing/region.h"
#include "platform/base/types.h"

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
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;

inline constexpr int ERROR_REGION = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

}  // namespace win

namespace kiv::canvas {

class Canvas {
 public:
  // A fresh canvas is black, like a new memory bitmap, with black text on a white opaque
  // background in the default font and no clipping.
  Canvas(int width, int height);
  ~Canvas();
  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const;
  int Height() const;
  // CLR_INVALID outside the canvas.
  win::COLORREF GetPixel(int x, int y) const;

  win::COLORREF SetTextColor(win::COLORREF colour);
  win::COLORREF GetTextColor() const;
  win::COLORREF SetBkColor(win::COLORREF colour);
  win::COLORREF GetBkColor() const;
  // TRANSPARENT or OPAQUE; returns the previous mode, 0 for any other value.
  int SetBkMode(int mode);
  int GetBkMode() const;
  // Selects a font (or a bitmap handle, which a canvas does not take: 0) and returns the one
  // selected before.
  win::HFONT SelectObject(win::HFONT font);
  win::HFONT GetCurrentFont() const;

  // Copies the region as the clipping region; null removes clipping. Returns the region kind.
  int SelectClipRgn(const Region* region);
  // The clipping region, if any.
  const std::optional<Region>& GetClipRgn() const;

  // Text output with its top-left corner at (x, y); ETO_OPAQUE first fills the rectangle with
  // the background colour, ETO_CLIPPED keeps the text inside it. An empty text only fills.
  win::BOOL ExtTextOut(int x, int y, win::UINT options, const win::RECT* rect, u16v text);
  // Text in a rectangle with DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM (single line),
  // DT_SINGLELINE and DT_NOCLIP; an opaque background mode fills behind the text. Returns the
  // text height.
  int DrawText(u16v text, const win::RECT& rect, win::UINT format);

  // Host-side output for people and tests.
  bool WritePng(const std::filesystem::path& file) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kiv::canvas
