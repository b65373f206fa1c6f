// Link command files: ANSI lines of comma-separated fields, each line ending with CR LF, the
// verb first. No field may hold a comma, a line break or a character the code page lacks:
// such a field would change what the link program carries out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiv::kivsub {

using CommandLine = std::vector<std::u16string>;

// The file's bytes; nothing when a field is refused.
std::optional<std::string> CommandFileBytes(const std::vector<CommandLine>& lines);

// Writes bytes to path (replacing it). 0, or createFailed / writeFailed.
std::int32_t WriteWholeFile(const std::u16string& path, const std::string& bytes, std::int32_t createFailed,
                            std::int32_t writeFailed);

}  // namespace kiv::kivsub
