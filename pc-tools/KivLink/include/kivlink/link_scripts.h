// The scripts the link program hands to the link library: the working script "~CMD.scr" made
// from the transfer script of its command line, and the script that carries out a link command
// file (KivLink_000n.txt) of the add-in services.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::link {

// The transfer script as the working script: read as text in pieces of up to 259 characters
// (CR LF read as one line end, written back as CR LF), the first "%CD%" of each piece replaced
// by the program folder (code-page bytes, no final backslash), and "/B" appended directly after
// the last byte, so the script's last step is the buzzer whose end tells the script is done.
std::string PrepareWorkingScript(std::string_view source, std::string_view programFolder);

// A link command file as a transfer script (code-page bytes in and out). Verbs:
//   PC2CEEX,<PC file>,<terminal folder>   the file into the folder
//   PC2CE,<PC file>,<terminal file>        the file under that full name; when the name differs
//                                          from the PC file's, a copy under the terminal's name
//                                          is staged (see `staged`, one folder per copy) and
//                                          sent in its place
//   MKDIR,<terminal folder>                the folder, made through the link ("/K")
//   FUNC,<function name>                   the terminal runs the function ("/Q"); a name it
//                                          does not know fails the script
// The script ends with "/B". nullopt for a line the script language cannot carry: an unknown
// verb, a wrong number of fields, an empty field, a name holding '"' or '/', or a function
// name holding "::".
struct CommandScript {
  std::string script;
  struct Staged {
    std::string from;  // the PC file
    std::string copy;  // the copy: the staging folder, its number and the terminal's name
  };
  std::vector<Staged> staged;
};
// stagingFolder: where staged copies lie (PC path in the code page, no final backslash).
std::optional<CommandScript> TranslateCommandFile(std::string_view bytes, std::string_view stagingFolder);

}  // namespace kiv::link
