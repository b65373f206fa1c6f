// The PC folders a transfer script moves files through, read from its compiled steps: where its
// receives and append receives write on the PC, where its sends and append sends read. A client
// that opens these folders to its terminals gives a terminal exactly what its scripts use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::zly {

struct ScriptFolders {
  std::vector<std::string> written;  // receive destinations; the folder of an append's target
  std::vector<std::string> read;     // the folders of send and append sources
};

// Every line of a script file (ANSI text) compiled as the executor compiles it; a line that does
// not compile names nothing. Only full PC paths (a drive and a separator) are named: a relative
// name depends on the current folder of whichever program runs the script.
ScriptFolders FoldersOfScript(std::string_view text);

}  // namespace kiv::zly
