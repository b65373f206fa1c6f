// Shared memory as file mappings backed by the paging file: a named one is one object for the
// whole machine (shm_open under a machine-specific name) and lives while any process holds a
// handle or a view of it.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Only file == INVALID_HANDLE_VALUE (memory, not a file) is supported, with a size above 0;
// the new memory is zero-filled. Named: GetLastError() == ERROR_ALREADY_EXISTS when the mapping
// existed; it keeps its size and contents.
HANDLE CreateFileMapping(HANDLE file, const void* security, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, LPCWSTR name);
HANDLE OpenFileMapping(DWORD access, BOOL inheritHandle, LPCWSTR name);
// bytes 0: from the offset to the end. The offset is a multiple of 64 KiB as on Windows.
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes);
BOOL UnmapViewOfFile(const void* baseAddress);

}  // namespace win
