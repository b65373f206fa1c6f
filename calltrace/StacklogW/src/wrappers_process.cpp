// The Stacklog_Process group: process, thread, library and sleep calls.
#include <string>

#include "calltrace/stacklog_wrappers.h"
#include "platform/clock/clock.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/format.h"
#include "platform/base/lasterror.h"
#include "platform/text/secret.h"
#include "wrapper_text.h"

using namespace kiv::calltrace;

namespace {

constexpr const char16_t* G = kProcessGroup;

}  // namespace

extern "C" {

win::BOOL CreateProcess_Log(win::LPCWSTR application, win::LPWSTR commandLine, void* processSecurity,
                            void* threadSecurity, win::BOOL inheritHandles, win::DWORD creationFlags,
                            void* environment, win::LPCWSTR currentDirectory, win::STARTUPINFO* startup,
                            win::PROCESS_INFORMATION* info) {
  if (g_bStacklog) {
    // Command lines can carry a password switch or a connection string.
    std::u16string shown = commandLine != nullptr ? kiv::secret::MaskSecrets(commandLine) : u"(null)";
    WrapperEnter(G, __LINE__, u"CreateProcess", u"%s, %s, %x, %x, %d, %d, %x, %s, %x, %x", Text(application),
                 shown.c_str(), PtrValue(processSecurity), PtrValue(threadSecurity), inheritHandles, creationFlags,
                 PtrValue(environment), Text(currentDirectory), PtrValue(startup), PtrValue(info));
  }
  win::BOOL ok = win::CreateProcess(application, commandLine, processSecurity, threadSecurity, inheritHandles,
                                    creationFlags, environment, currentDirectory, startup, info);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::HANDLE CreateThread_Log(const void* security, std::size_t stackSize, win::LPTHREAD_START_ROUTINE start,
                             void* parameter, win::DWORD flags, win::DWORD* threadId) {
  WrapperEnter(G, __LINE__, u"CreateThread", u"0x%08x, %u, 0x%08x, 0x%08x, 0x%08x, 0x%08x", PtrValue(security),
               static_cast<unsigned>(stackSize), PtrValue(reinterpret_cast<const void*>(start)), PtrValue(parameter), flags,
               PtrValue(threadId));
  win::HANDLE h = win::CreateThread(security, stackSize, start, parameter, flags, threadId);
  WrapperExit(G, __LINE__, u"0x%08x", h);
  WrapperExtra(G, __LINE__, u" : dwThreadId = 0x%08x", threadId != nullptr ? *threadId : 0);
  return h;
}

win::DWORD WaitForSingleObject_Log(win::HANDLE h, win::DWORD milliseconds) {
  WrapperEnter(G, __LINE__, u"WaitForSingleObject", u"0x%08x, %u", h, milliseconds);
  win::DWORD result = win::WaitForSingleObject(h, milliseconds);
  WrapperExit(G, __LINE__, u"%u", result);
  return result;
}

win::DWORD WaitForInputIdle_Log(win::HANDLE process, win::DWORD milliseconds) {
  WrapperEnter(G, __LINE__, u"WaitForInputIdle", u"0x%08x, %u", process, milliseconds);
  win::DWORD result = win::WaitForInputIdle(process, milliseconds);
  WrapperExit(G, __LINE__, u"%u", result);
  return result;
}

win::BOOL GetExitCodeProcess_Log(win::HANDLE process, win::DWORD* exitCode) {
  WrapperEnter(G, __LINE__, u"GetExitCodeProcess", u"0x%08x, 0x%08x", process, PtrValue(exitCode));
  win::BOOL ok = win::GetExitCodeProcess(process, exitCode);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  WrapperExtra(G, __LINE__, u" : ExitCode = %u", exitCode != nullptr ? *exitCode : 0);
  return ok;
}

win::HMODULE LoadLibrary_Log(win::LPCWSTR name) {
  WrapperEnter(G, __LINE__, u"LoadLibrary", u"%s", Text(name));
  win::HMODULE module = win::LoadLibrary(name);
  WrapperExit(G, __LINE__, u"0x%08x", module);
  return module;
}

win::BOOL FreeLibrary_Log(win::HMODULE module) {
  WrapperEnter(G, __LINE__, u"FreeLibrary", u"0x%08x", module);
  win::BOOL ok = win::FreeLibrary(module);
  WrapperExit(G, __LINE__, u"%s(%d)", BoolName(ok), ok);
  return ok;
}

win::FARPROC GetProcAddress_Log(win::HMODULE module, win::LPCSTR name) {
  if (g_bStacklog) {
    // A name below 0x10000 is an ordinal in the pointer's low word, not text.
    const auto ordinal = reinterpret_cast<std::uintptr_t>(name);
    std::u16string shown = name == nullptr    ? std::u16string(u"(null)")
                           : ordinal < 0x10000 ? kiv::text::Format(u"#%u", static_cast<unsigned>(ordinal))
                                               : kiv::codepage::AnsiToUtf16(name);
    WrapperEnter(G, __LINE__, u"GetProcAddress", u"0x%08x, %s", module, shown.c_str());
  }
  win::FARPROC proc = win::GetProcAddress(module, name);
  WrapperExit(G, __LINE__, u"0x%08x", PtrValue(reinterpret_cast<const void*>(proc)));
  if (proc == nullptr) WrapperExtra(G, __LINE__, u" : GetLastError() = %d : %s", win::GetLastError(), u"");
  return proc;
}

void Sleep_Log(win::DWORD milliseconds) {
  WrapperEnter(G, __LINE__, u"Sleep", u"%u", milliseconds);
  win::Sleep(milliseconds);
  WrapperExit(G, __LINE__, u"%s", u"(void)");
}

const char16_t* GetLastErrMsg_Log(win::DWORD code) {
  // One process-wide buffer, as callers expect; the next call overwrites it.
  static char16_t buffer[1024];
  std::u16string text = win::SystemMessageText(code);
  if (text.empty()) {
    std::u16string failed = kiv::text::Format(u"Format message failed.  Error: %u", code);
    text = failed;
  } else if (auto cr = text.rfind(u'\r'); cr != std::u16string::npos) {
    text.resize(cr);
  }
  std::size_t n = std::min(text.size(), std::size(buffer) - 1);
  text.copy(buffer, n);
  buffer[n] = u'\0';
  return buffer;
}

}  // extern "C"
