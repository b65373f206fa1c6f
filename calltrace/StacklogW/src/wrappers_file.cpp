// The Stacklog_File group: file, directory, registry, profile and path calls.
#include <string>

#include "calltrace/stacklog_wrappers.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/format.h"
#include "platform/base/lasterror.h"
#include "platform/text/secret.h"
#include "wrapper_text.h"

using namespace kiv::calltrace;

namespace {

constexpr const char16_t* G = kFileGroup;

struct FlagName {
  win::DWORD bits;
  const char16_t* name;
};

constexpr FlagName kAccessNames[] = {{0x80000000u, u"GENERIC_READ"}, {0x40000000u, u"GENERIC_WRITE"}};
constexpr FlagName kShareNames[] = {
    {0x4, u"FILE_SHARE_DELETE"}, {0x1, u"FILE_SHARE_READ"}, {0x2, u"FILE_SHARE_WRITE"}};
constexpr FlagName kAttributeNames[] = {
    {0x20, u"FILE_ATTRIBUTE_ARCHIVE"},         {0x800, u"FILE_ATTRIBUTE_COMPRESSED"},
    {0x2, u"FILE_ATTRIBUTE_HIDDEN"},           {0x80, u"FILE_ATTRIBUTE_NORMAL"},
    {0x1000, u"FILE_ATTRIBUTE_OFFLINE"},       {0x1, u"FILE_ATTRIBUTE_READONLY"},
    {0x4, u"FILE_ATTRIBUTE_SYSTEM"},           {0x100, u"FILE_ATTRIBUTE_TEMPORARY"},
    {1u << 25, u"FILE_FLAG_BACKUP_SEMANTICS"}, {1u << 27, u"FILE_FLAG_SEQUENTIAL_SCAN"},
    {1u << 28, u"FILE_FLAG_RANDOM_ACCESS"},    {1u << 29, u"FILE_FLAG_NO_BUFFERING"},
    {1u << 31, u"FILE_FLAG_WRITE_THROUGH"},    {1u << 26, u"FILE_FLAG_DELETE_ON_CLOSE"},
};
constexpr const char16_t* kDispositionNames[] = {u"", u"CREATE_NEW", u"CREATE_ALWAYS", u"OPEN_EXISTING",
                                                 u"OPEN_ALWAYS", u"TRUNCATE_EXISTING"};

// The names of the set bits joined with "|", "0" for no bits; bounded like the original's
// 512-character buffer.
template <std::size_t N>
std::u16string FlagNames(win::DWORD value, const FlagName (&names)[N]) {
  if (value == 0) return u"0";
  std::u16string out;
  for (const FlagName& f : names) {
    if ((value & f.bits) == 0) continue;
    if (!out.empty()) out += u'|';
    out += f.name;
  }
  if (out.size() > 511) out.resize(511);
  return out;
}

const char16_t* DispositionName(win::DWORD disposition) {
  return disposition < std::size(kDispositionNames) ? kDispositionNames[disposition] : u"";
}

void ExtraOnRegistryFailure(unsigned line, win::LONG result) {
  if (result != 0) WrapperExtra(G, line, u" : GetLastError()=0x%08x", win::GetLastError());
}

}  // namespace

