#include "setup/delete_tree.h"

#include <vector>

#include "platform/base/lasterror.h"
#include "platform/files/files.h"
#include "setup/file_change.h"

namespace kiv::setup {
namespace {

struct Entry {
  std::u16string name;
  bool folder;
  bool link;
};

// The matching entries, read whole before anything is deleted so the walk does not change
// the listing it reads.
std::vector<Entry> MatchingEntries(std::u16string_view folder, std::u16string_view pattern) {
  std::vector<Entry> entries;
  const std::u16string search = std::u16string(folder) + u"\\" + std::u16string(pattern);
  win::WIN32_FIND_DATA data{};
  const win::HANDLE find = win::FindFirstFile(search.c_str(), &data);
  if (find == win::INVALID_HANDLE_VALUE) return entries;
  do {
    const std::u16string name(data.cFileName);
    if (name == u"." || name == u"..") continue;
    // A link is listed with the reparse-point attribute: delete it as a file, never descend.
    const bool link = (data.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool folderEntry = (data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0 && !link;
    entries.push_back({name, folderEntry, link});
  } while (win::FindNextFile(find, &data));
  win::FindClose(find);
  return entries;
}

template <typename Call>
void Observed(TreeOp op, const std::u16string& path, win::DWORD attributes, const TreeObserver& observer, Call call) {
  FileChange();
  win::SetLastError(0);
  const win::BOOL result = call();
  const win::DWORD error = win::GetLastError();
  if (observer) observer({op, path, attributes, result, error});
}

void ClearReadOnly(const std::u16string& path, win::DWORD attributes, const TreeObserver& observer) {
  const win::DWORD cleared = attributes & ~win::FILE_ATTRIBUTE_READONLY;
  Observed(TreeOp::ClearReadOnly, path, cleared, observer,
           [&] { return win::SetFileAttributes(path.c_str(), cleared); });
}

}  // namespace

std::vector<std::u16string> FilesIn(std::u16string_view folder, std::u16string_view pattern) {
  std::vector<std::u16string> names;
  for (auto& entry : MatchingEntries(folder, pattern)) {
    if (!entry.folder) names.push_back(std::move(entry.name));
  }
  return names;
}

void DeleteTree(std::u16string_view folder, std::u16string_view pattern, Folders folders,
                const TreeObserver& observer) {
  for (const auto& entry : MatchingEntries(folder, pattern)) {
    const std::u16string path = std::u16string(folder) + u"\\" + entry.name;
    if (entry.folder) {
      DeleteTree(path, pattern, folders, observer);
      if (folders == Folders::Keep) continue;
      if (const win::DWORD attributes = win::GetFileAttributes(path.c_str()); attributes != win::INVALID_FILE_ATTRIBUTES) {
        ClearReadOnly(path, attributes, observer);
      }
      Observed(TreeOp::RemoveDirectory, path, 0, observer, [&] { return win::RemoveDirectory(path.c_str()); });
    } else if (entry.link) {
      // A link has no read-only attribute of its own; what it leads to is left alone.
      Observed(TreeOp::DeleteFile, path, 0, observer, [&] { return win::DeleteFile(path.c_str()); });
    } else {
      const win::DWORD attributes = win::GetFileAttributes(path.c_str());
      ClearReadOnly(path, attributes == win::INVALID_FILE_ATTRIBUTES ? 0 : attributes, observer);
      Observed(TreeOp::DeleteFile, path, 0, observer, [&] { return win::DeleteFile(path.c_str()); });
    }
  }
}

}  // namespace kiv::setup
