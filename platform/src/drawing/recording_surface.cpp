/*
 * Writes drawing calls down as lines of text instead of painting them, with text sizes computed
 * from the characters alone and no font. Fill, Text and Image cut their box to the clip through
 * Visible, skip what does not show and append to lines_ in call order. Measure and Text share the
 * same width and line-breaking helpers, so a measured size matches the recorded boxes. Text of
 * several lines gives one entry for each line that shows.
 */
#include <charconv>
#include <string>
#include <vector>

#include "platform/drawing/surface.h"
#include "platform/text/text.h"

namespace kiv::canvas {
namespace {

int LineHeight(const win::LOGFONT& font) {
  // Heights of either sign count alike, as on the pixel surface. The default is negated without
  // abs, so this relies on that constant being negative.
  const int h = font.lfHeight == 0 ? -gdi::kDefaultFontHeight : std::abs(font.lfHeight);
  return h;
}

// Narrow are the characters below U+0100 and the half-width katakana; the rest take a full square.
bool IsNarrow(char32_t c) { return c < 0x100 || (c >= 0xFF61 && c <= 0xFF9F); }

// Halves round down for each character: at height 15 a narrow one is 7 wide, so two make 14 and
// not 15.
int CharWidth(char32_t c, int lineHeight) { return IsNarrow(c) ? lineHeight / 2 : lineHeight; }

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// Code points of a UTF-16 text; a lone surrogate stands for itself.
std::vector<char32_t> CodePoints(u16v text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // The units D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Reverses CodePoints for the half-open range from..to; a lone surrogate comes out as it went in.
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
  // Without a wrap width the paragraph is one line, and its trailing blanks are kept and counted.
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
      // Noted before this character's width is added, so the character that overflows can itself
      // begin the next line.
      if (i > start && (IsBlank(cps[i - 1]) || !IsNarrow(cps[i - 1]) || !IsNarrow(cps[i]))) lastBreak = i;
      width += CharWidth(cps[i], h);
      // A blank never ends the line, it hangs over the edge. At 8 per character and a width of 40,
      // "ab cdef" overflows at "e", goes back to the break after the blank and gives "ab" and
      // "cdef".
      if (width > wrapWidth && !IsBlank(cps[i])) break;
    }
    // The rest fits. An empty paragraph also ends here and adds an empty line, so blank lines keep
    // their height.
    if (i >= to) {
      std::size_t end = to;
      while (end > start && IsBlank(cps[end - 1])) --end;
      lines.push_back({ToUtf16(cps, start, end), WidthOf(cps, start, end, h)});
      return;
    }
    // With no break found the piece is cut before the character that overflowed. At least one
    // character is taken, or a width smaller than a character would loop for ever.
    std::size_t end = lastBreak > start ? lastBreak : std::max(i, start + 1);
    // Kept before the trailing blanks are trimmed, so that the next line starts after them and not
    // on them.
    std::size_t next = end;
    while (end > start && IsBlank(cps[end - 1])) --end;
    lines.push_back({ToUtf16(cps, start, end), WidthOf(cps, start, end, h)});
    while (next < to && IsBlank(cps[next])) ++next;
    start = next;
    // Blanks at the very end do not produce another, empty line.
    if (start >= to) return;
  }
}

// The width of text on one line, without building its code points (a single line is the usual
// case: list cells, labels, buttons).
int SingleLineWidth(u16v text, int h) {
  int narrow = 0;
  int wide = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x100) {
      ++narrow;
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ++i;
    ++(IsNarrow(c) ? narrow : wide);  // a pair is one wide character, as its first unit is
  }
  return narrow * CharWidth(U'0', h) + wide * CharWidth(U'\u3042', h);
}

// The lines of a text that may break (a single line is the text as it stands).
std::vector<Line> LayOutLines(u16v text, const TextStyle& style) {
  const int h = LineHeight(style.font);
  std::vector<Line> lines;
  const std::vector<char32_t> cps = CodePoints(text);
  std::size_t start = 0;
  // Runs one step past the end to close the last paragraph. Empty text therefore gives one empty
  // line, and a final line break adds one.
  for (std::size_t i = 0; i <= cps.size(); ++i) {
    if (i < cps.size() && cps[i] != U'\n' && cps[i] != U'\r') continue;
    BreakParagraph(cps, start, i, h, style.wrapWidth, lines);
    // Skips the LF of a pair, so that "a\r\nb" gives two lines and not three.
    if (i + 1 < cps.size() && cps[i] == U'\r' && cps[i + 1] == U'\n') ++i;
    start = i + 1;
  }
  return lines;
}

// Room for a line without its text, so that it is built without growing.
constexpr std::size_t kLineCapacity = 96;

