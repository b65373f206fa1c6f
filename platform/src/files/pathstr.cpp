#include "platform/files/pathstr.h"

#include <algorithm>
#include <vector>

#include "platform/files/files.h"
#include "platform/base/lasterror.h"

namespace kiv::path {
namespace {

bool IsUnc(std::u16string_view p) { return p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\'; }
bool HasDrive(std::u16string_view p) { return p.size() >= 2 && p[1] == u':'; }

// "X:\", "X:", "\", "\\server\share" (without the backslash after the share) or "".
std::size_t RootLength(std::u16string_view p) {
  if (IsUnc(p)) {
    const auto serverEnd = p.find(u'\\', 2);
    if (serverEnd == std::u16string_view::npos) return p.size();
    return std::min(p.find(u'\\', serverEnd + 1), p.size());
  }
  if (HasDrive(p)) return p.size() > 2 && p[2] == u'\\' ? 3 : 2;
  return !p.empty() && p[0] == u'\\' ? 1 : 0;
}

// The root of `p` without a trailing backslash, as a rooted name ("\x") joins to it.
std::u16string_view RootForRootedName(std::u16string_view p) {
  std::u16string_view root = p.substr(0, RootLength(p));
  if (!root.empty() && root.back() == u'\\') root.remove_suffix(1);
  return root;
}

}  // namespace

std::u16string Canonicalize(std::u16string_view path) {
  const std::size_t rootLength = RootLength(path);
  std::u16string result(path.substr(0, rootLength));
  std::u16string_view rest = path.substr(rootLength);
  const bool trailing = !rest.empty() && rest.back() == u'\\';

  std::vector<std::u16string_view> names;
  bool climbedAboveTop = false;
  while (!rest.empty()) {
    const auto sep = rest.find(u'\\');
    const std::u16string_view name = rest.substr(0, sep);
    rest = sep == std::u16string_view::npos ? std::u16string_view{} : rest.substr(sep + 1);
    if (name.empty()) continue;
    if (name == u"..") {
      if (!names.empty()) names.pop_back();
      else climbedAboveTop = rootLength == 0;
    } else if (name != u".") {
      names.push_back(name);
    }
  }
  // "..\a" loses its dots but keeps the separator, as Windows documents for PathAppend.
  if (climbedAboveTop) result = u"\\";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0 || (!result.empty() && result.back() != u'\\' && IsUnc(result))) result += u'\\';
    result += names[i];
  }
  if (trailing && !result.empty() && result.back() != u'\\') result += u'\\';
  return result.empty() ? u"\\" : result;
}

std::u16string Combine(std::u16string_view dir, std::u16string_view file) {
  if (file.empty()) return Canonicalize(dir);
  if (dir.empty() || IsUnc(file) || HasDrive(file)) return Canonicalize(file);
  if (file[0] == u'\\') return Canonicalize(std::u16string(RootForRootedName(dir)) + std::u16string(file));
  std::u16string joined(dir);
  if (joined.back() != u'\\') joined += u'\\';
  return Canonicalize(joined + std::u16string(file));
}

std::u16string Append(std::u16string_view path, std::u16string_view more) {
  if (!IsUnc(more))
    while (!more.empty() && more.front() == u'\\') more.remove_prefix(1);
  return Combine(path, more);
}

bool RemoveFileSpec(std::u16string& path) {
  const std::size_t rootLength = RootLength(path);
  if (path.size() <= rootLength) return false;
  const auto last = path.rfind(u'\\');
  const std::size_t cut = last == std::u16string::npos || last < rootLength ? rootLength : last;
  path.resize(cut);
  return true;
}

std::size_t FileNameOffset(std::u16string_view path) {
  auto isSeparator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  std::size_t offset = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i)
    if ((isSeparator(path[i]) || path[i] == u':') && !isSeparator(path[i + 1])) offset = i + 1;
  return offset;
}

std::size_t ExtensionOffset(std::u16string_view path) {
  // A blank ends an extension as a backslash does: "a.b c" has none.
  std::size_t dot = path.size();
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == u'\\' || path[i] == u' ') dot = path.size();
    else if (path[i] == u'.') dot = i;
  }
  return dot;
}

std::u16string_view FindFileName(std::u16string_view path) { return path.substr(FileNameOffset(path)); }
std::u16string_view FindExtension(std::u16string_view path) { return path.substr(ExtensionOffset(path)); }

void RemoveExtension(std::u16string& path) { path.resize(ExtensionOffset(path)); }

void RenameExtension(std::u16string& path, std::u16string_view extension) {
  path.resize(ExtensionOffset(path));
  path += extension;
}

void AddBackslash(std::u16string& path) {
  if (!path.empty() && path.back() != u'\\') path += u'\\';
}

void RemoveBackslash(std::u16string& path) {
  if (!path.empty() && path.back() == u'\\' && !IsRoot(path)) path.pop_back();
}

void StripPath(std::u16string& path) { path.erase(0, FileNameOffset(path)); }

bool QuoteSpaces(std::u16string& path) {
  if (path.find(u' ') == std::u16string::npos) return false;
  path = u'"' + path + u'"';
  return true;
}

bool IsRelative(std::u16string_view path) {
  if (!path.empty() && path[0] == u'\\') return false;
  return !HasDrive(path);
}

