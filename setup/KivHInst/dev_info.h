// DevInfo.ini: the terminal's identity for the PC installer, written by KivHInst into the
// staging folder. UTF-16LE with a byte-order mark, so the PC's profile functions read it whatever
// the terminal's language; CR LF line ends.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace kiv::setup {

// 0x0804 when "\Windows\welcome.0804.dll" exists, else 0x0411 when the system language is
// Japanese, else 0x0409.
win::WORD OsLanguageId();

// The file's text; none (with the failing call's message shown by the caller) when the model
// name cannot be read.
bool DevInfoText(std::u16string& text);

}  // namespace kiv::setup
