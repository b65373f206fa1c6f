// The check of the design INI's [DATASHEET] entries: two screens must not store their records
// under one table name, or the terminal would mix two layouts in one record file.
#pragma once

#include <cstdint>

namespace kiv::gene {

// 0, or 3036 when two entries (01 up to the first empty one, at most 99) name the same table,
// compared exactly.
std::int32_t KivGene_CheckDataSheet();

}  // namespace kiv::gene
