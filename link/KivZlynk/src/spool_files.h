// The spool files of received files: each is made beside its destination under the
// temporary-name rules with the prefix "zly" (zlyXXXX.tmp), and renamed over the destination or
// deleted when its transfer ends. A program killed during a transfer leaves its spool behind;
// the next start sweeps the folders its terminals write to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::zly::pc {

// A new, empty spool in the folder: its full path, or none.
std::optional<std::string> MakeSpool(std::string_view folder);

// Whether a file name has the spools' form: "zly", one to four hexadecimal digits, ".tmp"
// (letter case ignored, as the file system compares names).
bool IsSpoolName(std::u16string_view name);

// Deletes the spools below the ';'-separated folders (not below a kept-out one, never through a
// link). A spool that another program still holds open stays: its transfer runs.
void SweepSpools(std::string_view folders, std::string_view keepOut);

}  // namespace kiv::zly::pc
