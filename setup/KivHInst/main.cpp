// KivHInst: started by KivHInstPick with no command line; one build per processor family.
#include "installer.h"
#include "platform/process/process.h"

int main() { kiv::process::ExitProcess(static_cast<std::uint32_t>(kiv::setup::RunKivHInst())); }
