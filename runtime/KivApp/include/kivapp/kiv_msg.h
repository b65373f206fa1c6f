// Message texts: every text the terminal programs show is a number looked up in _Msg.ini
// (section MESSAGE, key "%d"), in ..\INI beside the program folder or else in the program
// folder itself. The four characters \r\n in a text stand for a line break.
#pragma once

#include <cstdint>
#include <string>

namespace kiv::app {

// The text of message n; a missing file or number gives a text that names the number (and,
// without any message file, the last file tried).
std::u16string KivMsg_GetMsg(std::int32_t number);

}  // namespace kiv::app
