// The folders a terminal may reach through the link program. It may write to exactly the
// upload folder ([PC] SRC_PATH), the PC folders the receive steps of the program folder's
// transfer scripts write to, and the folders of [PC] TERMINAL_ROOT; it may read from those and
// from the folders the scripts' send steps read from. Never a parent of any of them, and never
// the program folder itself, which holds the settings, programs and scripts of the link, the
// data server and the triggers.
#pragma once

#include <string>

namespace kiv::link {

// A setting's folder joined to the program folder (an absolute one replaces it).
std::u16string InProgramFolder(const std::u16string& programFolder, const std::u16string& name);

struct TerminalFolders {
  // ';'-separated, in the system code page, as the link library takes them.
  std::string writable;
  std::string readable;  // read only: the scripts' send sources
  std::string keepOut;   // the program folder
};

// From KivLink.ini and the *.scr files of the program folder.
TerminalFolders ReadTerminalFolders(const std::u16string& programFolder);

}  // namespace kiv::link
