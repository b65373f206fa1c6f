// Path helpers on Windows path text. Buffers hold MAX_PATH (260) characters; a result that
// would not fit is refused, never cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace kiv::cmn {

// The folder of the process's executable (also when called from a library), without its final
// backslash, into out (MAX_PATH). Returns the length of the executable's full path; 0 and an
// empty out when it cannot be had.
std::uint32_t GetModulePath(char16_t* out);

// Replaces the file name's extension (from its last dot) with extension, which brings its own
// dot. 0 and the path unchanged when the file name has no dot (a dot in a folder name does not
// count) or the result would not fit.
int Kiv_PathRenameExtension(char16_t* path, const char16_t* extension);

// Encloses a path holding a blank in double quotes (quotes already there are not looked for);
// a path that would not fit stays as it is.
void Kiv_PathQuoteSpaces(char16_t* path);

// Formats a name (printf-style; pass a file name as an argument, never as the format) and
// joins it to the path in place: on the PC by the shell's combining rule ("." and ".."
// resolved, an absolute name replaces the path), on the terminal by Kiv_PathJoin. A name of
// 260 characters or more, or a result that does not fit, leaves an empty path. Returns path.
char16_t* AddPath(char16_t* path, const char16_t* format, ...);

// The same join on a path text of any length (the result still has to fit MAX_PATH, else the
// text becomes empty); returns the text.
const char16_t* Kiv_PathCombine(std::u16string& path, const char16_t* name);

// The file-name part of path (a pointer into it).
const char16_t* Kiv_PathFindFileName(const char16_t* path);
char16_t* Kiv_PathFindFileName(char16_t* path);

#if KIV_TERMINAL_BUILD
// folder + "\" + name, with no backslash added when folder already ends in one (an empty
// folder gives "\name"); nothing is resolved. An empty out when the result does not fit
// MAX_PATH. Returns out.
char16_t* Kiv_PathJoin(char16_t* out, const char16_t* folder, const char16_t* name);

// The terminal's split: drive always empty; the separator is the last backslash (else the
// last slash); folder is the path up to and including it (the whole path without one); name
// lies between it and the last dot (the whole path without a separator); extension follows
// the dot. A last dot inside a folder name means no extension. Every output may be null.
void _tsplitpath(std::u16string_view path, std::u16string* drive, std::u16string* folder, std::u16string* name,
                 std::u16string* extension);
#endif

}  // namespace kiv::cmn
