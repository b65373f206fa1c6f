// Entry of the settings-file fuzz target; the corpus replay test feeds it every committed file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::cmn::fuzz {

// The first byte picks a section and key, the rest is a settings file. Aborts when the reader
// returns more than a line piece, or when the terminal writer's result is not UTF-16LE with CR
// LF lines, changes when written again, or does not let the reader find the key.
int Settings(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::cmn::fuzz
