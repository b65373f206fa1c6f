// One application INI per application sheet of the current terminal type, and the design INI's
// [DATASHEET] entries written in the same pass.
#pragma once

#include <cstdint>

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"
#include "kivgene/sheet.h"

namespace kiv::gene {

// Writes the application INIs of every application sheet and records the data sheets: 0 or the
// first failure code met.
std::int32_t KivGene_CreateAppIni();

// Writes the sheet's application INI from its built model, every section in the file's fixed
// order: 0, 3007 (the file cannot be created), 3008 (a write fails) or the output sections'
// refusal (3009). The file is replaced whole or left as it was.
std::int32_t KivGene_OutAppIni(const CKivSheet& sheet, CKivGeneMan& model);

// The text of that file, every section in its order: 0, or the output sections' refusal.
std::int32_t KivGene_BuildAppIni(const CKivSheet& sheet, CKivGeneMan& model, AppIniText& out);

}  // namespace kiv::gene
