// Writing an installation's files into the terminal's folders. Every file is first written
// whole beside its target under a temporary name; only when all of them are written do they
// take their places, each by a rename over its target, so that a kill leaves the old file or
// the new one. A file that cannot take its place gives the files placed before it their old
// contents back: a cabinet installs whole, or the installation it replaces stays whole. The
// kill hook counts the same two file-changing calls per file on every road.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"
#include "platform/base/unique_fd.h"

namespace kiv::setup {

// Writes `<target>.kivtmp` and renames it over the target, with the platform's file calls: a
// read-only target is overwritten, a target open elsewhere is not (the file fails). A member
// named ".exe" is written runnable.
bool WriteInPlace(const std::u16string& target, std::span<const std::uint8_t> bytes);

// One existing target folder of an installation. A name the folder does not hold (a fresh
// installation's every file) is written through the host folder, resolved and listed once, and
// takes its name only while that is still free; a name it holds, in any case, is replaced with
// every rule of the platform.
class InstallFolder {
 public:
  explicit InstallFolder(std::u16string folder);

  // Writes the file whole under its temporary name beside the target.
  bool Stage(std::u16string_view name, std::span<const std::uint8_t> bytes);
  // Renames the staged file over the target; the temporary file goes when that fails.
  bool Place(std::u16string_view name);

  const std::u16string& Path() const { return folder_; }

 private:
  std::u16string folder_;
  kiv::UniqueFd host_;             // the folder on the host; none: every file by the platform's calls
  std::set<std::u16string> held_;  // the folder's names in upper case
  std::set<std::u16string> stagedOnHost_;  // names staged through the host folder, in upper case
};

// The files of one installation, staged and then placed together.
class StagedInstallation {
 public:
  StagedInstallation() = default;
  StagedInstallation(const StagedInstallation&) = delete;
  StagedInstallation& operator=(const StagedInstallation&) = delete;
  // Staged files that did not take their places go.
  ~StagedInstallation();

  // Makes the folder (each level) and writes the file beside its target; false with the reason
  // when the folder cannot be made or the file cannot be written.
  bool Stage(const std::u16string& folder, std::u16string_view name, std::span<const std::uint8_t> bytes,
             std::string* error);
  // Puts every staged file in its place; false with the reason when one cannot take its place,
  // after the files placed before it got their old contents back (or went, where there were
  // none).
  bool Place(std::string* error);

 private:
  struct File {
    InstallFolder* folder;
    std::u16string name;
    std::optional<std::string> old;  // the contents it replaces, none for a new file
    win::DWORD oldAttributes = 0;
    bool placed = false;
  };
  void TakeBack(const File& file);

  std::map<std::u16string, InstallFolder> folders_;  // by upper-case path: made and listed once each
  std::vector<File> files_;
};

}  // namespace kiv::setup
