// Logged system calls: each wrapper makes the platform call of the same name with the same
// arguments and returns its result and last error unchanged; while g_bStacklog is set it also
// writes the call, its result and, for some calls, what the call produced into the call tree.
#pragma once

#include "platform/devices/device.h"
#include "platform/machine/hostpath.h"
#include "platform/clock/wait.h"
#include "platform/files/files.h"
#include "platform/windows/hotkeys.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/messages/input_idle.h"
#include "platform/process/thread.h"
#include "platform/windows/timers.h"
#include "platform/process/module.h"
#include "platform/files/pathstr.h"
#include "platform/process/process.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/base/types.h"
#include "platform/windows/windows.h"
#include "calltrace/stacklog.h"

extern "C" {

// Stacklog_File group.
KIV_STACKLOG_API win::HANDLE CreateFile_Log(win::LPCWSTR path, win::DWORD access, win::DWORD shareMode, win::LPSECURITY_ATTRIBUTES security,
                           win::DWORD disposition, win::DWORD flagsAndAttributes, win::HANDLE templateFile);
KIV_STACKLOG_API win::DWORD GetLastError_Log();
KIV_STACKLOG_API win::BOOL CloseHandle_Log(win::HANDLE h);
KIV_STACKLOG_API win::HANDLE FindFirstFile_Log(win::LPCWSTR pattern, win::WIN32_FIND_DATA* data);
KIV_STACKLOG_API win::BOOL FindNextFile_Log(win::HANDLE find, win::WIN32_FIND_DATA* data);
KIV_STACKLOG_API win::BOOL FindClose_Log(win::HANDLE find);
KIV_STACKLOG_API win::BOOL FlushFileBuffers_Log(win::HANDLE h);
KIV_STACKLOG_API win::DWORD SetFilePointer_Log(win::HANDLE h, win::LONG distance, win::LONG* distanceHigh, win::DWORD method);
KIV_STACKLOG_API win::BOOL WriteFile_Log(win::HANDLE h, const void* buffer, win::DWORD size, win::DWORD* written, win::OVERLAPPED* overlapped);
KIV_STACKLOG_API win::BOOL ReadFile_Log(win::HANDLE h, void* buffer, win::DWORD size, win::DWORD* read, win::OVERLAPPED* overlapped);
KIV_STACKLOG_API win::BOOL DeviceIoControl_Log(win::HANDLE h, win::DWORD code, void* in, win::DWORD inSize, void* out,
                              win::DWORD outSize, win::DWORD* returned, win::OVERLAPPED* overlapped);
KIV_STACKLOG_API win::BOOL DeleteFile_Log(win::LPCWSTR path);
KIV_STACKLOG_API win::BOOL CopyFile_Log(win::LPCWSTR from, win::LPCWSTR to, win::BOOL failIfExists);
KIV_STACKLOG_API win::BOOL MoveFile_Log(win::LPCWSTR from, win::LPCWSTR to);
KIV_STACKLOG_API win::DWORD GetFileAttributes_Log(win::LPCWSTR path);
KIV_STACKLOG_API win::BOOL SetFileAttributes_Log(win::LPCWSTR path, win::DWORD attributes);
KIV_STACKLOG_API win::BOOL CreateDirectory_Log(win::LPCWSTR path, win::LPSECURITY_ATTRIBUTES security);
KIV_STACKLOG_API win::BOOL RemoveDirectory_Log(win::LPCWSTR path);
KIV_STACKLOG_API win::LONG CompareFileTime_Log(const win::FILETIME* a, const win::FILETIME* b);
KIV_STACKLOG_API win::BOOL WritePrivateProfileString_Log(win::LPCWSTR section, win::LPCWSTR key, win::LPCWSTR value, win::LPCWSTR file);
KIV_STACKLOG_API win::DWORD GetPrivateProfileString_Log(win::LPCWSTR section, win::LPCWSTR key, win::LPCWSTR defaultText,
                                       win::LPWSTR buffer, win::DWORD size, win::LPCWSTR file);
KIV_STACKLOG_API win::DWORD GetCurrentDirectory_Log(win::DWORD size, win::LPWSTR buffer);
KIV_STACKLOG_API win::BOOL MakeSureDirectoryPathExists_Log(win::LPCSTR path);
KIV_STACKLOG_API void PathRemoveExtension_Log(win::LPWSTR path);
KIV_STACKLOG_API win::BOOL PathAppend_Log(win::LPWSTR path, win::LPCWSTR more);
KIV_STACKLOG_API win::LONG RegOpenKeyEx_Log(win::HKEY key, win::LPCWSTR subKey, win::DWORD options, win::DWORD sam, win::HKEY* result);
KIV_STACKLOG_API win::LONG RegCreateKeyEx_Log(win::HKEY key, win::LPCWSTR subKey, win::DWORD reserved, win::LPWSTR keyClass,
                             win::DWORD options, win::DWORD sam, void* security, win::HKEY* result,
                             win::DWORD* disposition);
KIV_STACKLOG_API win::LONG RegCloseKey_Log(win::HKEY key);
KIV_STACKLOG_API win::LONG RegSetValueEx_Log(win::HKEY key, win::LPCWSTR name, win::DWORD reserved, win::DWORD type,
                            const win::BYTE* data, win::DWORD size);
KIV_STACKLOG_API win::LONG RegQueryValueEx_Log(win::HKEY key, win::LPCWSTR name, win::DWORD* reserved, win::DWORD* type,
                              win::BYTE* data, win::DWORD* size);

// Stacklog_Process group.
KIV_STACKLOG_API win::BOOL CreateProcess_Log(win::LPCWSTR application, win::LPWSTR commandLine, void* processSecurity,
                            void* threadSecurity, win::BOOL inheritHandles, win::DWORD creationFlags,
                            void* environment, win::LPCWSTR currentDirectory, win::STARTUPINFO* startup,
                            win::PROCESS_INFORMATION* info);
KIV_STACKLOG_API win::HANDLE CreateThread_Log(const void* security, std::size_t stackSize, win::LPTHREAD_START_ROUTINE start,
                             void* parameter, win::DWORD flags, win::DWORD* threadId);
KIV_STACKLOG_API win::DWORD WaitForSingleObject_Log(win::HANDLE h, win::DWORD milliseconds);
KIV_STACKLOG_API win::DWORD WaitForInputIdle_Log(win::HANDLE process, win::DWORD milliseconds);
KIV_STACKLOG_API win::BOOL GetExitCodeProcess_Log(win::HANDLE process, win::DWORD* exitCode);
KIV_STACKLOG_API win::HMODULE LoadLibrary_Log(win::LPCWSTR name);
KIV_STACKLOG_API win::BOOL FreeLibrary_Log(win::HMODULE module);
KIV_STACKLOG_API win::FARPROC GetProcAddress_Log(win::HMODULE module, win::LPCSTR name);
KIV_STACKLOG_API void Sleep_Log(win::DWORD milliseconds);

// Stacklog_Window group.
KIV_STACKLOG_API void PostQuitMessage_Log(int exitCode);
KIV_STACKLOG_API win::LONG GetWindowLong_Log(win::HWND hwnd, int index);
KIV_STACKLOG_API win::LONG SetWindowLong_Log(win::HWND hwnd, int index, win::LONG value);
KIV_STACKLOG_API win::BOOL EndDialog_Log(win::HWND hwnd, std::intptr_t result);
KIV_STACKLOG_API win::BOOL MoveWindow_Log(win::HWND hwnd, int x, int y, int width, int height, win::BOOL repaint);
KIV_STACKLOG_API win::BOOL DestroyWindow_Log(win::HWND hwnd);
KIV_STACKLOG_API win::UINT SetTimer_Log(win::HWND hwnd, win::UINT id, win::UINT elapse, win::TIMERPROC proc);
KIV_STACKLOG_API win::BOOL KillTimer_Log(win::HWND hwnd, win::UINT id);
KIV_STACKLOG_API win::HWND FindWindow_Log(win::LPCWSTR className, win::LPCWSTR title);
KIV_STACKLOG_API win::BOOL SetForegroundWindow_Log(win::HWND hwnd);
KIV_STACKLOG_API win::HWND GetForegroundWindow_Log();
KIV_STACKLOG_API win::BOOL GetClientRect_Log(win::HWND hwnd, win::RECT* rect);
KIV_STACKLOG_API win::HWND SetFocus_Log(win::HWND hwnd);
KIV_STACKLOG_API win::BOOL RegisterHotKey_Log(win::HWND hwnd, int id, win::UINT modifiers, win::UINT key);
KIV_STACKLOG_API win::BOOL UnregisterHotKey_Log(win::HWND hwnd, int id);
KIV_STACKLOG_API win::BOOL PostMessage_Log(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
KIV_STACKLOG_API win::LRESULT SendMessage_Log(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
KIV_STACKLOG_API win::LRESULT DefWindowProc_Log(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// The system's text for an error code, cut at its last CR; one shared buffer, overwritten by
// the next call.
KIV_STACKLOG_API const char16_t* GetLastErrMsg_Log(win::DWORD code);
// The name of a window message, or "NOMSGSTR".
KIV_STACKLOG_API const char16_t* LogGetMsgStr(win::UINT message);

}  // extern "C"
