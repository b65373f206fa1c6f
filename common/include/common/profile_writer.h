// The terminal's own settings-file writer (the terminal platform has no profile writer). It
// always writes UTF-16LE with FF FE and CR LF line ends, whatever the encoding of the file it
// rewrites, and replaces the file whole under a lock, so readers see the old or the new file.
#pragma once

#if defined(KIV_TERMINAL_BUILD)

namespace kiv::cmn {

// Writes key=value into section: replaces every line of the section that starts with "key="
// (letter case and blanks significant), or adds the line at the end of the section, or appends
// a blank line, the section and the line at the end of the file; a missing file is created.
// Texts that would change the file's structure (a line break anywhere, '=' in the key or a key
// starting with '[') and null arguments are refused. 1 when the file was written, else 0 (the
// file is then unchanged).
int WritePrivateProfileString(const char16_t* section, const char16_t* key, const char16_t* value,
                              const char16_t* file);

}  // namespace kiv::cmn

#endif
