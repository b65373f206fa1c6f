// Where a canvas's drawing lands. A canvas (canvas.h) keeps the device context's state and
// turns every call into a few primitives in surface pixels, already clipped to a region; a
// surface draws them. Two surfaces exist: pixels (Cairo, text through Pango in the pinned
// face, written as PNG) and a recording that keeps one text line per primitive, with fixed
// text metrics, for geometry tests that must not depend on a font's shapes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/drawing/bmp.h"
#include "platform/drawing/gdi.h"
#include "platform/drawing/region.h"

namespace kiv::canvas {

enum class Align { Left, Centre, Right };

// How a text is laid out: one line whatever it holds, lines at its line breaks, or lines also
// broken (at blanks, and between wide characters) to fit wrapWidth pixels.
struct TextStyle {
  win::LOGFONT font;
  bool singleLine = true;
  int wrapWidth = 0;  // > 0: break lines to fit
  Align align = Align::Left;  // of each line inside the layout's width (wrapWidth when set)
};

struct Extent {
  int width = 0;
  int height = 0;
};

class Surface {
 public:
  virtual ~Surface() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Every primitive draws only inside clip (surface pixels).
  virtual void Fill(const win::RECT& rect, win::COLORREF colour, const Region& clip) = 0;
  virtual Extent Measure(u16v text, const TextStyle& style) = 0;
  // The layout's top-left corner at (x, y).
  virtual void Text(u16v text, const TextStyle& style, int x, int y, win::COLORREF colour, const Region& clip) = 0;
  // The source rectangle of the image stretched over the destination rectangle.
  virtual void Image(const bmp::Image& image, const win::RECT& source, const win::RECT& destination,
                     const Region& clip) = 0;

  // CLR_INVALID where the surface keeps no pixels.
  virtual win::COLORREF GetPixel(int x, int y) const = 0;
  // False where the surface keeps no pixels.
  virtual bool WritePng(const std::filesystem::path& file) const = 0;
};

// 24-bit pixels, black at first, as a new memory bitmap.
std::unique_ptr<Surface> MakePixelSurface(int width, int height);

// Text metrics of the recording: a character of the narrow ranges (Latin-1 and half-width
// katakana) is |height| / 2 pixels wide, any other |height|; a line is |height| pixels high
// (the font's height, 12 for the default font).
class RecordingSurface : public Surface {
 public:
  RecordingSurface(int width, int height);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Fill(const win::RECT& rect, win::COLORREF colour, const Region& clip) override;
  Extent Measure(u16v text, const TextStyle& style) override;
  void Text(u16v text, const TextStyle& style, int x, int y, win::COLORREF colour, const Region& clip) override;
  void Image(const bmp::Image& image, const win::RECT& source, const win::RECT& destination,
             const Region& clip) override;
  win::COLORREF GetPixel(int, int) const override { return win::CLR_INVALID; }
  bool WritePng(const std::filesystem::path&) const override { return false; }

  // One line per visible primitive, in drawing order:
  //   fill L,T,R,B #RRGGBB
  //   text L,T,R,B "line" h=H w=W[ i][ u][ s] #RRGGBB        (one per laid-out line)
  //   image WxH L,T,R,B -> L,T,R,B
  // Coordinates are the primitive's visible box (cut to the clip's bounds); " region" follows
  // when the clip is not one rectangle covering it. Invisible primitives leave no line.
  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  int width_;
  int height_;
  std::vector<std::string> lines_;
};

}  // namespace kiv::canvas
