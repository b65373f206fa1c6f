// What the installer decides from its command line, from the terminal's probe answers and from
// the device report (DevInfo.ini) the terminal sends: the step, the language and system of the
// terminal, and the macro values of the device setup script.
#pragma once

#include <cstdint>
#include <string>

#include "kivzly/replace_script.h"

namespace kiv::inst {

// Message numbers (KivMsgDM.ini) that are also exit codes.
inline constexpr std::uint32_t kOtherDialog = 15001;
inline constexpr std::uint32_t kOpenFailed = 15010;
inline constexpr std::uint32_t kScriptFailed = 15011;
inline constexpr std::uint32_t kDeviceInfoFailed = 15014;
inline constexpr std::uint32_t kFileInfoFailed = 15021;
inline constexpr std::uint32_t kLanguageCheckFailed = 15022;
inline constexpr int kScriptStep = 99;

struct Mode {
  bool stepMode = true;
  int step = 0;
  std::u16string script;  // step 99
};
// Only the first argument counts: none, a script (".scr"/".txt" in any case), else a number.
Mode ModeFor(const std::u16string* firstArgument);

// A device report's text that goes into a setup script line: no quote, slash, backslash,
// colon, wildcard, control character or "..", so that no value adds an option or a command to
// the line or names a file outside the folder it is meant for.
bool IsSafeDeviceText(const std::u16string& value);

// Reads DevInfo.ini of the program folder into the macro values. 0; 15022 when the PC's
// language folder is "ja" and the terminal's language is not 0411; 15014 when the report holds a
// value no script may be made with (then no value is kept).
std::uint32_t SetDeviceScript(const std::u16string& programFolder, kiv::kivzly::ScriptMacros& macros);

// The language check: HTSETUP\HTINST\<code> in the parent of the program folder exists.
bool CheckPcOS(const std::u16string& programFolder, const std::u16string& language);

// The language probe after a file-information query of the kind (1..4) found something or not.
struct ProbeStep {
  std::u16string language;  // set: the language is known now, check it
  std::u16string system;    // set: choose the script
  int nextQuery = 0;        // else the query to ask next
};
ProbeStep ProbeAfter(int kind, bool found);

}  // namespace kiv::inst
