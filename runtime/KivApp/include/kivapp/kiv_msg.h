// Message texts: every text the terminal programs show is a number looked up in _Msg.ini
// (section MESSAGE, key "%d"), in ..\INI beside the program folder or else in the program
// folder itself. The four characters \r\n in a text stand for a line break.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kivapp/message_numbers.h"

namespace kiv::app {

// A definition line the INI reader could not read whole ("[section] key", CKivIni::TakeDropped):
// what it would have shaped is refused with this message and the line's name below it.
inline constexpr std::int32_t kDefinitionUnreadable = 11080;
static_assert(message_numbers::Shown(kDefinitionUnreadable));

// The text of message n; a missing file or number gives a text that names the number (and,
// without any message file, the last file tried).
std::u16string KivMsg_GetMsg(std::int32_t number);

// The refusal for a definition line too long to be read: message 11080 and the line's name.
std::u16string KivMsg_Unreadable(std::u16string_view line);

}  // namespace kiv::app
