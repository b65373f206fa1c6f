// The folders a terminal may reach through the link program: the upload folder ([PC] SRC_PATH),
// the PC folders that the transfer scripts of the program folder name, and any folder of
// [PC] TERMINAL_ROOT; never the program folder itself, which holds the settings, programs and
// scripts of the link, the data server and the triggers.
#pragma once

#include <string>

namespace kiv::link {

// A setting's folder joined to the program folder (an absolute one replaces it).
std::u16string InProgramFolder(const std::u16string& programFolder, const std::u16string& name);

struct TerminalFolders {
  std::string roots;    // ';'-separated, in the system code page, as the link library takes them
  std::string keepOut;  // the program folder
};

// From KivLink.ini and the *.scr files of the program folder.
TerminalFolders ReadTerminalFolders(const std::u16string& programFolder);

}  // namespace kiv::link
