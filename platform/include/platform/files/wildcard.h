// File-name patterns with Windows' rules, as FindFirstFile applies them.
#pragma once

#include <string_view>

namespace kiv::wildcard {

// Whether `name` (one file name, no folder) matches `pattern`, without regard to case.
// Windows reads '*' just before a '.' as "any text up to the name's last dot", a '.' before
// a wildcard or at the end as "a dot, or the end of the name", and '?' as "one character,
// or nothing at a dot or the end". So "*.*" matches every name, "*." the names without an
// extension, and "file?.txt" also "file.txt". Short 8.3 names do not exist here.
bool Match(std::u16string_view pattern, std::u16string_view name);

bool HasWildcards(std::u16string_view pattern);

}  // namespace kiv::wildcard
