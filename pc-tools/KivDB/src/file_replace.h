// Replacing a file's content in one step: readers see the old file or the new one, never a part.
#pragma once

#include <filesystem>
#include <string>

namespace kiv::db {

// Writes bytes to a new file beside target (same permissions) and renames it over target.
bool ReplaceFileContent(const std::filesystem::path& target, const std::string& bytes);

// Whether the file carries the read-only attribute (no owner write permission).
bool IsReadOnly(const std::filesystem::path& file);

}  // namespace kiv::db
