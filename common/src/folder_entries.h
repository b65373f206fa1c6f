// Folder listings and the file chores around them, shared by the file helpers and the
// folder-tree functions. Listings and the calls that change files go through the logged
// wrappers in the desktop build; attribute calls go to the platform itself.
#pragma once

#include <string>

#include "logged_calls.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"

namespace kiv::cmn::detail {

inline bool Exists(const std::u16string& path) {
  return win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

inline bool ClearReadOnly(const std::u16string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & win::FILE_ATTRIBUTE_READONLY) == 0) return true;
  return win::SetFileAttributes(path.c_str(), attributes & ~win::FILE_ATTRIBUTE_READONLY) != 0;
}

inline bool IsDotEntry(const std::u16string& name) { return name == u"." || name == u".."; }

// A find handle closed on every path out.
class FindHandle {
 public:
  FindHandle(const std::u16string& pattern, win::WIN32_FIND_DATA& data)
      : handle_(logged::FindFirstFile(pattern.c_str(), &data)) {}
  ~FindHandle() {
    if (Valid()) logged::FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  bool Valid() const { return handle_ != win::INVALID_HANDLE_VALUE; }
  bool Next(win::WIN32_FIND_DATA& data) { return logged::FindNextFile(handle_, &data) != 0; }

 private:
  win::HANDLE handle_;
};

// folder joined with name by the platform's combining rule; empty when it would not fit.
inline std::u16string InFolder(const char16_t* folder, const char16_t* name) {
  char16_t joined[win::MAX_PATH] = {};
  if (win::PathCombine(joined, folder, name) == nullptr) return {};
  return joined;
}

// Calls visit(name, attributes) for each entry of folder matching pattern until it returns
// false; false when a visit did. Nothing to list (no folder, no match) visits nothing.
template <class Visit>
bool ForEachEntry(const char16_t* folder, const char16_t* pattern, Visit visit) {
  // An empty folder would make the pattern relative to the current folder.
  if (folder == nullptr || folder[0] == u'\0') return true;
  const std::u16string search = InFolder(folder, pattern);
  if (search.empty()) return true;
  win::WIN32_FIND_DATA data;
  FindHandle find(search, data);
  if (!find.Valid()) return true;
  do {
    if (!visit(std::u16string(data.cFileName), data.dwFileAttributes)) return false;
  } while (find.Next(data));
  return true;
}

}  // namespace kiv::cmn::detail
