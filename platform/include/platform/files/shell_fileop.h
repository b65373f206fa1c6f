// The shell's file operation, for deletes: a file or a whole folder, either for good or into
// the machine's recycle bin. The recycle bin is $KIV_ROOT/Trash in the freedesktop layout
// (files/<name> beside info/<name>.trashinfo giving the original host path and the local
// deletion time), so a desktop's own tools can list and restore what went there.
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr UINT FO_MOVE = 0x0001;
inline constexpr UINT FO_COPY = 0x0002;
inline constexpr UINT FO_DELETE = 0x0003;
inline constexpr UINT FO_RENAME = 0x0004;

inline constexpr WORD FOF_SILENT = 0x0004;
inline constexpr WORD FOF_NOCONFIRMATION = 0x0010;
inline constexpr WORD FOF_ALLOWUNDO = 0x0040;
inline constexpr WORD FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCTW {
  HWND hwnd = 0;
  UINT wFunc = 0;
  LPCWSTR pFrom = nullptr;  // names, each null-terminated, the list ended by an empty one
  LPCWSTR pTo = nullptr;
  WORD fFlags = 0;
  BOOL fAnyOperationsAborted = FALSE;
  void* hNameMappings = nullptr;
  LPCWSTR lpszProgressTitle = nullptr;
};
using SHFILEOPSTRUCT = SHFILEOPSTRUCTW;

// FO_DELETE of every name in pFrom (files and folders with all they hold; symbolic links
// themselves, never their targets): with FOF_ALLOWUNDO into the recycle bin, else for good.
// 0 when every name was deleted; a missing name gives ERROR_FILE_NOT_FOUND (2) and stops there.
// Other operations are not supported (ERROR_INVALID_FUNCTION).
int SHFileOperation(SHFILEOPSTRUCTW* operation);

}  // namespace win
