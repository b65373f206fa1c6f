// The design INI's [DATASHEET] entry of one screen: which sheet its records go to, under which
// table name, with the extra-field switch and the field sizes. The data-sheet check and the
// table definition writer read the entries back in key order.
#pragma once

#include <optional>
#include <string>

#include "kivgene/control_man.h"

namespace kiv::gene {

// The value for the model's sheet, or nothing when the screen stores no records of its own.
std::optional<std::u16string> KivGene_DataSheetEntry(const CKivGeneMan& model);

}  // namespace kiv::gene
