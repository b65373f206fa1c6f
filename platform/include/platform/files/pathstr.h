// Path strings as the Windows shell's path functions treat them: text only, '\' separates
// (PathFindFileName also takes '/' and ':'), "X:\", "\" and "\\server\share" are roots.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace kiv::path {

// The text operations behind the win:: functions, without their MAX_PATH bound.
std::u16string Combine(std::u16string_view dir, std::u16string_view file);  // PathCombine
std::u16string Append(std::u16string_view path, std::u16string_view more);  // PathAppend
// "." and ".." applied as text; ".." cannot climb above a root.
std::u16string Canonicalize(std::u16string_view path);
bool RemoveFileSpec(std::u16string& path);  // true when something was removed
std::size_t FileNameOffset(std::u16string_view path);
std::size_t ExtensionOffset(std::u16string_view path);  // path.size() when there is none
std::u16string_view FindFileName(std::u16string_view path);
std::u16string_view FindExtension(std::u16string_view path);
void RemoveExtension(std::u16string& path);
void RenameExtension(std::u16string& path, std::u16string_view extension);
void AddBackslash(std::u16string& path);     // not to an empty path
void RemoveBackslash(std::u16string& path);  // not from a root
void StripPath(std::u16string& path);
bool QuoteSpaces(std::u16string& path);  // true when quoted
bool IsRelative(std::u16string_view path);
bool IsRoot(std::u16string_view path);

}  // namespace kiv::path

namespace win {

// Buffers hold MAX_PATH characters as on Windows; a result that would not fit fails (NULL or
// FALSE) and leaves the buffer as the Windows function does.
LPWSTR PathCombine(LPWSTR lpszDest, LPCWSTR lpszDir, LPCWSTR lpszFile);
BOOL PathAppend(LPWSTR pszPath, LPCWSTR pszMore);
BOOL PathRemoveFileSpec(LPWSTR pszPath);
LPWSTR PathFindFileName(LPWSTR pszPath);
LPCWSTR PathFindFileName(LPCWSTR pszPath);
LPWSTR PathFindExtension(LPWSTR pszPath);
LPCWSTR PathFindExtension(LPCWSTR pszPath);
void PathRemoveExtension(LPWSTR pszPath);
BOOL PathRenameExtension(LPWSTR pszPath, LPCWSTR pszExt);
LPWSTR PathAddBackslash(LPWSTR pszPath);
LPWSTR PathRemoveBackslash(LPWSTR pszPath);
BOOL PathIsRelative(LPCWSTR pszPath);
BOOL PathIsRoot(LPCWSTR pszPath);
void PathStripPath(LPWSTR pszPath);
BOOL PathQuoteSpaces(LPWSTR lpsz);
BOOL PathFileExists(LPCWSTR pszPath);
// FILE_ATTRIBUTE_DIRECTORY (0x10) for a folder, else FALSE.
BOOL PathIsDirectory(LPCWSTR pszPath);

}  // namespace win
