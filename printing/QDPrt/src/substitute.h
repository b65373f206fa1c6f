// Field substitution of one print data line (bytes in the system code page).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "printer.h"

namespace qdprt {

struct SubstitutionContext {
  const QdPrtField* fields = nullptr;
  std::string separator;        // one or two bytes; empty: lines are copied unchanged
  char formatSeparator = ':';
  std::string dataFolder;       // the data file's folder with its final backslash (Windows path)
  std::function<win::DWORD(std::string_view)> send;  // for the parts before an `f` file
};

// Output of one line: 0 with `out` to send (empty when a field name is unknown: the line is not
// sent), or the code.
win::DWORD SubstituteLine(std::string_view line, const SubstitutionContext& context, std::string& out);

// A field format: literal text, `%%` and at most one `%[-][width][.precision]s`; anything else is
// refused (kQdPrtErrArgument). The result is at most kMaxLineOut bytes (else kErrLineTooLong).
win::DWORD ApplyFormat(std::string_view format, std::string_view value, std::string& out);

inline constexpr std::size_t kMaxLineIn = 1024;   // a data line with its line end
inline constexpr std::size_t kMaxLineOut = 1031;  // a substituted line

}  // namespace qdprt
