/*
 * Paints a picture on a canvas at a chosen resolution and saves it as a PNG. The white ground
 * comes first, then the bars, then the texts, because each step paints over the one before.
 */
#include "png_picture.h"

#include <cmath>

#include "platform/drawing/canvas.h"
#include "platform/drawing/gdi.h"

namespace kiv::kivbc {
namespace {

constexpr win::COLORREF kBlack = win::RGB(0, 0, 0);
constexpr win::COLORREF kWhite = win::RGB(255, 255, 255);
constexpr int kMaxSide = 32767;  // the largest image surface Cairo makes

// The desktop's way to paint a rectangle: an opaque text output of nothing.
void Fill(kiv::canvas::Canvas& canvas, const win::RECT& rect, win::COLORREF colour) {
  canvas.SetBkColor(colour);
  // The rectangle takes the background colour, which stays set on the canvas afterwards.
  canvas.ExtTextOut(rect.left, rect.top, win::ETO_OPAQUE, &rect, u"");
}

struct Scale {
  double pixelsPerUnit;  // per hundredth of a millimetre
  // Edges are rounded from the origin, not as widths, so rounding errors do not add up along the
  // symbol: at 8 pixels per millimetre, edges 100 and 160 become 8 and 13.
  int operator()(std::int32_t units) const { return static_cast<int>(std::lround(units * pixelsPerUnit)); }
  win::RECT operator()(const Box& box) const { return {(*this)(box.left), (*this)(box.top), (*this)(box.right), (*this)(box.bottom)}; }
};

void DrawLine(kiv::canvas::Canvas& canvas, const TextLine& line, const Scale& scale) {
  win::HFONT font = 0;
  if (line.font) {
    win::LOGFONT lf;
    lf.lfHeight = scale(line.font->height);
    lf.lfWeight = line.font->bold ? win::FW_BOLD : win::FW_NORMAL;
    lf.lfCharSet = kFontCharSet;
    lf.lfPitchAndFamily = kFontPitchAndFamily;
    line.font->face.substr(0, kMaxFaceLength).copy(lf.lfFaceName, kMaxFaceLength);
    font = win::CreateFontIndirect(&lf);
  }
  // Without a font of its own, the line is drawn in the one the canvas already has.
  const win::HFONT previous = font != 0 ? canvas.SelectObject(font) : 0;
  canvas.DrawText(line.text, scale(line.box), win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE);
  if (font != 0) {
    // A font must not be deleted while it is selected, so the previous one goes back first.
    canvas.SelectObject(previous);
    win::DeleteObject(font);
  }
}

}  // namespace

bool WritePng(const Picture& picture, double pixelsPerMillimetre, const std::filesystem::path& file) {
  const Scale scale{pixelsPerMillimetre / 100};
  const int width = scale(picture.width);
  const int height = scale(picture.height);
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  kiv::canvas::Canvas canvas(width, height);
  Fill(canvas, {0, 0, width, height}, kWhite);
  for (const Box& bar : picture.bars) Fill(canvas, scale(bar), kBlack);
  canvas.SetTextColor(kBlack);
  // The last bar left the background black, which would hide black text drawn in opaque mode.
  canvas.SetBkColor(kWhite);
  canvas.SetBkMode(win::OPAQUE);
  for (const TextLine& line : picture.texts) DrawLine(canvas, line, scale);
  return canvas.WritePng(file);
}

}  // namespace kiv::kivbc
