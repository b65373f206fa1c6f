/*
 * Builds the paths of the program folder and of the folders beside it. Everything starts from
 * ProgramFolder, so a folder set with SetProgramFolder moves the sibling paths along with it.
 */
#include "kivapp/terminal_folders.h"

#include <array>
#include <mutex>

#include "common/paths.h"
#include "platform/files/files.h"

namespace kiv::app {
namespace {

struct FolderOverride {
  std::mutex lock;
  std::u16string folder;
};

FolderOverride& Override() {
  // Deliberately never deleted, so it stays usable by code that runs during program exit.
  static FolderOverride* value = new FolderOverride;
  return *value;
}

}  // namespace

std::u16string ProgramFolder() {
  {
    // The lock covers the test and the copy together, and is released before the module path is
    // asked for.
    std::lock_guard guard(Override().lock);
    if (!Override().folder.empty()) return Override().folder;
  }
  std::array<char16_t, win::MAX_PATH + 1> folder{};
  kiv::cmn::GetModulePath(folder.data());
  return folder.data();
}

// An empty folder removes the override, and the module's own path counts again.
void SetProgramFolder(std::u16string_view folder) {
  std::lock_guard guard(Override().lock);
  Override().folder = folder;
}

std::u16string SiblingFolder(std::u16string_view name) {
  return ProgramFolder() + u"\\..\\" + std::u16string(name);
}

std::u16string SiblingFile(std::u16string_view folder, std::u16string_view file) {
  return SiblingFolder(folder) + u"\\" + std::u16string(file);
}

bool FileExists(std::u16string_view path) {
  const std::u16string text(path);
  const win::DWORD attributes = win::GetFileAttributes(text.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace kiv::app
