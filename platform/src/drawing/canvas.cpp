#include "platform/drawing/canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>
// GLib's TRUE and FALSE macros would rewrite win::TRUE and win::FALSE.
#undef TRUE
#undef FALSE

#include <algorithm>
#include <string>
#include <utility>

#include "platform/text/text.h"

namespace kiv::canvas {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct GObjectDeleter {
  void operator()(void* o) const { g_object_unref(o); }
};
struct FontDescriptionDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct FontOptionsDeleter {
  void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};
struct AttrListDeleter {
  void operator()(PangoAttrList* l) const { pango_attr_list_unref(l); }
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter>;
using ContextPtr = std::unique_ptr<PangoContext, GObjectDeleter>;

// cairo_save/cairo_restore as a scope, so every return path restores the clip and source.
class SavedState {
 public:
  explicit SavedState(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
  ~SavedState() { cairo_restore(cr_); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  cairo_t* cr_;
};

void SetSource(cairo_t* cr, win::COLORREF c) {
  cairo_set_source_rgb(cr, win::GetRValue(c) / 255.0, win::GetGValue(c) / 255.0, win::GetBValue(c) / 255.0);
}

bool IsEmpty(const win::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

void ClipToRect(cairo_t* cr, const win::RECT& r) {
  cairo_rectangle(cr, r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
  cairo_clip(cr);
}

void FillRect(cairo_t* cr, const win::RECT& r, win::COLORREF c) {
  if (IsEmpty(r)) return;
  SetSource(cr, c);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
}

// One line (or the lines of a text with line breaks) laid out in the font's description.
struct TextLayout {
  LayoutPtr layout;
  int width = 0;
  int height = 0;
};

TextLayout LayOut(cairo_t* cr, u16v text, const win::LOGFONT& lf, bool singleLine) {
  ContextPtr context(pango_cairo_create_context(cr));
  // Unhinted grey antialiasing: the same glyph pixels on every host.
  std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> options(cairo_font_options_create());
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context.get(), options.get());

  TextLayout result;
  result.layout.reset(pango_layout_new(context.get()));
  std::unique_ptr<PangoFontDescription, FontDescriptionDeleter> font(pango_font_description_new());
  pango_font_description_set_family(font.get(), text::Utf16ToUtf8(gdi::kPinnedFace).c_str());
  const win::LONG height = lf.lfHeight == 0 ? gdi::kDefaultFontHeight : lf.lfHeight;
  pango_font_description_set_absolute_size(font.get(), std::abs(height) * static_cast<double>(PANGO_SCALE));
  pango_font_description_set_weight(font.get(), static_cast<PangoWeight>(std::clamp<win::LONG>(
                                                    lf.lfWeight == 0 ? win::FW_NORMAL : lf.lfWeight, 100, 1000)));
  pango_font_description_set_style(font.get(), lf.lfItalic != 0 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(result.layout.get(), font.get());
  if (lf.lfUnderline != 0 || lf.lfStrikeOut != 0) {
    std::unique_ptr<PangoAttrList, AttrListDeleter> attributes(pango_attr_list_new());
    if (lf.lfUnderline != 0) pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (lf.lfStrikeOut != 0) pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(1));
    pango_layout_set_attributes(result.layout.get(), attributes.get());
  }
  pango_layout_set_single_paragraph_mode(result.layout.get(), singleLine ? 1 : 0);
  const std::string utf8 = text::Utf16ToUtf8(text);
  pango_layout_set_text(result.layout.get(), utf8.data(), static_cast<int>(utf8.size()));
  pango_layout_get_pixel_size(result.layout.get(), &result.width, &result.height);
  return result;
}

}  // namespace

struct Canvas::State {
  SurfacePtr surface;
  CairoPtr cr;
  win::COLORREF textColour = win::RGB(0, 0, 0);
  win::COLORREF bkColour = win::RGB(255, 255, 255);
  int bkMode = win::OPAQUE;
  win::HFONT font = win::GetStockObject(win::DEFAULT_GUI_FONT);
  std::optional<Region> clip;

  // Every drawing call starts from the selected clipping region.
  void ApplyClip() const {
    if (!clip) return;
    cairo_new_path(cr.get());
    for (const win::RECT& r : clip->Rects())
      cairo_rectangle(cr.get(), r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr.get());  // an empty region clips everything away
  }

  win::LOGFONT Font() const {
    auto lf = gdi::FontOf(font);
    return lf ? *lf : win::LOGFONT{};
  }

  void DrawLayout(const TextLayout& text, int x, int y) const {
    if (bkMode == win::OPAQUE) FillRect(cr.get(), {x, y, x + text.width, y + text.height}, bkColour);
    SetSource(cr.get(), textColour);
    cairo_move_to(cr.get(), x, y);
    pango_cairo_show_layout(cr.get(), text.layout.get());
  }
};

Canvas::Canvas(int width, int height) : state_(std::make_unique<State>()) {
  state_->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(0, width), std::max(0, height)));
  state_->cr.reset(cairo_create(state_->surface.get()));
  cairo_set_antialias(state_->cr.get(), CAIRO_ANTIALIAS_NONE);
}

Canvas::~Canvas() = default;
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

int Canvas::Width() const { return cairo_image_surface_get_width(state_->surface.get()); }
int Canvas::Height() const { return cairo_image_surface_get_height(state_->surface.get()); }

win::COLORREF Canvas::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return win::CLR_INVALID;
  cairo_surface_flush(state_->surface.get());
  const unsigned char* data = cairo_image_surface_get_data(state_->surface.get());
  const int stride = cairo_image_surface_get_stride(state_->surface.get());
  const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride + x * 4);
  return win::RGB(static_cast<win::BYTE>(pixel >> 16), static_cast<win::BYTE>(pixel >> 8),
                  static_cast<win::BYTE>(pixel));
}

