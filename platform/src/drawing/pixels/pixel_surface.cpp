// The pixel surface: a Cairo image surface (24-bit, no alpha, as a screen), text laid out by
// Pango with the project's own fontconfig set-up, so that only the pinned face is ever used.
// Built as a module of its own, which the first pixel canvas loads (drawing/pixel_module.cpp).
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
// GLib's TRUE and FALSE macros would rewrite win::TRUE and win::FALSE.
#undef TRUE
#undef FALSE

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "drawing/pinned_fonts_conf.h"
#include "platform/drawing/surface.h"
#include "platform/text/text.h"

namespace kiv::canvas {
namespace {

// These deleters pair each Cairo, Pango or GLib object with its own release call, so that early
// returns free it. Several of those calls only drop a reference: a surface lives on while a
// drawing context still uses it.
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
using FontMapPtr = std::unique_ptr<PangoFontMap, GObjectDeleter>;

// cairo_save/cairo_restore as a scope, so every return path restores the clip and source.
class SavedState {
 public:
  // The context must outlive this object, and scopes must nest, because cairo_restore undoes the
  // latest cairo_save.
  explicit SavedState(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
  ~SavedState() { cairo_restore(cr_); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  cairo_t* cr_;
};

// The fontconfig set-up of kiv-fonts.conf, made once per process and never released (the
// font maps of every thread use it until the end).
FcConfig* PinnedConfig() {
  // The result is kept even when it is null, so a failed set-up is not tried again.
  static FcConfig* config = [] {
    FcConfig* c = FcConfigCreate();
    if (c == nullptr) return c;
    if (!FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kPinnedFontsConf), FcTrue) ||
        !FcConfigBuildFonts(c)) {
      FcConfigDestroy(c);
      return static_cast<FcConfig*>(nullptr);
    }
    return c;
  }();
  return config;
}

// Pango font maps are not thread-safe: each thread that draws text has its own.
PangoFontMap* PinnedFontMap() {
  thread_local FontMapPtr map = [] {
    // The FreeType kind is asked for by name because only a fontconfig-based map can take the
    // configuration set below.
    FontMapPtr m(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    // Without a configuration of its own, the map stays on fontconfig's default one.
    if (m && PinnedConfig() != nullptr) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m.get()), PinnedConfig());
    return m;
  }();
  return map.get();
}

void SetSource(cairo_t* cr, win::COLORREF c) {
  // Cairo takes channels from 0 to 1, so 255 becomes 1.0 and 128 about 0.502.
  cairo_set_source_rgb(cr, win::GetRValue(c) / 255.0, win::GetGValue(c) / 255.0, win::GetBValue(c) / 255.0);
}

// The clip as the current path's clip; false when nothing would be drawn.
bool ApplyClip(cairo_t* cr, const Region& clip) {
  if (clip.IsEmpty()) return false;
  // The path is not part of what cairo_save keeps, so a point left by an earlier Text call would
  // otherwise still be in it.
  cairo_new_path(cr);
  for (const win::RECT& r : clip.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  // cairo_clip can only narrow the clip in force. Callers therefore hold a SavedState, or the next
  // primitive would be limited by this one's clip too.
  cairo_clip(cr);
  return true;
}

PangoAlignment PangoAlign(Align align) {
  switch (align) {
    case Align::Centre: return PANGO_ALIGN_CENTER;
    case Align::Right: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_LEFT;
  }
}

// Draws through one Cairo context on one image surface. Fill, Text and Image each save the
// context's state, apply the clip, draw and restore. Measure and Text both build their layout in
// LayOut, so that measured sizes agree with what is drawn.
class PixelSurface : public Surface {
 public:
  // Negative sizes are raised to 0, for which Cairo still makes a valid surface; such a canvas can
  // measure text.
  PixelSurface(int width, int height)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(0, width), std::max(0, height))),
        cr_(cairo_create(surface_.get())) {
    // Applies to shapes only, so that edges are never blended; glyphs follow the font options set
    // below.
    cairo_set_antialias(cr_.get(), CAIRO_ANTIALIAS_NONE);
    // The context stays tied to the font map of the thread that constructs the surface, whichever
    // thread draws later.
    context_.reset(pango_font_map_create_context(PinnedFontMap()));
    // Unhinted grey antialiasing: the same glyph pixels on every host.
    std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    // Pango copies the options, so they may be freed when the constructor ends.
    pango_cairo_context_set_font_options(context_.get(), options.get());
  }

