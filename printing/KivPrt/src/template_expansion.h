// Print templates (.itf): the printer's command stream in a readable notation, expanded into a
// print data file that the printer library then sends with the field values substituted.
//
// Notation: "{", "}" and "^" stand for STX, ETX and ESC; "#NAME#" for the byte length of the
// value of NAME (at least four digits); "&NAME&" (with the printer library's options) for the
// value itself, substituted when printing; lines starting with "/*" are comments. Code 39
// commands (^B1, ^D1, ^BD1 with two digits of bar width and three of height) get the "*" start
// and stop characters unless their data has them.
#pragma once

#include <optional>
#include <string>

#include "qdprt/qdprt.h"

namespace kivprt {

// One template line (without its line end) as print data bytes in the system code page with
// CR LF; nothing for a comment line. fields ends at the first pair without a name.
std::optional<std::string> ExpandLine(std::u16string line, const QdPrtField* fields);

// Writes the print data file from the template, line by line, lines of any length. False when
// the template cannot be read or the data file cannot be written whole.
bool ExpandTemplate(const QdPrtField* fields, const char16_t* templatePath, const char16_t* dataPath);

}  // namespace kivprt
