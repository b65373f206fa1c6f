// The About boxes of the PC programs and libraries: the program icon's place, one line of text,
// an OK button.
#pragma once

#include <string>

#include "platform/controls/dialog.h"

namespace kiv::cmn {

// The template of an About box; textId 0xFFFF for a line no one changes. The icon (resource
// 128) has its place; the line is set from the template or by the dialog when it opens.
kiv::dialogs::DialogTemplate AboutBoxTemplate(std::u16string caption, win::UINT textId, std::u16string text);

}  // namespace kiv::cmn
