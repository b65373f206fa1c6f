// The one write-to-temporary-then-rename of this layer, used by every writer of whole files
// (profile and registry updates, WriteAllAtomic): readers see the old or the new content,
// never a mix, and the replacement looks to everyone else like the file it replaced.
#pragma once

#include <filesystem>
#include <string_view>

namespace kiv::files {

// Writes `bytes` to a new file beside `host`, flushes it, renames it over `host` and flushes
// the folder, so that the rename survives a crash too. An existing file keeps its permissions
// and its stored attributes (hidden, system, ...); a read-only one (no write bit) is not
// replaced: EACCES; a folder: EISDIR. A new file gets 0666 less the umask. 0, or the errno of
// the failure (nothing is left behind then).
int ReplaceFile(const std::filesystem::path& host, std::string_view bytes);

}  // namespace kiv::files
