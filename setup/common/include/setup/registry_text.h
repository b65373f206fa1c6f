// Reading a string value the way the setup programs do, into a buffer of a fixed byte size.
#pragma once

#include <optional>
#include <string>

#include "platform/base/types.h"

namespace kiv::setup {

// The REG_SZ value of an open key; none when it is missing, of another type or does not fit
// in bufferBytes (terminator included).
std::optional<std::u16string> ReadStringValue(win::HKEY key, const char16_t* value, win::DWORD bufferBytes);

}  // namespace kiv::setup
