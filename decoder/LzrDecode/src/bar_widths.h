// Transforms of a scan into a working copy: the bar-width adjustment of the customised pass and
// of learning, and learning's narrow-element filter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types.h"

namespace kiv::lzr {

// Writes count adjusted elements of source to target. value: see kAdjustmentChoices; barInfo
// picks the element parity. Without a narrow element the copy is unchanged.
void AdjustBarWidths(std::uint32_t value, std::uint32_t barInfo, std::size_t count, const Element* source,
                     Element* target);

// Merges every element not wider than threshold, with the element after it (0 when there is
// none), into the element before; stops at a zero element. Returns the element count written.
std::size_t FilterNarrowElements(std::int32_t threshold, std::size_t count, const Element* source, Element* target);

}  // namespace kiv::lzr
