// The settings reader's scan of an open file, apart from opening it: used by the reader and by
// the settings fuzz target.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::cmn::detail {

// The value of key in section (trimmed, one pair of quotes removed), or none. The file is read
// from its current position, which has to be its start.
std::optional<std::u16string> FindSetting(std::FILE* file, std::u16string_view section, std::u16string_view key);

}  // namespace kiv::cmn::detail
