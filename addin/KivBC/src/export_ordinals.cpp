// The export ordinals of the library: the add-in may bind a function by its ordinal as well as
// by its name, so both are part of the interface and neither ever changes.
#include "kivbc/kivbc.h"
#include "platform/process/module.h"

extern "C" {

KIVBC_API extern const kiv::module::ExportOrdinal KivExportOrdinals[] = {
    {1, "KivBC_Create"},
    {2, "KivBC_Open"},
    {3, "KivBC_Close"},
    {4, "KivBC_SetHeight"},
    {5, "KivBC_SetTitleFont"},
    {6, "KivBC_SetCodeFont"},
    {7, "KivBC_Output"},
    {8, "KivBC_GetImageWidth"},
    {9, "KivBC_BmpToClipboard"},
    {10, "KivBC_MM2ColumnWidth"},
    {11, "KivBC_SetTitleFontW"},
    {12, "KivBC_SetCodeFontW"},
    {13, "KivBC_OutputW"},
    {14, "KivBC_BmpToClipboardW"},
    {0, nullptr},
};

}  // extern "C"

static_assert(sizeof(KivExportOrdinals) / sizeof(KivExportOrdinals[0]) == 14 + 1);
