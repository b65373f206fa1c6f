// Replacing a file's content in one step: readers see the old file or the new one, never a part.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::db {

// Writes bytes to a new file beside target (same permissions) and renames it over target,
// file and folder synced to the disk.
bool ReplaceFileContent(const std::filesystem::path& target, const std::string& bytes);

// Writes all of bytes to the open file and syncs it to the disk.
bool WriteAndSync(int fd, std::string_view bytes);

// Makes the folder entry of a file just created or renamed durable.
bool SyncFolderOf(const std::filesystem::path& file);

// Whether the file carries the read-only attribute (no owner write permission).
bool IsReadOnly(const std::filesystem::path& file);

}  // namespace kiv::db