void AppendNumber(std::string& out, int value) {
  // Room for the longest int, -2147483648, which has 11 characters.
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

void AppendColour(std::string& out, win::COLORREF c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '#';
  // Written red first, so RGB(192, 128, 0) reads #C08000.
  for (const unsigned byte : {win::GetRValue(c), win::GetGValue(c), win::GetBValue(c)}) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
}

void AppendBox(std::string& out, const win::RECT& r) {
  // Enough for four numbers of up to 11 characters and three commas, 47 in all.
  char text[4 * 12];
  char* at = text;
  for (const int value : {r.left, r.top, r.right, r.bottom}) {
    if (at != text) *at++ = ',';
    at = std::to_chars(at, text + sizeof text, value).ptr;
  }
  out.append(text, static_cast<std::size_t>(at - text));
}

void AppendQuoted(std::string& out, u16v text) {
  out += '"';
  auto escaped = [&out](char c) {
    // Quotes and backslashes get a backslash in front, so the closing quote can be told from one
    // in the text.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  };
  // Plain ASCII is copied unit by unit, which spares the conversion to UTF-8.
  bool ascii = true;
  for (const char16_t c : text) ascii = ascii && c < 0x80;
  if (ascii) {
    for (const char16_t c : text) escaped(static_cast<char>(c));
  } else {
    for (const char c : text::Utf16ToUtf8(text)) escaped(c);
  }
  out += '"';
}

// The visible box of a primitive and the note for a clip that does not cover it wholly; false
// when nothing shows.
bool Visible(const win::RECT& box, const Region& clip, win::RECT& shown, std::string& note) {
  const win::RECT bounds = clip.Bounds();
  shown = {std::max(box.left, bounds.left), std::max(box.top, bounds.top), std::min(box.right, bounds.right),
           std::min(box.bottom, bounds.bottom)};
  if (shown.right <= shown.left || shown.bottom <= shown.top) return false;
  // The box is cut to the clip's bounds only, and the note marks where that is not exact. For a
  // clip of 0 to 10 and 20 to 30, a box from 5 to 25 is written whole with " region" after it.
  note = clip.Covers(shown) ? "" : " region";
  return true;
}

}  // namespace

RecordingSurface::RecordingSurface(int width, int height) : width_(std::max(0, width)), height_(std::max(0, height)) {}

void RecordingSurface::Fill(const win::RECT& rect, win::COLORREF colour, const Region& clip) {
  win::RECT shown;
  std::string note;
  // Tested before a line is added, so hidden or empty rectangles leave no trace.
  if (!Visible(rect, clip, shown, note)) return;
  std::string& line = lines_.emplace_back();
  line.reserve(kLineCapacity);
  line += "fill ";
  AppendBox(line, shown);
  line += ' ';
  AppendColour(line, colour);
  line += note;
}

Extent RecordingSurface::Measure(u16v text, const TextStyle& style) {
  if (style.singleLine) return {SingleLineWidth(text, LineHeight(style.font)), LineHeight(style.font)};
  const std::vector<Line> lines = LayOutLines(text, style);
  Extent e;
  for (const Line& line : lines) e.width = std::max(e.width, line.width);
  e.height = static_cast<int>(lines.size()) * LineHeight(style.font);
  if (!style.singleLine && style.wrapWidth > 0) e.width = style.wrapWidth;
  return e;
}

// Writes for each line its visible box, the text, height, weight, style letters and colour, such
// as: text 30,5,70,21 "abcde" h=16 w=400 #000000. The text is written in full even when its box is
// cut.
void RecordingSurface::Text(u16v text, const TextStyle& style, int x, int y, win::COLORREF colour,
                            const Region& clip) {
  const int h = LineHeight(style.font);
  // One line needs no laying out: it is the text as it stands.
  const std::vector<Line> lines = style.singleLine ? std::vector<Line>{} : LayOutLines(text, style);
  const int singleWidth = style.singleLine ? SingleLineWidth(text, h) : 0;
  const std::size_t count = style.singleLine ? 1 : lines.size();
  // The view points into lines, which is not changed again before the method ends.
  auto lineText = [&](std::size_t i) { return style.singleLine ? text : u16v(lines[i].text); };
  auto lineWidth = [&](std::size_t i) { return style.singleLine ? singleWidth : lines[i].width; };
  int boxWidth = style.wrapWidth;
  if (boxWidth <= 0) {
    // For a single line the box becomes its own width, so alignment does not move it from the x
    // that the caller worked out.
    for (std::size_t i = 0; i < count; ++i) boxWidth = std::max(boxWidth, lineWidth(i));
  }
  const win::LOGFONT& f = style.font;
  int top = y;
  for (std::size_t i = 0; i < count; ++i) {
    const u16v line = lineText(i);
    const int width = lineWidth(i);
    int left = x;
    // With x = 10, a box of 80 and a line of 40, the line starts at 10 + (80 - 40) / 2 = 30.
    if (style.align == Align::Centre) left = x + (boxWidth - width) / 2;
    if (style.align == Align::Right) left = x + boxWidth - width;
    const win::RECT box{left, top, left + width, top + h};
    // Moved on before the test below, so that empty and hidden lines still take up their height.
    top += h;
    win::RECT shown;
    std::string note;
    if (line.empty() || !Visible(box, clip, shown, note)) continue;
    std::string& out = lines_.emplace_back();
    // A UTF-16 unit needs at most three bytes in UTF-8; a pair needs four for its two units.
    out.reserve(kLineCapacity + 3 * line.size());
    out += "text ";
    AppendBox(out, shown);
    out += ' ';
    AppendQuoted(out, line);
    out += " h=";
    AppendNumber(out, h);
    out += " w=";
    AppendNumber(out, f.lfWeight == 0 ? win::FW_NORMAL : f.lfWeight);
    if (f.lfItalic) out += " i";
    if (f.lfUnderline) out += " u";
    if (f.lfStrikeOut) out += " s";
    out += ' ';
    AppendColour(out, colour);
    out += note;
  }
}

// Writes the bitmap's size, the source as given and the visible part of the destination. The
// pixels are not recorded, so two bitmaps of equal size give the same line.
void RecordingSurface::Image(const bmp::Image& image, const win::RECT& source, const win::RECT& destination,
                             const Region& clip) {
  win::RECT shown;
  std::string note;
  if (source.right <= source.left || source.bottom <= source.top) return;
  if (!Visible(destination, clip, shown, note)) return;
  std::string& out = lines_.emplace_back();
  out.reserve(kLineCapacity);
  out += "image ";
  AppendNumber(out, image.width);
  out += 'x';
  AppendNumber(out, image.height);
  out += ' ';
  AppendBox(out, source);
  out += " -> ";
  AppendBox(out, shown);
  out += note;
}

}  // namespace kiv::canvas
