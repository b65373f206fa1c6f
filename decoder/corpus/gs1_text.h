// GS1 element strings as the decoder gives them: AIs and their data without brackets, GS
// (byte 29) after a field of variable length that another field follows.
#pragma once

#include <string>
#include <string_view>

namespace kiv::lzr::corpus {

// "[ai]data[ai]data" (or with open and close as "(" and ")", as readers print it) as an element
// string. A field starts where open, two to four digits and close stand; data holding such a
// sequence cannot be told apart.
std::string ElementString(std::string_view text, char open = '[', char close = ']');

}  // namespace kiv::lzr::corpus
