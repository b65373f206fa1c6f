// Profile (INI file) functions with the Windows rules:
// - section and key names compare without regard to case; names given by the caller and
//   names in the file are trimmed of blanks and tabs;
// - values are trimmed and lose one pair of surrounding quotes ("..." or '...') on reading;
// - lines whose first non-blank character is ';' are comments: never a key, never listed,
//   kept as they are when the file is written;
// - a file starting with FF FE is UTF-16LE and stays so; any other file is ANSI (the machine's
//   code page) and stays so, characters the code page lacks becoming '?'; a file that a write
//   creates is ANSI;
// - the file name is Windows path text; a bare name (no folder) means the Windows folder,
//   C:\Windows on a PC and \Windows on a terminal;
// - a write changes only the lines it has to, ends new lines with CR LF, appends a new
//   section as "[section]" CR LF "key=value" CR LF, and replaces the file through a temporary
//   file under a lock, so concurrent writers lose no update and readers never see half a file.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/types.h"

namespace win {

// Section names (lpAppName null) or key names (lpKeyName null) come as a list of
// NUL-terminated strings ended by one more NUL; a list that does not fit is cut, ended by two
// NULs, and the result is nSize - 2. A value or default that does not fit is cut to
// nSize - 1 characters, the result nSize - 1. The result never counts the final NUL.
// A missing key (or, for key names, a missing section) gives lpDefault (null: "") less its
// trailing blanks, with last error ERROR_FILE_NOT_FOUND.
DWORD GetPrivateProfileString(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                              LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);

// The value's leading decimal number (sign allowed, 32-bit saturating; no digits: 0);
// nDefault when the key is missing or its value empty.
UINT GetPrivateProfileInt(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);

// The section's entries as "key=value" strings (each line trimmed, quotes kept), listed as above.
DWORD GetPrivateProfileSection(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                               LPCWSTR lpFileName);

DWORD GetPrivateProfileSectionNames(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);

// Writes "key=value"; a null lpString deletes the key, a null lpKeyName the whole section.
// Names or values that would change the file's structure (a line break anywhere, '=' or a
// leading '[' or ';' in a key, ']' in a section name) are refused with
// ERROR_INVALID_PARAMETER, as is a null lpAppName.
BOOL WritePrivateProfileString(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                               LPCWSTR lpFileName);

// Replaces all entries of the section with lpString, a list of "key=value" strings ended by
// an empty one; a null lpString deletes the section.
BOOL WritePrivateProfileSection(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);

}  // namespace win

namespace kiv::profile {

class ProfileFile;

// WritePrivateProfileString of several keys of one section in one update of the file: it ends
// as the calls one after another would leave it, but is read and replaced once. Refused whole
// (ERROR_INVALID_PARAMETER) when any name or value would be refused alone.
win::BOOL WriteStrings(win::LPCWSTR fileName, std::u16string_view section,
                       const std::vector<std::pair<std::u16string, std::u16string>>& keysAndValues);

// A profile file read once, for a program that reads many keys of a file that does not change
// under it (a run's input settings): GetString answers as GetPrivateProfileString would have
// answered on the file when it was read, without reading it again.
class Snapshot {
 public:
  // The file as it is now; one that cannot be read reads as an empty one.
  static Snapshot Read(win::LPCWSTR fileName);
  win::DWORD GetString(win::LPCWSTR section, win::LPCWSTR key, win::LPCWSTR defaultText, win::LPWSTR out,
                       win::DWORD size) const;

  struct Data;

 private:
  explicit Snapshot(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  std::shared_ptr<const Data> data_;
};

}  // namespace kiv::profile
