// The system calls whose use the desktop build shows in the call tree go through the logged
// wrappers there; the terminal build calls the platform itself.
#pragma once

#include "platform/files/files.h"
#include "platform/base/handles.h"
#include "platform/messages/input_idle.h"
#include "platform/process/process.h"
#include "platform/clock/wait.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

#if !KIV_TERMINAL_BUILD
#include "calltrace/stacklog_wrappers.h"
#endif

namespace kiv::cmn::logged {

#if KIV_TERMINAL_BUILD

using win::CloseHandle;
using win::CopyFile;
using win::CreateDirectory;
using win::CreateProcess;
using win::DeleteFile;
using win::FindClose;
using win::FindFirstFile;
using win::FindNextFile;
using win::FindWindow;
using win::PostMessage;
using win::RemoveDirectory;
using win::WaitForInputIdle;
using win::WaitForSingleObject;

#else

inline win::BOOL CloseHandle(win::HANDLE h) { return CloseHandle_Log(h); }
inline win::BOOL CopyFile(win::LPCWSTR from, win::LPCWSTR to, win::BOOL failIfExists) {
  return CopyFile_Log(from, to, failIfExists);
}
inline win::BOOL CreateDirectory(win::LPCWSTR path, win::LPSECURITY_ATTRIBUTES security) {
  return CreateDirectory_Log(path, security);
}
inline win::BOOL CreateProcess(win::LPCWSTR application, win::LPWSTR commandLine, void* processSecurity,
                               void* threadSecurity, win::BOOL inheritHandles, win::DWORD creationFlags,
                               void* environment, win::LPCWSTR currentDirectory, win::STARTUPINFO* startup,
                               win::PROCESS_INFORMATION* info) {
  return CreateProcess_Log(application, commandLine, processSecurity, threadSecurity, inheritHandles, creationFlags,
                           environment, currentDirectory, startup, info);
}
inline win::BOOL DeleteFile(win::LPCWSTR path) { return DeleteFile_Log(path); }
inline win::HANDLE FindFirstFile(win::LPCWSTR pattern, win::WIN32_FIND_DATA* data) {
  return FindFirstFile_Log(pattern, data);
}
inline win::BOOL FindNextFile(win::HANDLE find, win::WIN32_FIND_DATA* data) { return FindNextFile_Log(find, data); }
inline win::BOOL FindClose(win::HANDLE find) { return FindClose_Log(find); }
inline win::HWND FindWindow(win::LPCWSTR className, win::LPCWSTR title) { return FindWindow_Log(className, title); }
inline win::BOOL PostMessage(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return PostMessage_Log(hwnd, message, wParam, lParam);
}
inline win::BOOL RemoveDirectory(win::LPCWSTR path) { return RemoveDirectory_Log(path); }
inline win::DWORD WaitForSingleObject(win::HANDLE h, win::DWORD milliseconds) {
  return WaitForSingleObject_Log(h, milliseconds);
}
inline win::DWORD WaitForInputIdle(win::HANDLE process, win::DWORD milliseconds) {
  return WaitForInputIdle_Log(process, milliseconds);
}

#endif

}  // namespace kiv::cmn::logged
