// The machine's registry, kept in files: one text file per root key under $KIV_ROOT/registry
// (HKEY_LOCAL_MACHINE.reg, ...), readable and editable by hand (see registry_hive.cpp for the
// format). Every call reads the file afresh, so processes of one machine see each other's
// writes; a write replaces the file under a lock, so no update is lost.
// Key and value names compare without regard to case; subkeys enumerate in name order, values
// in the order they were made; data come back byte for byte as they were set. Results are
// Win32 error codes; like Windows, these functions leave the last error alone.
#pragma once

#include "platform/base/types.h"

namespace win {

using REGSAM = DWORD;
using PHKEY = HKEY*;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;  // kept like any other key here

inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Opening needs no rights; the rights asked for are checked by the calls that use the key
// (ERROR_ACCESS_DENIED): query and enumerate values need KEY_QUERY_VALUE, set and delete
// values KEY_SET_VALUE, enumerate subkeys KEY_ENUMERATE_SUB_KEYS, and creating a subkey
// KEY_CREATE_SUB_KEY on its parent. The root keys grant everything.
// A leading backslash or an empty component in lpSubKey gives ERROR_BAD_PATHNAME; a key
// deleted while open gives ERROR_KEY_DELETED.
LONG RegOpenKeyEx(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);

// Creates the missing keys of the path. lpClass is ignored; lpSecurityAttributes (a
// SECURITY_ATTRIBUTES* on Windows) must be null or is ignored.
LONG RegCreateKeyEx(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                    REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult,
                    DWORD* lpdwDisposition);

LONG RegCloseKey(HKEY hKey);

// Null lpData: only the type and size. A buffer that is too small: ERROR_MORE_DATA with the
// needed size in *lpcbData. A null or empty lpValueName is the key's default value.
LONG RegQueryValueEx(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                     DWORD* lpcbData);

// Stores cbData bytes as given (REG_SZ sizes count the terminating NUL, as callers pass them).
LONG RegSetValueEx(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                   DWORD cbData);

LONG RegDeleteValue(HKEY hKey, LPCWSTR lpValueName);

// On a PC a key with subkeys is refused (ERROR_ACCESS_DENIED); on a terminal the key goes
// with all its subkeys, as each system does. An empty lpSubKey deletes hKey's own key.
LONG RegDeleteKey(HKEY hKey, LPCWSTR lpSubKey);

// *lpcchName: buffer size in characters on entry, name length without NUL on return.
LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD* lpcchName, DWORD* lpReserved,
                  LPWSTR lpClass, DWORD* lpcchClass, FILETIME* lpftLastWriteTime);

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, DWORD* lpcchValueName,
                  DWORD* lpReserved, DWORD* lpType, BYTE* lpData, DWORD* lpcbData);

}  // namespace win
