#include <cstdio>
#include <string>
#include <vector>

#include "platform/drawing/surface.h"
#include "platform/text/text.h"

namespace kiv::canvas {
namespace {

int LineHeight(const win::LOGFONT& font) {
  const int h = font.lfHeight == 0 ? -gdi::kDefaultFontHeight : std::abs(font.lfHeight);
  return h;
}

bool IsNarrow(char32_t c) { return c < 0x100 || (c >= 0xFF61 && c <= 0xFF9F); }

int CharWidth(char32_t c, int lineHeight) { return IsNarrow(c) ? lineHeight / 2 : lineHeight; }

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// Code points of a UTF-16 text; a lone surrogate stands for itself.
std::vector<char32_t> CodePoints(u16v text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string ToUtf16(const std::vector<char32_t>& cps, std::size_t from, std::size_t to) {
  std::u16string out;
  for (std::size_t i = from; i < to; ++i) {
    const char32_t c = cps[i];
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

struct Line {
  std::u16string text;
  int width = 0;
};

int WidthOf(const std::vector<char32_t>& cps, std::size_t from, std::size_t to, int h) {
  int w = 0;
  for (std::size_t i = from; i < to; ++i) w += CharWidth(cps[i], h);
  return w;
}

// Greedy breaking: a line may end after a blank or between two characters of which one is
// wide; a piece wider than the line is cut between any two characters. Blanks at a line's end
// take no room.
void BreakParagraph(const std::vector<char32_t>& cps, std::size_t from, std::size_t to, int h, int wrapWidth,
                    std::vector<Line>& lines) {
  if (wrapWidth <= 0) {
    lines.push_back({ToUtf16(cps, from, to), WidthOf(cps, from, to, h)});
    return;
  }
  std::size_t start = from;
  while (true) {
    std::size_t lastBreak = start;  // the line could end before this index
    int width = 0;
    std::size_t i = start;
    for (; i < to; ++i) {
      if (i > start && (IsBlank(cps[i - 1]) || !IsNarrow(cps[i - 1]) || !IsNarrow(cps[i]))) lastBreak = i;
      width += CharWidth(cps[i], h);
      if (width > wrapWidth && !IsBlank(cps[i])) break;
    }
    if (i >= to) {
      std::size_t end = to;
      while (end > start && IsBlank(cps[end - 1])) --end;
      lines.push_back({ToUtf16(cps, start, end), WidthOf(cps, start, end, h)});
      return;
    }
    std::size_t end = lastBreak > start ? lastBreak : std::max(i, start + 1);
    std::size_t next = end;
    while (end > start && IsBlank(cps[end - 1])) --end;
    lines.push_back({ToUtf16(cps, start, end), WidthOf(cps, start, end, h)});
    while (next < to && IsBlank(cps[next])) ++next;
    start = next;
    if (start >= to) return;
  }
}

std::vector<Line> LayOutLines(u16v text, const TextStyle& style) {
  const int h = LineHeight(style.font);
  const std::vector<char32_t> cps = CodePoints(text);
  std::vector<Line> lines;
  if (style.singleLine) {
    lines.push_back({std::u16string(text), WidthOf(cps, 0, cps.size(), h)});
    return lines;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i <= cps.size(); ++i) {
    if (i < cps.size() && cps[i] != U'\n' && cps[i] != U'\r') continue;
    BreakParagraph(cps, start, i, h, style.wrapWidth, lines);
    if (i + 1 < cps.size() && cps[i] == U'\r' && cps[i + 1] == U'\n') ++i;
    start = i + 1;
  }
  return lines;
}

std::string Colour(win::COLORREF c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", win::GetRValue(c), win::GetGValue(c), win::GetBValue(c));
  return buf;
}

std::string Box(const win::RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::string Quoted(u16v text) {
  std::string out = "\"";
  for (char c : text::Utf16ToUtf8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
  return out + "\"";
}

// The visible box of a primitive and the note for a clip that does not cover it wholly; false
// when nothing shows.
bool Visible(const win::RECT& box, const Region& clip, win::RECT& shown, std::string& note) {
  const win::RECT bounds = clip.Bounds();
  shown = {std::max(box.left, bounds.left), std::max(box.top, bounds.top), std::min(box.right, bounds.right),
           std::min(box.bottom, bounds.bottom)};
  if (shown.right <= shown.left || shown.bottom <= shown.top) return false;
  note = clip.Covers(shown) ? "" : " region";
  return true;
}

}  // namespace

RecordingSurface::RecordingSurface(int width, int height) : width_(std::max(0, width)), height_(std::max(0, height)) {}

void RecordingSurface::Fill(const win::RECT& rect, win::COLORREF colour, const Region& clip) {
  win::RECT shown;
  std::string note;
  if (!Visible(rect, clip, shown, note)) return;
  lines_.push_back("fill " + Box(shown) + " " + Colour(colour) + note);
}

Extent RecordingSurface::Measure(u16v text, const TextStyle& style) {
  const std::vector<Line> lines = LayOutLines(text, style);
  Extent e;
  for (const Line& line : lines) e.width = std::max(e.width, line.width);
  e.height = static_cast<int>(lines.size()) * LineHeight(style.font);
  if (!style.singleLine && style.wrapWidth > 0) e.width = style.wrapWidth;
  return e;
}

void RecordingSurface::Text(u16v text, const TextStyle& style, int x, int y, win::COLORREF colour,
                            const Region& clip) {
  const std::vector<Line> lines = LayOutLines(text, style);
  const int h = LineHeight(style.font);
  int boxWidth = style.wrapWidth;
  if (boxWidth <= 0) {
    for (const Line& line : lines) boxWidth = std::max(boxWidth, line.width);
  }
  const win::LOGFONT& f = style.font;
  std::string font = " h=" + std::to_string(h) + " w=" + std::to_string(f.lfWeight == 0 ? win::FW_NORMAL : f.lfWeight);
  if (f.lfItalic) font += " i";
  if (f.lfUnderline) font += " u";
  if (f.lfStrikeOut) font += " s";
  int top = y;
  for (const Line& line : lines) {
    int left = x;
    if (style.align == Align::Centre) left = x + (boxWidth - line.width) / 2;
    if (style.align == Align::Right) left = x + boxWidth - line.width;
    const win::RECT box{left, top, left + line.width, top + h};
    top += h;
    win::RECT shown;
    std::string note;
    if (line.text.empty() || !Visible(box, clip, shown, note)) continue;
    lines_.push_back("text " + Box(shown) + " " + Quoted(line.text) + font + " " + Colour(colour) + note);
  }
}

void RecordingSurface::Image(const bmp::Image& image, const win::RECT& source, const win::RECT& destination,
                             const Region& clip) {
  win::RECT shown;
  std::string note;
  if (source.right <= source.left || source.bottom <= source.top) return;
  if (!Visible(destination, clip, shown, note)) return;
  lines_.push_back("image " + std::to_string(image.width) + "x" + std::to_string(image.height) + " " + Box(source) +
                   " -> " + Box(shown) + note);
}

}  // namespace kiv::canvas
