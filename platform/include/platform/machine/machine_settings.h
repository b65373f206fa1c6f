// Settings of the machine that programs ask for while they run (the API sets, the shell's
// extension table): looked up in machine.ini at each call, so that a test or a tool can change
// them under running programs (the file's text is read again whenever its status changed).
#pragma once

#include <string>
#include <string_view>

namespace kiv::machine {

// The trimmed text after "key=" in that section of machine.ini, names without regard to case;
// empty when the file, section or key is missing.
std::string ReadSetting(std::string_view section, std::string_view key);

}  // namespace kiv::machine
