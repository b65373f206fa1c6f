// Modules: LoadLibrary("X.dll") loads the ELF shared object kept under that very name. A bare
// name is looked up in the program folder only (plug-in names come from settings); other text
// through kiv::process::HostPathOf. HMODULEs are handles of the process's handle table.
#pragma once

#include <filesystem>

#include "platform/base/types.h"

namespace kiv::module {

// The file of the loaded object that holds the address: a library's own file even when asked
// from inside it, the executable for the program's code. Empty for an address of no object.
std::filesystem::path PathOfAddress(const void* address);

// Export ordinals. A module that callers bind by ordinal lists its ordinals, as a module
// definition file does, in an exported table named "KivExportOrdinals" (C linkage), ended by
// an entry whose ordinal is 0.
struct ExportOrdinal {
  win::WORD ordinal;
  const char* name;
};
inline constexpr const char* kExportOrdinalsSymbol = "KivExportOrdinals";

}  // namespace kiv::module

namespace win {

using FARPROC = void (*)();  // cast to the export's real type, as on Windows

// A name without an extension gets ".dll" (a trailing '.' stands for no extension). Loading a
// loaded module again gives the same handle and counts a reference. ERROR_MOD_NOT_FOUND when
// the file is missing or does not load.
HMODULE LoadLibrary(LPCWSTR fileName);
// Drops one reference; the module unloads with the last.
BOOL FreeLibrary(HMODULE module);
// ERROR_PROC_NOT_FOUND for a missing export. A procName below 0x10000 is an ordinal
// (MAKEINTRESOURCE), found in the module's ordinal table (kiv::module::ExportOrdinal).
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// The same with the name as wide text, as the terminal's system looks names up.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
// Null: the program itself. A name: a module already loaded (no reference is counted), found by
// its file name whatever the case.
HMODULE GetModuleHandle(LPCWSTR moduleName);
// The module's file (module 0: the program's) as Windows path text when it lies on the
// machine, else as host path text (see kiv::process::HostPathOf). Returns the length; a buffer too small gets the
// text cut to size - 1 units plus a terminator, the return value size and
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, LPWSTR fileName, DWORD size);

}  // namespace win
