// The exported C interface of the call-tree log and the library's load and unload steps.
#include <dlfcn.h>
#include <pthread.h>

#include <cstdarg>
#include <filesystem>

#include "call_tree.h"
#include "calltrace/stacklog.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"
#include "platform/windows/msgbox.h"

extern "C" {
int g_bStacklog = 0;
}

namespace {

using kiv::calltrace::CallTree;

pthread_key_t g_threadEndKey;

// A thread that has logged gets the key set; its end flushes the kept-open file (mode B).
void OnThreadEnd(void*) { CallTree::Instance().FlushKeptOpen(); }
void MarkThread() {
  if (pthread_getspecific(g_threadEndKey) == nullptr) pthread_setspecific(g_threadEndKey, &g_threadEndKey);
}

std::filesystem::path LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&stacklog_getver), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code ec;
  auto path = std::filesystem::canonical(info.dli_fname, ec);
  return ec ? std::filesystem::path(info.dli_fname).parent_path() : path.parent_path();
}

__attribute__((constructor)) void OnLoad() {
  pthread_key_create(&g_threadEndKey, OnThreadEnd);
  CallTree::Instance().Load(LibraryFolder());
}

__attribute__((destructor)) void OnUnload() {
  // The key's destructor lives in this library: after an unload no thread may call it.
  pthread_key_delete(g_threadEndKey);
  CallTree::Instance().Unload();
  CallTree::Destroy();
}

}  // namespace

extern "C" {

void log_class_start(const char16_t* sourceFile, unsigned line, const void* object, const char16_t* function,
                     const char16_t* argFormat, ...) {
  MarkThread();
  va_list args;
  va_start(args, argFormat);
  CallTree::Instance().Enter(sourceFile, line, object, function, argFormat, args);
  va_end(args);
}

void log_end(const char16_t* sourceFile, unsigned line, const char16_t* resultFormat, ...) {
  MarkThread();
  va_list args;
  va_start(args, resultFormat);
  CallTree::Instance().Exit(sourceFile, line, resultFormat, args);
  va_end(args);
}

void log_printf(const char16_t* sourceFile, unsigned, const char16_t* format, ...) {
  MarkThread();
  va_list args;
  va_start(args, format);
  CallTree::Instance().Print(sourceFile, format, args);
  va_end(args);
}

void log_setendmsg(const char16_t*, unsigned, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  CallTree::Instance().SetEndMessage(format, args);
  va_end(args);
}

void log_reset() { CallTree::Instance().Reset(); }
void log_setfilename(const char16_t* path) { CallTree::Instance().SetFileName(path); }
void log_setflushmode(char16_t mode) { CallTree::Instance().SetFlushMode(mode); }

int mprintf(const char16_t* format, ...) {
  char16_t text[1024];
  va_list args;
  va_start(args, format);
  kiv::text::FormatIntoV(text, std::size(text), format != nullptr ? format : u"", args);
  va_end(args);
  return win::MessageBox(win::GetForegroundWindow(), text, u"STACKLOG", win::MB_SETFOREGROUND);
}

int stacklog_getver() { return 201; }

}  // extern "C"

namespace kiv::calltrace {

bool TraceSwitchFolderExists() {
  auto host = kiv::machine::ToHostPath(u"C:\\Temp\\KivStacklog");
  std::error_code ec;
  return host && std::filesystem::exists(*host, ec);
}

}  // namespace kiv::calltrace
