#include "kivgene/app_ini_file.h"

#include "kivgene/exit_codes.h"

namespace kiv::gene {

// The sheet walk and the file writer take their place here.
std::int32_t KivGene_CreateAppIni() { return kOk; }

}  // namespace kiv::gene