extern "C" {

win::HANDLE CreateFile_Log(win::LPCWSTR path, win::DWORD access, win::DWORD shareMode, win::LPSECURITY_ATTRIBUTES security,
                           win::DWORD disposition, win::DWORD flagsAndAttributes, win::HANDLE templateFile) {
  if (g_bStacklog) {
    std::u16string a = FlagNames(access, kAccessNames), s = FlagNames(shareMode, kShareNames),
                   f = FlagNames(flagsAndAttributes, kAttributeNames);
    WrapperEnter(G, __LINE__, u"CreateFile", u"%s, %s(%x), %s(%x), 0x%08x, %s(%x), %s(%x), 0x%08x", Text(path),
                 a.c_str(), access, s.c_str(), shareMode, PtrValue(security), DispositionName(disposition),
                 disposition, f.c_str(), flagsAndAttributes, templateFile);
  }
  win::HANDLE h = win::CreateFile(path, access, shareMode, security, disposition, flagsAndAttributes, templateFile);
  WrapperExit(G, __LINE__, u"0x%08x", h);
  return h;
}

win::DWORD GetLastError_Log() {
  win::DWORD code = win::GetLastError();
  WrapperEnter(G, __LINE__, u"GetLastError", u"%s", u"void");
  WrapperExit(G, __LINE__, u"%d", code);
  win::SetLastError(code);
  return code;
}

win::BOOL CloseHandle_Log(win::HANDLE h) {
  WrapperEnter(G, __LINE__, u"CloseHandle", u"0x%08x", h);
  win::BOOL ok = win::CloseHandle(h);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::HANDLE FindFirstFile_Log(win::LPCWSTR pattern, win::WIN32_FIND_DATA* data) {
  WrapperEnter(G, __LINE__, u"FindFirstFile", u"%s, 0x%08x", Text(pattern), PtrValue(data));
  win::HANDLE h = win::FindFirstFile(pattern, data);
  WrapperExit(G, __LINE__, u"0x%08x", h);
  if (h != win::INVALID_HANDLE_VALUE && data != nullptr) WrapperExtra(G, __LINE__, u" : %s", data->cFileName);
  return h;
}

win::BOOL FindNextFile_Log(win::HANDLE find, win::WIN32_FIND_DATA* data) {
  WrapperEnter(G, __LINE__, u"FindNextFile", u"0x%08x, 0x%08x", find, PtrValue(data));
  win::BOOL ok = win::FindNextFile(find, data);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  if (ok && data != nullptr) WrapperExtra(G, __LINE__, u" : %s", data->cFileName);
  return ok;
}

win::BOOL FindClose_Log(win::HANDLE find) {
  WrapperEnter(G, __LINE__, u"FindClose", u"0x%08x", find);
  win::BOOL ok = win::FindClose(find);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::BOOL FlushFileBuffers_Log(win::HANDLE h) {
  WrapperEnter(G, __LINE__, u"FlushFileBuffers", u"0x%08x", h);
  win::BOOL ok = win::FlushFileBuffers(h);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::DWORD SetFilePointer_Log(win::HANDLE h, win::LONG distance, win::LONG* distanceHigh, win::DWORD method) {
  WrapperEnter(G, __LINE__, u"SetFilePointer", u"0x%08x, %d(0x%08x), 0x%08x(%d), %d", h, distance, distance,
               PtrValue(distanceHigh), distanceHigh != nullptr ? *distanceHigh : 0, method);
  win::DWORD result = win::SetFilePointer(h, distance, distanceHigh, method);
  WrapperExit(G, __LINE__, u"%u", result);
  return result;
}

win::BOOL WriteFile_Log(win::HANDLE h, const void* buffer, win::DWORD size, win::DWORD* written, win::OVERLAPPED* overlapped) {
  if (g_bStacklog) {
    std::u16string bytes = FirstEightBytes(buffer, size);
    WrapperEnter(G, __LINE__, u"WriteFile", u"0x%08x, 0x%08x( %s), %u, 0x%08x, 0x%08x", h, PtrValue(buffer),
                 bytes.c_str(), size, PtrValue(written), PtrValue(overlapped));
  }
  win::BOOL ok = win::WriteFile(h, buffer, size, written, overlapped);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  WrapperExtra(G, __LINE__, u" : WriteSize = %u", written != nullptr ? *written : 0);
  return ok;
}

win::BOOL ReadFile_Log(win::HANDLE h, void* buffer, win::DWORD size, win::DWORD* read, win::OVERLAPPED* overlapped) {
  WrapperEnter(G, __LINE__, u"ReadFile", u"0x%08x, 0x%08x, %u, 0x%08x, 0x%08x", h, PtrValue(buffer), size,
               PtrValue(read), PtrValue(overlapped));
  win::BOOL ok = win::ReadFile(h, buffer, size, read, overlapped);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  if (g_bStacklog) {
    win::DWORD count = read != nullptr ? *read : 0;
    std::u16string bytes = FirstEightBytes(buffer, count);
    WrapperExtra(G, __LINE__, u" : ReadSize = %u : (%s)", count, bytes.c_str());
  }
  return ok;
}

win::BOOL DeviceIoControl_Log(win::HANDLE h, win::DWORD code, void* in, win::DWORD inSize, void* out,
                              win::DWORD outSize, win::DWORD* returned, win::OVERLAPPED* overlapped) {
  WrapperEnter(G, __LINE__, u"DeviceIoControl", u"0x%08x, %d, 0x%08x, %d, 0x%08x, %d, 0x%08x, 0x%08x", h, code,
               PtrValue(in), inSize, PtrValue(out), outSize, PtrValue(returned), PtrValue(overlapped));
  win::BOOL ok = win::DeviceIoControl(h, code, in, inSize, out, outSize, returned, overlapped);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  WrapperExtra(G, __LINE__, u" : ReturnedSize = %d", returned != nullptr ? *returned : 0);
  return ok;
}

win::BOOL DeleteFile_Log(win::LPCWSTR path) {
  WrapperEnter(G, __LINE__, u"DeleteFile", u"%s", Text(path));
  win::BOOL ok = win::DeleteFile(path);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::BOOL CopyFile_Log(win::LPCWSTR from, win::LPCWSTR to, win::BOOL failIfExists) {
  WrapperEnter(G, __LINE__, u"CopyFile", u"%s, %s, %s", Text(from), Text(to), BoolName(failIfExists));
  win::BOOL ok = win::CopyFile(from, to, failIfExists);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::BOOL MoveFile_Log(win::LPCWSTR from, win::LPCWSTR to) {
  WrapperEnter(G, __LINE__, u"MoveFile", u"%s, %s", Text(from), Text(to));
  win::BOOL ok = win::MoveFile(from, to);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::DWORD GetFileAttributes_Log(win::LPCWSTR path) {
  WrapperEnter(G, __LINE__, u"GetFileAttributes", u"%s", Text(path));
  win::DWORD attributes = win::GetFileAttributes(path);
  WrapperExit(G, __LINE__, u"%d", attributes);
  return attributes;
}

win::BOOL SetFileAttributes_Log(win::LPCWSTR path, win::DWORD attributes) {
  WrapperEnter(G, __LINE__, u"SetFileAttributes", u"%s, 0x%08x", Text(path), attributes);
  win::BOOL ok = win::SetFileAttributes(path, attributes);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::BOOL CreateDirectory_Log(win::LPCWSTR path, win::LPSECURITY_ATTRIBUTES security) {
  WrapperEnter(G, __LINE__, u"CreateDirectory", u"%s, 0x%08x", Text(path), PtrValue(security));
  win::BOOL ok = win::CreateDirectory(path, security);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::BOOL RemoveDirectory_Log(win::LPCWSTR path) {
  WrapperEnter(G, __LINE__, u"RemoveDirectory", u"%s", Text(path));
  win::BOOL ok = win::RemoveDirectory(path);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::LONG CompareFileTime_Log(const win::FILETIME* a, const win::FILETIME* b) {
  WrapperEnter(G, __LINE__, u"CompareFileTime", u"%u:%u, %u:%u", a != nullptr ? a->dwLowDateTime : 0,
               a != nullptr ? a->dwHighDateTime : 0, b != nullptr ? b->dwLowDateTime : 0,
               b != nullptr ? b->dwHighDateTime : 0);
  win::LONG result = win::CompareFileTime(a, b);
  WrapperExit(G, __LINE__, u"%d", result);
  return result;
}

win::BOOL WritePrivateProfileString_Log(win::LPCWSTR section, win::LPCWSTR key, win::LPCWSTR value,
                                        win::LPCWSTR file) {
  if (g_bStacklog) {
    std::u16string shown = value != nullptr ? kiv::secret::MaskValue(key != nullptr ? key : u"", value) : u"(null)";
    WrapperEnter(G, __LINE__, u"WritePrivateProfileString", u"%s, %s, %s, %s", Text(section), Text(key),
                 shown.c_str(), Text(file));
  }
  win::BOOL ok = win::WritePrivateProfileString(section, key, value, file);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::DWORD GetPrivateProfileString_Log(win::LPCWSTR section, win::LPCWSTR key, win::LPCWSTR defaultText,
                                       win::LPWSTR buffer, win::DWORD size, win::LPCWSTR file) {
  WrapperEnter(G, __LINE__, u"GetPrivateProfileString", u"%s, %s, %s, 0x%08x, %u, %s", Text(section), Text(key),
               Text(defaultText), PtrValue(buffer), size, Text(file));
  win::DWORD length = win::GetPrivateProfileString(section, key, defaultText, buffer, size, file);
  WrapperExit(G, __LINE__, u"%u", length);
  if (g_bStacklog && buffer != nullptr && size > 0) {
    // Only the characters the call wrote are read: a list result holds NULs inside.
    std::u16string text(buffer, std::min<win::DWORD>(length, size - 1));
    std::u16string shown = kiv::secret::MaskValue(key != nullptr ? key : u"", text);
    WrapperExtra(G, __LINE__, u" : %s", shown.c_str());
  }
  return length;
}

win::DWORD GetCurrentDirectory_Log(win::DWORD size, win::LPWSTR buffer) {
  WrapperEnter(G, __LINE__, u"GetCurrentDirectory", u"%u, %x", size, PtrValue(buffer));
  win::DWORD length = win::GetCurrentDirectory(size, buffer);
  WrapperExit(G, __LINE__, u"%u", length);
  if (g_bStacklog && buffer != nullptr && length > 0 && length < size)
    WrapperExtra(G, __LINE__, u" : (buf=%s) ", buffer);
  return length;
}

win::BOOL MakeSureDirectoryPathExists_Log(win::LPCSTR path) {
  if (g_bStacklog) {
    std::u16string shown = path != nullptr ? kiv::codepage::AnsiToUtf16(path) : u"(null)";
    WrapperEnter(G, __LINE__, u"MakeSureDirectoryPathExists", u"%s", shown.c_str());
  }
  win::BOOL ok = win::MakeSureDirectoryPathExists(path);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

void PathRemoveExtension_Log(win::LPWSTR path) {
  WrapperEnter(G, __LINE__, u"PathRemoveExtension", u"%s", Text(path));
  win::PathRemoveExtension(path);
  WrapperExit(G, __LINE__, u"%s", u"(void)");
  WrapperExtra(G, __LINE__, u" : %s", Text(path));
}

win::BOOL PathAppend_Log(win::LPWSTR path, win::LPCWSTR more) {
  WrapperEnter(G, __LINE__, u"PathAppend", u"%s, %s", Text(path), Text(more));
  win::BOOL ok = win::PathAppend(path, more);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  WrapperExtra(G, __LINE__, u" : %s", Text(path));
  return ok;
}

win::LONG RegOpenKeyEx_Log(win::HKEY key, win::LPCWSTR subKey, win::DWORD options, win::DWORD sam, win::HKEY* result) {
  WrapperEnter(G, __LINE__, u"RegOpenKeyEx", u"0x%08x, %s, %d, 0x%08x, 0x%08x", key, Text(subKey), options, sam,
               PtrValue(result));
  win::LONG status = win::RegOpenKeyEx(key, subKey, options, sam, result);
  WrapperExit(G, __LINE__, u"%d", status);
  WrapperExtra(G, __LINE__, u" : hKey = 0x%08x", result != nullptr ? *result : 0);
  ExtraOnRegistryFailure(__LINE__, status);
  return status;
}

win::LONG RegCreateKeyEx_Log(win::HKEY key, win::LPCWSTR subKey, win::DWORD reserved, win::LPWSTR keyClass,
                             win::DWORD options, win::DWORD sam, void* security, win::HKEY* result,
                             win::DWORD* disposition) {
  WrapperEnter(G, __LINE__, u"RegCreateKeyEx", u"0x%08x, %s, %d, %s, %d, 0x%08x, 0x%08x, 0x%08x, 0x%08x", key,
               Text(subKey), reserved, Text(keyClass), options, sam, PtrValue(security), PtrValue(result),
               PtrValue(disposition));
  win::LONG status = win::RegCreateKeyEx(key, subKey, reserved, keyClass, options, sam, security, result, disposition);
  WrapperExit(G, __LINE__, u"%d", status);
  ExtraOnRegistryFailure(__LINE__, status);
  return status;
}

win::LONG RegCloseKey_Log(win::HKEY key) {
  WrapperEnter(G, __LINE__, u"RegCloseKey", u"0x%08x", key);
  win::LONG status = win::RegCloseKey(key);
  WrapperExit(G, __LINE__, u"%d", status);
  ExtraOnRegistryFailure(__LINE__, status);
  return status;
}

win::LONG RegSetValueEx_Log(win::HKEY key, win::LPCWSTR name, win::DWORD reserved, win::DWORD type,
                            const win::BYTE* data, win::DWORD size) {
  if (g_bStacklog) {
    std::u16string shown = RegistryDataText(name, type, data, size);
    WrapperEnter(G, __LINE__, u"RegSetValueEx", u"0x%08x, %s, %d, %d, %s, %d", key, Text(name), reserved, type,
                 shown.c_str(), size);
  }
  win::LONG status = win::RegSetValueEx(key, name, reserved, type, data, size);
  WrapperExit(G, __LINE__, u"%d", status);
  ExtraOnRegistryFailure(__LINE__, status);
  return status;
}

win::LONG RegQueryValueEx_Log(win::HKEY key, win::LPCWSTR name, win::DWORD* reserved, win::DWORD* type,
                              win::BYTE* data, win::DWORD* size) {
  WrapperEnter(G, __LINE__, u"RegQueryValueEx", u"0x%08x, %s, 0x%08x, 0x%08x, 0x%08x, 0x%08x", key, Text(name),
               PtrValue(reserved), PtrValue(type), PtrValue(data), PtrValue(size));
  win::LONG status = win::RegQueryValueEx(key, name, reserved, type, data, size);
  WrapperExit(G, __LINE__, u"%d", status);
  if (g_bStacklog) {
    win::DWORD t = type != nullptr ? *type : 0, n = size != nullptr ? *size : 0;
    std::u16string shown = status == 0 ? RegistryDataText(name, t, data, n) : std::u16string(u"(null)");
    WrapperExtra(G, __LINE__, u" : lpType=%d, lpData=%s, lpcbData=%d", t, shown.c_str(), n);
  }
  ExtraOnRegistryFailure(__LINE__, status);
  return status;
}

}  // extern "C"
