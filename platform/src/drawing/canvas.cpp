/*
 * Draws text, filled rectangles and bitmaps on a Surface in the manner of a Windows device
 * context. The attribute calls change one State; the drawing calls read it, take device
 * coordinates, add the window's origin and pass the surface a clip in its own pixels. ClipFor
 * builds that clip from the visible region, the selected clip and the call's rectangle. Text is
 * measured on the surface before it is placed, so its position follows the metrics of whichever
 * surface is behind. MakeScreenCanvas picks that surface from a process-wide setting, read when
 * the canvas is made.
 */
#include "platform/drawing/canvas.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace kiv::canvas {
namespace {

bool IsEmpty(const win::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

win::RECT Moved(const win::RECT& r, win::POINT by) {
  return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

// Centre wins when both flags are set, and left is what remains when neither is.
Align HorizontalAlign(win::UINT format) {
  if ((format & win::DT_CENTER) != 0) return Align::Centre;
  if ((format & win::DT_RIGHT) != 0) return Align::Right;
  return Align::Left;
}

// Atomic, so that one thread may set it while another makes canvases; a canvas that already exists
// keeps its surface.
std::atomic<ScreenKind> g_screenKind{ScreenKind::Pixels};

}  // namespace

struct Canvas::State {
  win::COLORREF textColour = win::RGB(0, 0, 0);
  win::COLORREF bkColour = win::RGB(255, 255, 255);
  int bkMode = win::OPAQUE;
  win::HFONT font = win::GetStockObject(win::DEFAULT_GUI_FONT);
  // The selected font's description, kept from its selection (a font's description never
  // changes), so that text is drawn without looking the font up again.
  std::shared_ptr<const win::LOGFONT> fontDescription;
  // Absent means no clipping, while a region that is present but empty hides everything.
  std::optional<Region> clip;  // device pixels
  // Added to device coordinates to get surface pixels; with origin (30, 20), device point (5, 5)
  // lands on (35, 25).
  win::POINT origin;
  std::optional<Region> visible;  // surface pixels
};

Canvas::Canvas(int width, int height) : Canvas(MakePixelSurface(width, height)) {}

Canvas::Canvas(std::unique_ptr<Surface> surface) : surface_(std::move(surface)), state_(std::make_unique<State>()) {}

// Defaulted here because the members can be destroyed only where State is a complete type.
Canvas::~Canvas() = default;
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

int Canvas::Width() const { return surface_->Width(); }
int Canvas::Height() const { return surface_->Height(); }
// Takes surface pixels: the device origin is not added, unlike in the drawing calls.
win::COLORREF Canvas::GetPixel(int x, int y) const { return surface_->GetPixel(x, y); }

win::COLORREF Canvas::SetTextColor(win::COLORREF colour) { return std::exchange(state_->textColour, colour); }
win::COLORREF Canvas::GetTextColor() const { return state_->textColour; }
win::COLORREF Canvas::SetBkColor(win::COLORREF colour) { return std::exchange(state_->bkColour, colour); }
win::COLORREF Canvas::GetBkColor() const { return state_->bkColour; }

int Canvas::SetBkMode(int mode) {
  // An unknown mode leaves the old one in place; 0 tells the caller so, since success gives the
  // previous mode.
  if (mode != win::TRANSPARENT && mode != win::OPAQUE) return 0;
  return std::exchange(state_->bkMode, mode);
}
int Canvas::GetBkMode() const { return state_->bkMode; }

win::HFONT Canvas::SelectObject(win::HFONT font) {
  auto description = gdi::FontOf(font);
  // A handle that is not a font changes nothing, so the handle and its description always change
  // together.
  if (!description) return 0;
  state_->fontDescription = std::move(description);
  return std::exchange(state_->font, font);
}
win::HFONT Canvas::GetCurrentFont() const { return state_->font; }

int Canvas::SelectClipRgn(const Region* region) {
  if (region == nullptr) {
    state_->clip.reset();
    return win::SIMPLEREGION;
  }
  // The region is copied in device pixels and moved by the origin only when drawing, so a later
  // SetDeviceArea moves the clip along with the window.
  state_->clip = *region;
  if (region->IsEmpty()) return win::NULLREGION;
  return region->Rects().size() == 1 ? win::SIMPLEREGION : win::COMPLEXREGION;
}
const std::optional<Region>& Canvas::GetClipRgn() const { return state_->clip; }

void Canvas::SetDeviceArea(win::POINT origin, std::optional<Region> visible) {
  state_->origin = origin;
  state_->visible = std::move(visible);
}
win::POINT Canvas::GetDeviceOrigin() const { return state_->origin; }

void Canvas::ResetAttributes() {
  // Origin and visible region belong to the window's place on the surface, not to the attributes,
  // so they are carried over. The font description starts empty again and StyleFor looks it up
  // when next needed.
  State fresh;
  fresh.origin = state_->origin;
  fresh.visible = std::move(state_->visible);
  *state_ = std::move(fresh);
}

// What a primitive may reach, in surface pixels: the visible part of the window, the selected
// clipping region and the call's own rectangle (device pixels), all at once.
Region Canvas::ClipFor(const win::RECT* deviceRect) const {
  Region clip;
  if (state_->visible) {
    clip = *state_->visible;
  } else {
    // Without a visible region the whole surface may be drawn on.
    clip.CreateRectRgn(0, 0, Width(), Height());
  }
  if (state_->clip) {
    Region selected = *state_->clip;
    selected.Offset(state_->origin.x, state_->origin.y);
    clip = clip.Intersected(selected);
  }
  if (deviceRect != nullptr) clip = clip.Intersected(Moved(*deviceRect, state_->origin));
  return clip;
}

void Canvas::FillDevice(const win::RECT& rect, win::COLORREF colour, const win::RECT* clipRect) {
  if (IsEmpty(rect)) return;
  // Only the window's visible part limits it: that region as it is, without building a clip.
  if (clipRect == nullptr && !state_->clip && state_->visible) {
    surface_->Fill(Moved(rect, state_->origin), colour, *state_->visible);
    return;
  }
  surface_->Fill(Moved(rect, state_->origin), colour, ClipFor(clipRect));
}

TextStyle Canvas::StyleFor(bool singleLine, int wrapWidth, Align align) const {
  TextStyle style;
  // Filled on first use for the default font, which no SelectObject call has described. The method
  // is const, but the state is reached through a pointer and can still be updated.
  if (!state_->fontDescription) state_->fontDescription = gdi::FontOf(state_->font);
  if (state_->fontDescription) style.font = *state_->fontDescription;
  style.singleLine = singleLine;
  // A width of 0 means no wrapping, so a single line drops whatever width was asked for.
  style.wrapWidth = singleLine ? 0 : wrapWidth;
  style.align = align;
  return style;
}

win::BOOL Canvas::ExtTextOut(int x, int y, win::UINT options, const win::RECT* rect, u16v text) {
  // The opaque rectangle is painted before the test for empty text, so a call without text can
  // serve as a plain fill.
  if (rect != nullptr && (options & win::ETO_OPAQUE) != 0) FillDevice(*rect, state_->bkColour, nullptr);
  if (text.empty()) return win::TRUE;
  const win::RECT* clipRect = rect != nullptr && (options & win::ETO_CLIPPED) != 0 ? rect : nullptr;
  const TextStyle style = StyleFor(true, 0, Align::Left);
  const Extent extent = surface_->Measure(text, style);
  // The background goes down before the glyphs and covers the measured text, not the caller's
  // rectangle; it is cut by the same clip as the text.
  if (state_->bkMode == win::OPAQUE) FillDevice({x, y, x + extent.width, y + extent.height}, state_->bkColour, clipRect);
  surface_->Text(text, style, x + state_->origin.x, y + state_->origin.y, state_->textColour, ClipFor(clipRect));
  return win::TRUE;
}

int Canvas::DrawText(u16v text, win::RECT* rect, win::UINT format) {
  if (rect == nullptr) return 0;
  const bool singleLine = (format & win::DT_SINGLELINE) != 0;
  // At least 1, because 0 would turn wrapping off for a rectangle without width.
  const int wrapWidth = (format & win::DT_WORDBREAK) != 0 ? std::max<int>(1, rect->right - rect->left) : 0;
  const TextStyle style = StyleFor(singleLine, wrapWidth, HorizontalAlign(format));
  const Extent extent = surface_->Measure(text, style);
  // Measures without drawing. Wrapped text keeps the given right edge and only the bottom moves;
  // otherwise both edges are fitted to the text.
  if ((format & win::DT_CALCRECT) != 0) {
    if (style.wrapWidth == 0) rect->right = rect->left + extent.width;
    rect->bottom = rect->top + extent.height;
    return extent.height;
  }
  int x = rect->left;
  // Places the block of text as a whole; the surface aligns the lines inside it. For a rectangle
  // from 10 to 110 and text 40 wide, x is 10 + (100 - 40) / 2 = 40. Wrapped text stays at the left
  // edge, as its block is already as wide as the rectangle.
  if (style.wrapWidth == 0 && style.align == Align::Centre) x = rect->left + (rect->right - rect->left - extent.width) / 2;
  if (style.wrapWidth == 0 && style.align == Align::Right) x = rect->right - extent.width;
  int y = rect->top;
  // Vertical placement applies to single lines only; text of several lines starts at the top.
  if (singleLine && (format & win::DT_VCENTER) != 0) {
    y = rect->top + (rect->bottom - rect->top - extent.height) / 2;
  } else if (singleLine && (format & win::DT_BOTTOM) != 0) {
    y = rect->bottom - extent.height;
  }
  const win::RECT* clipRect = (format & win::DT_NOCLIP) == 0 ? rect : nullptr;
  if (state_->bkMode == win::OPAQUE) FillDevice({x, y, x + extent.width, y + extent.height}, state_->bkColour, clipRect);
  // The same shortcut as in FillDevice: the visible region is passed as it stands instead of being
  // copied into a new clip.
  if (clipRect == nullptr && !state_->clip && state_->visible) {
    surface_->Text(text, style, x + state_->origin.x, y + state_->origin.y, state_->textColour, *state_->visible);
  } else {
    surface_->Text(text, style, x + state_->origin.x, y + state_->origin.y, state_->textColour, ClipFor(clipRect));
  }
  return extent.height;
}

int Canvas::DrawText(u16v text, const win::RECT& rect, win::UINT format) {
  // DT_CALCRECT writes to the rectangle, so the work is done on a copy; such a caller gets just
  // the height back.
  win::RECT copy = rect;
  return DrawText(text, &copy, format);
}

Extent Canvas::GetTextExtent(u16v text) { return surface_->Measure(text, StyleFor(true, 0, Align::Left)); }

int Canvas::FillRect(const win::RECT& rect, win::HBRUSH brush) {
  auto b = gdi::BrushOf(brush);
  if (!b) return 0;
  // A null brush is valid and paints nothing, so the call still reports success.
  if (b->lbStyle != win::BS_NULL) FillDevice(rect, b->lbColor, nullptr);
  return 1;
}

win::BOOL Canvas::StretchBlt(const win::RECT& destination, win::HBITMAP bitmap, const win::RECT& source) {
  auto image = gdi::BitmapPixels(bitmap);
  if (!image) return win::FALSE;
  // Only the part of the source inside the bitmap is copied, to the matching part of the
  // destination.
  const win::RECT inside{std::max(source.left, 0), std::max(source.top, 0), std::min(source.right, image->width),
                         std::min(source.bottom, image->height)};
  // Must come before the scales are worked out, which divide by the source's width and height.
  // Nothing to copy counts as success.
  if (IsEmpty(inside) || IsEmpty(source) || IsEmpty(destination)) return win::TRUE;
  // A source from -10 to 90 drawn to 0 to 200 has a scale of 2. With the bitmap starting at 0, the
  // ten missing columns move the target's left edge to (0 + 10) * 2 = 20, and its right edge stays
  // at 200.
  const double sx = static_cast<double>(destination.right - destination.left) / (source.right - source.left);
  const double sy = static_cast<double>(destination.bottom - destination.top) / (source.bottom - source.top);
  const win::RECT target{destination.left + static_cast<int>((inside.left - source.left) * sx),
                         destination.top + static_cast<int>((inside.top - source.top) * sy),
                         destination.left + static_cast<int>((inside.right - source.left) * sx),
                         destination.top + static_cast<int>((inside.bottom - source.top) * sy)};
  surface_->Image(*image, inside, Moved(target, state_->origin), ClipFor(nullptr));
  return win::TRUE;
}

win::BOOL Canvas::BitBlt(int x, int y, int width, int height, win::HBITMAP bitmap, int sourceX, int sourceY) {
  return StretchBlt({x, y, x + width, y + height}, bitmap, {sourceX, sourceY, sourceX + width, sourceY + height});
}

bool Canvas::WritePng(const std::filesystem::path& file) const { return surface_->WritePng(file); }

void SetScreenKind(ScreenKind kind) { g_screenKind = kind; }
ScreenKind GetScreenKind() { return g_screenKind; }

Canvas MakeScreenCanvas(int width, int height) {
  if (GetScreenKind() == ScreenKind::Recording) return Canvas(std::make_unique<RecordingSurface>(width, height));
  return Canvas(width, height);
}

}  // namespace kiv::canvas
