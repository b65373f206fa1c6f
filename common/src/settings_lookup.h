// The settings reader's scan of an open file, apart from opening it: used by the reader and by
// the settings fuzz target.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::cmn::detail {

// The value of key in section (trimmed, one pair of quotes removed), or none. The file is read
// from its current position, which has to be its start. With wholeLineLimit 0 lines are read in
// pieces of 4095 characters of which only the first counts; otherwise each line is read whole up
// to that many characters.
std::optional<std::u16string> FindSetting(std::FILE* file, std::u16string_view section, std::u16string_view key,
                                          std::size_t wholeLineLimit = 0);

}  // namespace kiv::cmn::detail
