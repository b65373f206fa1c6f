// One control request of the wrapper driver: its operation's arguments resolved from the input
// words and the caller's memory, checked against what the library will read and write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/types.h"
#include "radiolib/operations.h"

namespace radio::driver {

struct Arguments {
  std::array<win::DWORD, 3> values{};
  std::array<void*, 3> pointers{};  // null for a null word (the library's own meaning of null)
};

enum class Resolved { Ok, ShortBlock, BadRegion };

// Resolves the words of `in` for the operation through MapCallerPtr. A word that names memory
// the library would overrun (or none at all) is BadRegion; an input block without a word for
// every argument is ShortBlock.
Resolved Resolve(const radio::ops::Operation& op, const std::uint8_t* in, win::DWORD inSize, Arguments& args);

// Calls the library function of the operation with the arguments (calls.cpp, in the driver).
win::DWORD Call(const radio::ops::Operation& op, const Arguments& args);

// "IOCTL_RADIOLIB_GETLOCALINFO"; the inquiry's name ends in ':' as the driver has always traced it.
std::string TraceName(const radio::ops::Operation& op);

}  // namespace radio::driver
