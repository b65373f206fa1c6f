// The common helpers built into the library are exported beside its own functions (kivsub.map
// names them), so that the add-in's companions call the very code the library runs. A helper
// the library does not call itself would be left out of the link: this table keeps each one.
#include "common/date.h"
#include "common/display_width.h"
#include "common/drawing.h"
#include "common/exec.h"
#include "common/file_ops.h"
#include "common/kiv_window.h"
#include "common/lang.h"
#include "common/line_reader.h"
#include "common/number_format.h"
#include "common/paths.h"
#include "common/product_version.h"
#include "common/profile_reader.h"
#include "common/text_check.h"
#include "common/text_compare.h"

namespace {

using namespace kiv::cmn;

template <class F>
const void* Address(F* function) {
  return reinterpret_cast<const void*>(function);
}

[[gnu::used]] const void* const kBuiltInHelpers[] = {
    Address(&GetModulePath),
    Address(&AddPath),
    Address(&Kiv_PathCombine),
    Address(&Kiv_PathRenameExtension),
    Address(&SetReadOnlyFile),
    Address(&GetAppMutex),
    Address(&EndAppMutex),
    Address(&GetPrivateProfileStringW),
    Address(&GetPrivateProfileLong),
    Address(&_fgettsex),
    Address(&_tcslcmp),
    Address(&_tcsrcmp),
    Address(&_tcsricmp),
    Address(&Kiv_ExecNoWait),
    Address(&Kiv_ExecWait),
    Address(&Kiv_ExecWaitInput),
    Address(&Kiv_CopyFindFile),
    Address(&Kiv_DeleteFolder),
    Address(&Kiv_LoadBitmap),
    Address(&KivCheck_Long),
    Address(&KivCheck_Double),
    Address(&KivCheck_Char),
    Address(&KivCheck_GetDoubleLen),
    Address(&KivDate_CheckDate),
    Address(&KivDate_CheckTime),
    Address(&KivDate_SetWeek),
    Address(&KivDate_Format),
    Address(&KivFormat_Comma),
    Address(&Kiv_GetDispLen),
    Address(&KivCmnPC_GetLangPath),
    Address(&KivCmnPC_GetLangMsgW),
    Address(&Kiv_GetProductVersion),
};
static_assert(sizeof(kBuiltInHelpers) / sizeof(kBuiltInHelpers[0]) == 32, "kivsub.map names 32 helpers");

}  // namespace
