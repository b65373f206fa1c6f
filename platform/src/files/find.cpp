// FindFirstFile / FindNextFile / FindClose over a snapshot of one folder.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "files/fileattr.h"
#include "machine/fsutil.h"
#include "platform/files/files.h"
#include "platform/base/handles.h"
#include "platform/machine/hostpath.h"
#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/files/wildcard.h"

namespace kiv::files {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::u16string name;
  fileattr::Info info;
};

struct Search : handles::Object {
  std::vector<Entry> entries;
  std::size_t next = 0;
};

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// A link is listed as its target only when that is a file below the root; any other link
// is a plain entry, so that walking the tree never goes through it.
std::optional<fileattr::Info> EntryInfo(const fs::path& host, const std::optional<std::string>& realRoot) {
  auto info = fileattr::InfoOf(host, false);
  if (!info || (info->attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) == 0) return info;
  const auto real = fsutil::RealPath(host);
  if (!real || !realRoot || !fsutil::IsWithin(*real, *realRoot)) return info;
  auto target = fileattr::InfoOf(host, true);
  if (!target || (target->attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) return info;
  target->attributes |= win::FILE_ATTRIBUTE_REPARSE_POINT;
  return target;
}

void Fill(const Entry& e, win::WIN32_FIND_DATA& data) {
  data = win::WIN32_FIND_DATA{};
  data.dwFileAttributes = e.info.attributes;
  data.ftCreationTime = e.info.creation;
  data.ftLastAccessTime = e.info.lastAccess;
  data.ftLastWriteTime = e.info.lastWrite;
  data.nFileSizeHigh = static_cast<win::DWORD>(e.info.size >> 32);
  data.nFileSizeLow = static_cast<win::DWORD>(e.info.size);
  std::copy(e.name.begin(), e.name.end(), data.cFileName);
}

// "C:\dir\*.txt" -> {"C:\dir\", "*.txt"}; "C:*.txt" -> {"C:", "*.txt"}; "*.txt" -> {"", "*.txt"}.
std::pair<std::u16string_view, std::u16string_view> SplitPattern(std::u16string_view text) {
  auto split = text.find_last_of(u"\\/");
  if (split == std::u16string_view::npos && text.size() >= 2 && text[1] == u':') split = 1;
  if (split == std::u16string_view::npos) return {{}, text};
  return {text.substr(0, split + 1), text.substr(split + 1)};
}

}  // namespace
}  // namespace kiv::files

namespace win {

HANDLE FindFirstFile(LPCWSTR lpFileName, WIN32_FIND_DATA* lpFindFileData) {
  using namespace kiv::files;
  auto failHandle = [](DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
  };
  if (lpFileName == nullptr || lpFindFileData == nullptr) return failHandle(ERROR_INVALID_PARAMETER);
  const auto [folderText, pattern] = SplitPattern(lpFileName);
  if (pattern.empty()) return failHandle(ERROR_FILE_NOT_FOUND);  // "C:\dir\" names no entry

  DWORD error = ERROR_SUCCESS;
  const auto folder = kiv::machine::Resolve(folderText.empty() ? u"." : folderText, &error);
  if (!folder) return failHandle(error);
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder->path.c_str()));
  if (!dir) return failHandle(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);

  auto search = std::make_shared<Search>();
  // Windows lists "." and ".." in every folder but a drive's root; CE lists them nowhere.
  if (!folder->isRoot && kiv::machine::Current().kind == kiv::machine::Kind::PC) {
    const std::pair<const char16_t*, fs::path> dots[] = {{u".", folder->path}, {u"..", folder->path.parent_path()}};
    for (const auto& [name, host] : dots) {
      if (!kiv::wildcard::Match(pattern, name)) continue;
      if (auto info = kiv::fileattr::InfoOf(host, true)) search->entries.push_back({name, *info});
    }
  }
  const std::size_t dotEntries = search->entries.size();

  const auto realRoot = kiv::fsutil::RealPath(folder->root);
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view hostName = e->d_name;
    if (hostName == "." || hostName == "..") continue;
    std::u16string name = kiv::text::Utf8ToUtf16(hostName);
    if (name.size() >= MAX_PATH || !kiv::wildcard::Match(pattern, name)) continue;
    if (auto info = EntryInfo(folder->path / hostName, realRoot)) search->entries.push_back({std::move(name), *info});
  }
  std::sort(search->entries.begin() + static_cast<std::ptrdiff_t>(dotEntries), search->entries.end(),
            [](const Entry& a, const Entry& b) {
              const int c = kiv::text::CompareNoCase(a.name, b.name);
              return c != 0 ? c < 0 : a.name < b.name;
            });
  if (search->entries.empty()) return failHandle(ERROR_FILE_NOT_FOUND);

  Fill(search->entries[0], *lpFindFileData);
  search->next = 1;
  const HANDLE h = kiv::handles::Insert(search);
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL FindNextFile(HANDLE hFindFile, WIN32_FIND_DATA* lpFindFileData) {
  const auto search = kiv::handles::Get<kiv::files::Search>(hFindFile);
  if (!search) return kiv::fsutil::Fail(ERROR_INVALID_HANDLE);
  if (lpFindFileData == nullptr) return kiv::fsutil::Fail(ERROR_INVALID_PARAMETER);
  if (search->next >= search->entries.size()) return kiv::fsutil::Fail(ERROR_NO_MORE_FILES);
  kiv::files::Fill(search->entries[search->next++], *lpFindFileData);
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  if (!kiv::handles::Get<kiv::files::Search>(hFindFile)) return kiv::fsutil::Fail(ERROR_INVALID_HANDLE);
  kiv::handles::Erase(hFindFile);
  return TRUE;
}

}  // namespace win
