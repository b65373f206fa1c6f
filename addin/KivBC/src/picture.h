// A bar-code picture as a drawing list in hundredths of a millimetre, x to the right and y down
// from the picture's top-left corner: black bars on a white ground and lines of black text, each
// centred in its box. The back-ends draw it as an enhanced metafile or as a PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "widths.h"

namespace kiv::kivbc {

struct Box {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const Box&) const = default;
};

// A font as the library describes it; the back-ends complete it the same way (Shift JIS
// character set, modern family, variable pitch).
struct Font {
  std::u16string face;  // at most kMaxFaceLength units
  std::int32_t height = 0;  // cell height in hundredths of a millimetre
  bool bold = false;
};
inline constexpr std::size_t kMaxFaceLength = 31;
inline constexpr std::uint8_t kFontCharSet = 128;           // SHIFTJIS_CHARSET
inline constexpr std::uint8_t kFontPitchAndFamily = 0x32;   // FF_MODERN | VARIABLE_PITCH

struct TextLine {
  Box box;
  std::u16string text;
  std::optional<Font> font;  // none: the drawing target's own
};

struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<Box> bars;
  std::vector<TextLine> texts;
};

// Bars only, over the whole height, between quiet margins of 1 mm. Nothing when the picture
// would not fit 32-bit coordinates.
std::optional<Picture> BarsPicture(const Widths& widths, std::int32_t moduleWidth, std::int32_t barHeight);

struct LabelLayout {
  std::uint32_t moduleWidth = 0;
  std::uint32_t quietMargin = 0;
  std::int32_t titleHeight = 0;
  std::int32_t barHeight = 0;
  std::int32_t codeTextHeight = 0;
};

// A title band (when there is a title), the bars and a code-text band, the texts over the width
// of the bars. Nothing when the picture would not fit 32-bit coordinates.
std::optional<Picture> LabelPicture(const Widths& widths, const LabelLayout& layout, const std::u16string& title,
                                    const std::optional<Font>& titleFont, const std::u16string& codeText,
                                    const std::optional<Font>& codeFont);

// The text printed under the bars when the caller gives none: a blank after every character but
// the last ("*AB1*" becomes "* A B 1 *").
std::string SpaceOutText(std::string_view text);

}  // namespace kiv::kivbc