  int Width() const override { return cairo_image_surface_get_width(surface_.get()); }
  int Height() const override { return cairo_image_surface_get_height(surface_.get()); }

  void Fill(const win::RECT& rect, win::COLORREF colour, const Region& clip) override {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    cairo_t* cr = cr_.get();
    SavedState saved(cr);
    if (!ApplyClip(cr, clip)) return;
    SetSource(cr, colour);
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cr);
  }

  Extent Measure(u16v text, const TextStyle& style) override {
    // Measuring needs no box to align in; wrapped text still breaks at the style's own width.
    LayoutPtr layout = LayOut(text, style, -1);
    return ExtentOf(layout.get(), style);
  }

  void Text(u16v text, const TextStyle& style, int x, int y, win::COLORREF colour, const Region& clip) override {
    cairo_t* cr = cr_.get();
    SavedState saved(cr);
    if (!ApplyClip(cr, clip)) return;
    // Lines are aligned inside the wrap width, or inside the widest line.
    int boxWidth = style.wrapWidth;
    if (boxWidth <= 0 && !style.singleLine) boxWidth = Measure(text, style).width;
    LayoutPtr layout = LayOut(text, style, boxWidth);
    SetSource(cr, colour);
    // The point is the layout's top left corner, not the baseline.
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
  }

  void Image(const bmp::Image& image, const win::RECT& source, const win::RECT& destination,
             const Region& clip) override {
    const int sw = source.right - source.left;
    const int sh = source.bottom - source.top;
    const int dw = destination.right - destination.left;
    const int dh = destination.bottom - destination.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || image.width <= 0 || image.height <= 0) return;
    // The whole bitmap is converted to a temporary Cairo surface on each call, even when a small
    // part of it is shown.
    SurfacePtr pixels(cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height));
    if (cairo_surface_status(pixels.get()) != CAIRO_STATUS_SUCCESS) return;
    unsigned char* data = cairo_image_surface_get_data(pixels.get());
    const int stride = cairo_image_surface_get_stride(pixels.get());
    for (int row = 0; row < image.height; ++row) {
      auto* line = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
      // The value is stored as Cairo's 24-bit format expects it, red in bits 16 to 23 and blue in
      // the lowest byte; the top byte is unused.
      for (int col = 0; col < image.width; ++col) line[col] = image.Pixel(col, row) & 0x00FFFFFFu;
    }
    // Cairo must be told that its memory was written directly, or it may go on using what it knew
    // of the surface before.
    cairo_surface_mark_dirty(pixels.get());
    cairo_t* cr = cr_.get();
    SavedState saved(cr);
    if (!ApplyClip(cr, clip)) return;
    // Narrows the clip to the destination, since cairo_paint fills all that the clip leaves open.
    // Both clips are in surface pixels and so must be set before the scaling.
    cairo_rectangle(cr, destination.left, destination.top, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, destination.left, destination.top);
    cairo_scale(cr, static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
    // The source is fixed to the transformation in force at this moment, so it is set after
    // translate and scale. For source columns 10 to 20 drawn to 100 to 140, the scale is 4 and the
    // offset -10 puts column 10 at x = 100.
    cairo_set_source_surface(cr, pixels.get(), -source.left, -source.top);
    // Stretching repeats or drops whole pixels, as a screen copy does.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
  }

  win::COLORREF GetPixel(int x, int y) const override {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return win::CLR_INVALID;
    // Finishes any pending drawing before the memory is read directly.
    cairo_surface_flush(surface_.get());
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    const int stride = cairo_image_surface_get_stride(surface_.get());
    std::uint32_t pixel;
    std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4,
                sizeof(pixel));
    // Cairo holds red in the high byte and a COLORREF in the low one: pixel 0x00C08040 becomes
    // colour 0x004080C0.
    return win::RGB(static_cast<win::BYTE>(pixel >> 16), static_cast<win::BYTE>(pixel >> 8),
                    static_cast<win::BYTE>(pixel));
  }

  bool WritePng(const std::filesystem::path& file) const override {
    cairo_surface_flush(surface_.get());
    return cairo_surface_write_to_png(surface_.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
  }

 private:
  // boxWidth > 0 sets the width the lines are aligned (and, with wrapping, broken) in.
  LayoutPtr LayOut(u16v text, const TextStyle& style, int boxWidth) {
    // Brings the Pango context in line with the Cairo context's present transformation and target
    // before anything is laid out.
    pango_cairo_update_context(cr_.get(), context_.get());
    LayoutPtr layout(pango_layout_new(context_.get()));
    const win::LOGFONT& lf = style.font;
    std::unique_ptr<PangoFontDescription, FontDescriptionDeleter> font(pango_font_description_new());
    // The face is always the pinned one; the name in the LOGFONT is not read.
    pango_font_description_set_family(font.get(), text::Utf16ToUtf8(gdi::kPinnedFace).c_str());
    const win::LONG height = lf.lfHeight == 0 ? gdi::kDefaultFontHeight : lf.lfHeight;
    // The sign of the height makes no difference: -16 and 16 both give 16 pixels, or 16384 Pango
    // units. An absolute size is in pixels, so the screen's resolution plays no part.
    pango_font_description_set_absolute_size(font.get(), std::abs(height) * static_cast<double>(PANGO_SCALE));
    // A weight of 0 stands for normal, 400; others are held to Pango's range, so 5000 becomes
    // 1000.
    pango_font_description_set_weight(font.get(), static_cast<PangoWeight>(std::clamp<win::LONG>(
                                                      lf.lfWeight == 0 ? win::FW_NORMAL : lf.lfWeight, 100, 1000)));
    pango_font_description_set_style(font.get(), lf.lfItalic != 0 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), font.get());
    if (lf.lfUnderline != 0 || lf.lfStrikeOut != 0) {
      std::unique_ptr<PangoAttrList, AttrListDeleter> attributes(pango_attr_list_new());
      // A new attribute covers the whole text unless given a range, and the list takes ownership
      // of it.
      if (lf.lfUnderline != 0) pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
      if (lf.lfStrikeOut != 0) pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(1));
      pango_layout_set_attributes(layout.get(), attributes.get());
    }
    // In this mode line breaks in the text do not start new lines.
    pango_layout_set_single_paragraph_mode(layout.get(), style.singleLine ? 1 : 0);
    if (!style.singleLine && style.wrapWidth > 0) {
      pango_layout_set_width(layout.get(), style.wrapWidth * PANGO_SCALE);
      // Breaks between words, and inside a word only where it does not fit on a line by itself.
      pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    } else if (boxWidth > 0 && !style.singleLine) {
      pango_layout_set_width(layout.get(), boxWidth * PANGO_SCALE);
    }
    pango_layout_set_alignment(layout.get(), PangoAlign(style.align));
    const std::string utf8 = text::Utf16ToUtf8(text);
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    return layout;
  }

  static Extent ExtentOf(PangoLayout* layout, const TextStyle& style) {
    Extent e;
    pango_layout_get_pixel_size(layout, &e.width, &e.height);
    // Wrapped text reports the full wrap width, however short its lines, so that an opaque
    // background covers the whole box. RecordingSurface::Measure does the same.
    if (!style.singleLine && style.wrapWidth > 0) e.width = style.wrapWidth;
    return e;
  }

  // Declared before the context, which is created from it in the constructor's initialiser list;
  // members are initialised in this order.
  SurfacePtr surface_;
  CairoPtr cr_;
  ContextPtr context_;
};

}  // namespace

}  // namespace kiv::canvas

// What the platform's MakePixelSurface calls once it has loaded this module.
extern "C" kiv::canvas::Surface* KivMakePixelSurface(int width, int height) {
  // Ownership passes to the caller, who wraps the pointer at once. The name and parameters must
  // match what MakePixelSurface looks up, as nothing checks them at load time.
  return new kiv::canvas::PixelSurface(width, height);
}
