// Version information of a binary file, as the system's version functions give it: the
// resource embedded by kiv_embed_version (see version_resource.h), read from the file's ELF
// section ".kivver" without loading the file.
#pragma once

#include "platform/base/types.h"

namespace win {

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

inline constexpr DWORD VFT_APP = 1;
inline constexpr DWORD VFT_DLL = 2;
inline constexpr DWORD VFT_STATIC_LIB = 7;

// The file is path text as kiv::process::HostPathOf takes it; a bare name is looked for in the
// program folder. 0 with ERROR_FILE_NOT_FOUND for a missing file and
// ERROR_RESOURCE_TYPE_NOT_FOUND for one without version information. *handle is set to 0.
DWORD GetFileVersionInfoSize(LPCWSTR fileName, DWORD* handle);
// Copies the resource; a smaller buffer gets the leading part, marked so that VerQueryValue
// never reads past it.
BOOL GetFileVersionInfo(LPCWSTR fileName, DWORD handle, DWORD length, void* data);
// "\" gives the VS_FIXEDFILEINFO (*length 52); "\StringFileInfo\041104B0\FileVersion" a
// string (*length in characters with the terminator); "\VarFileInfo\Translation" the
// language and code page words (*length in bytes). Names compare without regard to case.
BOOL VerQueryValue(const void* block, LPCWSTR subBlock, void** buffer, UINT* length);

}  // namespace win
