// Field definitions of a print output: how each named value is formatted and padded before it
// goes on a label. Read from the application's field definition file (section [prt]).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kivprt {

struct PrintFieldDef {
  std::u16string format;     // "COMMA[,decimals]", "DATE,<date format>", "TIME" or empty
  std::u16string startText;  // put in front of the value
  std::u16string endText;    // appended to the value
  std::uint16_t lenb = 0;    // display width to pad to; 0 = none
  char16_t align = u'L';     // C centre, L left, R right, anything else no padding
  std::uint8_t addlen = 0;   // non-zero: the value's display width selects a template variant
};

// Names compare exactly (case-sensitive).
using FieldDefs = std::unordered_map<std::u16string, PrintFieldDef>;

// Keys 01 to 99 of [prt] up to the first missing or empty one; each names (first comma item) a
// section holding _name, align, lenb, addlen, format, start_text and end_text. An entry with an
// empty _name is skipped; a later entry of the same name replaces an earlier one. A missing
// file gives no definitions.
FieldDefs ReadFieldDefs(const char16_t* path);

}  // namespace kivprt