win::COLORREF Canvas::SetTextColor(win::COLORREF colour) { return std::exchange(state_->textColour, colour); }
win::COLORREF Canvas::GetTextColor() const { return state_->textColour; }
win::COLORREF Canvas::SetBkColor(win::COLORREF colour) { return std::exchange(state_->bkColour, colour); }
win::COLORREF Canvas::GetBkColor() const { return state_->bkColour; }

int Canvas::SetBkMode(int mode) {
  if (mode != win::TRANSPARENT && mode != win::OPAQUE) return 0;
  return std::exchange(state_->bkMode, mode);
}
int Canvas::GetBkMode() const { return state_->bkMode; }

win::HFONT Canvas::SelectObject(win::HFONT font) {
  if (!gdi::FontOf(font)) return 0;
  return std::exchange(state_->font, font);
}
win::HFONT Canvas::GetCurrentFont() const { return state_->font; }

int Canvas::SelectClipRgn(const Region* region) {
  if (region == nullptr) {
    state_->clip.reset();
    return win::SIMPLEREGION;
  }
  state_->clip = *region;
  if (region->IsEmpty()) return win::NULLREGION;
  return region->Rects().size() == 1 ? win::SIMPLEREGION : win::COMPLEXREGION;
}
const std::optional<Region>& Canvas::GetClipRgn() const { return state_->clip; }

win::BOOL Canvas::ExtTextOut(int x, int y, win::UINT options, const win::RECT* rect, u16v text) {
  cairo_t* cr = state_->cr.get();
  SavedState saved(cr);
  state_->ApplyClip();
  if (rect != nullptr && (options & win::ETO_OPAQUE) != 0) FillRect(cr, *rect, state_->bkColour);
  if (text.empty()) return win::TRUE;
  if (rect != nullptr && (options & win::ETO_CLIPPED) != 0) ClipToRect(cr, *rect);
  state_->DrawLayout(LayOut(cr, text, state_->Font(), true), x, y);
  return win::TRUE;
}

int Canvas::DrawText(u16v text, const win::RECT& rect, win::UINT format) {
  cairo_t* cr = state_->cr.get();
  SavedState saved(cr);
  const bool singleLine = (format & win::DT_SINGLELINE) != 0;
  TextLayout layout = LayOut(cr, text, state_->Font(), singleLine);
  int x = rect.left;
  if ((format & win::DT_CENTER) != 0) {
    x = rect.left + (rect.right - rect.left - layout.width) / 2;
  } else if ((format & win::DT_RIGHT) != 0) {
    x = rect.right - layout.width;
  }
  int y = rect.top;
  if (singleLine && (format & win::DT_VCENTER) != 0) {
    y = rect.top + (rect.bottom - rect.top - layout.height) / 2;
  } else if (singleLine && (format & win::DT_BOTTOM) != 0) {
    y = rect.bottom - layout.height;
  }
  state_->ApplyClip();
  if ((format & win::DT_NOCLIP) == 0) ClipToRect(cr, rect);
  state_->DrawLayout(layout, x, y);
  return layout.height;
}

bool Canvas::WritePng(const std::filesystem::path& file) const {
  return cairo_surface_write_to_png(state_->surface.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace kiv::canvas
