// The names the generator writes into comma lists, INI keys and SQL statements: sheet names,
// field names and the names the tokens carry. A name holding a control character, a space or
// ASCII punctuation other than "_" would break what it lands in, and so would an empty table
// name or two columns of one table named alike: the run refuses them before any file is written.
#pragma once

#include <string_view>

#include "kivgene/sheet.h"

namespace kiv::gene {

// The control characters (0x00 to 0x1F, 0x7F), the space and every ASCII punctuation
// character but "_".
bool IsForbiddenNameChar(char16_t c);
bool HasForbiddenNameChar(std::u16string_view name);

// 0, 3037 (a sheet name, or a master or select sheet name; master sheets whose names differ
// only in case) or 3038 (a field name, or a column name of lookup_col= or output_col=; a field
// named as another of its sheet or as a type's [ADD_FIELD] NAME), for the first bad name of the
// run state's sheets.
int KivGene_CheckSheetAndFieldName();
// 0 or 3038 for the field names of the sheet (bad characters, two names alike).
int KivGene_CheckFieldName(const CKivSheet& sheet);

}  // namespace kiv::gene
