// The names the generator writes into comma lists, INI keys and SQL statements: sheet names,
// field names and the names the tokens carry. A name holding a space or ASCII punctuation
// other than "_" would break what it lands in, so the run refuses it before any file is written.
#pragma once

#include <string_view>

#include "kivgene/sheet.h"

namespace kiv::gene {

// The space and every ASCII punctuation character but "_".
bool IsForbiddenNameChar(char16_t c);
bool HasForbiddenNameChar(std::u16string_view name);

// 0, 3037 (a sheet name, or a master or select sheet name) or 3038 (a field name, or a
// column name of lookup_col= or output_col=), for the first bad name of the run state's sheets.
int KivGene_CheckSheetAndFieldName();
// 0 or 3038 for the field names of the sheet.
int KivGene_CheckFieldName(const CKivSheet& sheet);

}  // namespace kiv::gene
