// Read-modify-replace of a small file shared between processes (settings files, registry
// hives): readers never lock and still see the file whole, old or new, because writers only
// ever replace it by renaming a finished temporary file over it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace kiv::lockedupdate {

// Reads the whole file. 0, or the errno of the failure (ENOENT for a missing file).
int ReadWhole(const std::filesystem::path& file, std::string& bytes);

// Receives the current content (nullptr when the file does not exist) and either fills `next`
// and returns true, or returns false to leave the file as it is.
using Edit = std::function<bool(const std::string* current, std::string& next)>;

// Runs `edit` under an exclusive lock on the file's folder and replaces the file with the
// result (temporary file in the same folder, flushed, renamed over it, the folder flushed; the
// file keeps its mode bits and its hidden, system and other stored attributes). A read-only
// file (no write bit) is not replaced: EACCES.
// Writers of every file in one folder queue behind one another: the lock has to outlive the
// file, which a rename replaces. 0, or the errno of the failure.
int Update(const std::filesystem::path& file, const Edit& edit);

}  // namespace kiv::lockedupdate