bool IsRoot(std::u16string_view path) {
  if (path == u"\\") return true;
  if (path.size() == 3 && HasDrive(path) && path[2] == u'\\') return true;
  if (!IsUnc(path)) return false;
  // "\\server\share" or "\\server\share\"; "\\server\" is not a root.
  std::u16string_view rest = path.substr(2);
  if (rest.ends_with(u'\\')) rest.remove_suffix(1);
  const auto sep = rest.find(u'\\');
  return sep != std::u16string_view::npos && sep > 0 && sep + 1 < rest.size() &&
         rest.find(u'\\', sep + 1) == std::u16string_view::npos;
}

}  // namespace kiv::path

namespace win {
namespace {

// Stores `text` in a MAX_PATH buffer; false when it does not fit.
bool Store(std::u16string_view text, LPWSTR buffer) {
  if (text.size() >= MAX_PATH) return false;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  return true;
}

std::u16string_view View(LPCWSTR p) { return p == nullptr ? std::u16string_view{} : std::u16string_view(p); }

}  // namespace

LPWSTR PathCombine(LPWSTR lpszDest, LPCWSTR lpszDir, LPCWSTR lpszFile) {
  if (lpszDest == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Computed before storing: the destination is often the folder buffer itself.
  const std::u16string combined =
      lpszDir == nullptr && lpszFile == nullptr ? u"" : kiv::path::Combine(View(lpszDir), View(lpszFile));
  if (combined.empty() || !Store(combined, lpszDest)) {
    lpszDest[0] = u'\0';
    return nullptr;
  }
  return lpszDest;
}

BOOL PathAppend(LPWSTR pszPath, LPCWSTR pszMore) {
  if (pszPath == nullptr || pszMore == nullptr) return FALSE;
  return Store(kiv::path::Append(pszPath, pszMore), pszPath) ? TRUE : FALSE;
}

BOOL PathRemoveFileSpec(LPWSTR pszPath) {
  if (pszPath == nullptr) return FALSE;
  std::u16string path(pszPath);
  if (!kiv::path::RemoveFileSpec(path)) return FALSE;
  pszPath[path.size()] = u'\0';
  return TRUE;
}

LPWSTR PathFindFileName(LPWSTR pszPath) {
  return pszPath == nullptr ? nullptr : pszPath + kiv::path::FileNameOffset(pszPath);
}
LPCWSTR PathFindFileName(LPCWSTR pszPath) {
  return pszPath == nullptr ? nullptr : pszPath + kiv::path::FileNameOffset(pszPath);
}
LPWSTR PathFindExtension(LPWSTR pszPath) {
  return pszPath == nullptr ? nullptr : pszPath + kiv::path::ExtensionOffset(pszPath);
}
LPCWSTR PathFindExtension(LPCWSTR pszPath) {
  return pszPath == nullptr ? nullptr : pszPath + kiv::path::ExtensionOffset(pszPath);
}

void PathRemoveExtension(LPWSTR pszPath) {
  if (pszPath != nullptr) *PathFindExtension(pszPath) = u'\0';
}

BOOL PathRenameExtension(LPWSTR pszPath, LPCWSTR pszExt) {
  if (pszPath == nullptr || pszExt == nullptr) return FALSE;
  std::u16string path(pszPath);
  kiv::path::RenameExtension(path, pszExt);
  return Store(path, pszPath) ? TRUE : FALSE;
}

LPWSTR PathAddBackslash(LPWSTR pszPath) {
  if (pszPath == nullptr) return nullptr;
  std::u16string path(pszPath);
  kiv::path::AddBackslash(path);
  if (!Store(path, pszPath)) return nullptr;
  return pszPath + path.size();
}

LPWSTR PathRemoveBackslash(LPWSTR pszPath) {
  if (pszPath == nullptr) return nullptr;
  std::u16string path(pszPath);
  const std::size_t before = path.size();
  kiv::path::RemoveBackslash(path);
  pszPath[path.size()] = u'\0';
  // The NUL that replaced the backslash, else the last character.
  return pszPath + (path.size() < before || path.empty() ? path.size() : path.size() - 1);
}

BOOL PathIsRelative(LPCWSTR pszPath) { return kiv::path::IsRelative(View(pszPath)) ? TRUE : FALSE; }
BOOL PathIsRoot(LPCWSTR pszPath) { return kiv::path::IsRoot(View(pszPath)) ? TRUE : FALSE; }

void PathStripPath(LPWSTR pszPath) {
  if (pszPath == nullptr) return;
  std::u16string path(pszPath);
  kiv::path::StripPath(path);
  Store(path, pszPath);
}

BOOL PathFileExists(LPCWSTR pszPath) {
  return pszPath != nullptr && GetFileAttributes(pszPath) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

BOOL PathIsDirectory(LPCWSTR pszPath) {
  if (pszPath == nullptr) return FALSE;
  const DWORD attributes = GetFileAttributes(pszPath);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
  return static_cast<BOOL>(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL PathQuoteSpaces(LPWSTR lpsz) {
  if (lpsz == nullptr) return FALSE;
  std::u16string path(lpsz);
  if (!kiv::path::QuoteSpaces(path)) return FALSE;
  return Store(path, lpsz) ? TRUE : FALSE;
}

}  // namespace win
