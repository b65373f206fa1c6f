#include "kivgene/terminal_chain.h"

#include "kivgene/exit_codes.h"

namespace kiv::gene {

// The file writers take their places here in the order the terminal and the data server
// depend on; until then a type has nothing to write.
std::int32_t KivGene_CreateIni() { return kOk; }

std::int32_t KivGene_CreateAppRecv() { return kOk; }

}  // namespace kiv::gene
