// The numbered-key lists of the terminal INI files: keys "01" to "99" in one unbroken run right
// behind the section header, each value a comma list. A list ends at the first key that is not
// the next number, a gap or any other key included.
#pragma once

#include <functional>
#include <string>

#include "kivapp/kiv_ini.h"

namespace kiv::app {

// Reads the entries from where the reader stands. After each visit the reader goes back to the
// list, so a visit may read sub-sections of its own. An entry whose line is too long to be read
// whole is not visited (the log says so); the list goes on behind it.
void ReadNumberedEntries(CKivIni& ini, const std::function<void(const std::u16string& value)>& visit);

// MoveSection(section), then the entries; false (and nothing visited) when the section is missing.
bool ReadNumberedSection(CKivIni& ini, const char16_t* section,
                         const std::function<void(const std::u16string& value)>& visit);

}  // namespace kiv::app
