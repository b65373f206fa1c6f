// Paths that come from outside (a cabinet's manifest, a registry value) and are to be used as
// paths of the terminal's file tree.
#pragma once

#include <string_view>

namespace kiv::setup {

// A device folder: starts with '\', no empty, "." or ".." component, no ':', '/', wildcard or
// control character, shorter than MAX_PATH.
bool IsSafeDeviceFolder(std::u16string_view folder);
// A bare file name: no separator, no ':', wildcard or control character, not "." or "..".
bool IsSafeFileName(std::u16string_view name);
// A device path of a file: a safe folder ("\" included) and a safe file name after its last '\'.
bool IsSafeDeviceFile(std::u16string_view path);

}  // namespace kiv::setup
