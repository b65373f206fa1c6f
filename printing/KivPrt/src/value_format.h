// One field value made ready for a label by its definition: format, start and end texts, and
// padding to a display width.
#pragma once

#include <string>
#include <string_view>

#include "field_defs.h"

namespace kivprt {

// "COMMA[,decimals]" thousands separators (a value that is no number becomes empty); "DATE,<format>"
// a date formatted (empty when the value is no date); "TIME" colons into hhmm and hhmmss; other
// formats leave the value as it is. Keywords compare without regard to case.
std::u16string ApplyFormat(std::u16string_view format, std::u16string_view value);

// Blanks up to lenb display columns (double-width characters count two) by the alignment; a value
// at least as wide, or an alignment other than C, L or R, is left whole.
std::u16string Pad(std::u16string value, std::uint16_t lenb, char16_t align);

// Format, start and end texts, then padding.
std::u16string Prepare(const PrintFieldDef& def, std::u16string_view value);

}  // namespace kivprt
