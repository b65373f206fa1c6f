// The export ordinals of the library: the add-in may bind a function by its ordinal as well as
// by its name, so both are part of the interface and neither ever changes.
#include "kivsub/kivsub.h"
#include "platform/process/module.h"

extern "C" {

KIVSUB_API extern const kiv::module::ExportOrdinal KivExportOrdinals[] = {
    {1, "KivSub_SetLibPath"},
    {2, "KivSub_GetMsg"},
    {3, "KivSub_MakeIni"},
    {4, "KivSub_HT2Clipboard"},
    {5, "KivSub_SendApp"},
    {6, "KivSub_SendMT"},
    {7, "KivSub_Preview"},
    {8, "KivSub_UpdateRecent"},
    {9, "KivSub_About"},
    {10, "KivSub_ReadIniString"},
    {11, "KivSub_PathAppend"},
    {12, "KivSub_PathRemoveExtension"},
    {13, "KivSub_SendWlanCfg"},
    {14, "KivSub_GetIPAddress"},
    {15, "KivSub_Query"},
    {16, "KivSub_GetVersion"},
    {17, "KivSub_CheckDate"},
    {18, "KivSub_CheckTime"},
    {19, "KivSub_CheckLong"},
    {20, "KivSub_CheckDouble"},
    {21, "KivSub_GetDoubleIntLen"},
    {22, "KivSub_GetDoubleDecimalLen"},
    {23, "KivSub_GetDoubleMinus"},
    {24, "KivSub_FormatComma"},
    {25, "KivSub_FormatDate"},
    {26, "KivSub_FormatTime"},
    {27, "KivSub_MM2ColumnWidth"},
    {28, "KivSub_CopyToolbarIcon"},
    {29, "KivSub_ExecNoWait"},
    {30, "KivSub_MoveTrash"},
    {31, "KivSub_GetLangString"},
    {32, "KivSub_GetLangPath"},
    {33, "KivSub_GetDispLen"},
    {34, "KivSub_Open"},
    {35, "KivSub_Close"},
    {36, "KivSub_Write"},
    {37, "KivSub_Puts"},
    {38, "KivSub_Encrypt"},
    {39, "KivSub_CheckChar"},
    {40, "KivSub_CompareDir"},
    {41, "KivSub_SortFile"},
    {0, nullptr},
};

}  // extern "C"

static_assert(sizeof(KivExportOrdinals) / sizeof(KivExportOrdinals[0]) == 41 + 1);
