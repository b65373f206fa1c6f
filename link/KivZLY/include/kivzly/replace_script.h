// A device setup script made ready for the link library: its macros replaced by the terminal's
// and the PC's values and each line canonicalised as a path, written as "~Kiv.scr".
#pragma once

#include <string>

namespace kiv::kivzly {

struct ScriptMacros {
  std::u16string programFolder;  // without a trailing backslash: %CD%
  std::u16string model, langId, userLangId, lcid, userLcid, osLangId, langPath, osLang, edition, platformType;
};

// One line with its macros replaced, before canonicalisation.
std::u16string ReplaceMacros(std::u16string line, const ScriptMacros& macros);

// Copies source to target line by line with ReplaceMacros and path canonicalisation: 0, or 1
// when a file cannot be opened or the target not closed cleanly. Paths are Windows path text.
int ReplaceScript(const std::u16string& source, const std::u16string& target, const ScriptMacros& macros);

}  // namespace kiv::kivzly
