// Writing an installation's files into the terminal's folders, each through a temporary name
// beside it renamed over it, so that a kill leaves the old file or the new one. The kill hook
// counts the same two file-changing calls per file on every road.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"

namespace kiv::setup {

// Writes `<target>.kivtmp` and renames it over the target, with the platform's file calls: a
// read-only target is overwritten, a target open elsewhere is not (the file fails). A member
// named ".exe" is written runnable.
bool WriteInPlace(const std::u16string& target, std::span<const std::uint8_t> bytes);

// One existing target folder of an installation. A name the folder does not hold (a fresh
// installation's every file) is written through the host folder, resolved and listed once, and
// takes its name only while that is still free; a name it holds, in any case, is replaced by
// WriteInPlace with every rule of the platform.
class InstallFolder {
 public:
  explicit InstallFolder(std::u16string folder);
  bool Write(std::u16string_view name, std::span<const std::uint8_t> bytes);

 private:
  std::u16string folder_;
  kiv::UniqueFd host_;             // the folder on the host; none: every file by WriteInPlace
  std::set<std::u16string> held_;  // the folder's names in upper case, with those written since
};

}  // namespace kiv::setup
