// Deleting what matches a pattern in a folder and, recursively, in its sub-folders, the way the
// setup programs clear an installation: read-only attributes are cleared first, links are
// deleted as links and never followed (a linked folder outside keeps its files), and every
// operation's result goes to an observer (the setup program logs each one).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace kiv::setup {

enum class TreeOp { ClearReadOnly, DeleteFile, RemoveDirectory };

struct TreeOpResult {
  TreeOp op;
  std::u16string path;
  win::DWORD attributes;  // ClearReadOnly: the attributes set
  win::BOOL result;
  win::DWORD error;  // GetLastError() right after the call, cleared before it
};

using TreeObserver = std::function<void(const TreeOpResult&)>;

enum class Folders { Remove, Keep };

// The names of the files (not folders) of folder matching pattern, read whole first.
std::vector<std::u16string> FilesIn(std::u16string_view folder, std::u16string_view pattern);

// For every entry of folder matching pattern: a folder is handled the same way and then, with
// Folders::Remove, has its read-only attribute cleared (when its attributes can be read) and is
// removed; a file has its read-only attribute cleared and is deleted. Failures are passed to
// the observer and the walk goes on. The folder itself stays.
void DeleteTree(std::u16string_view folder, std::u16string_view pattern, Folders folders,
                const TreeObserver& observer = {});

}  // namespace kiv::setup
