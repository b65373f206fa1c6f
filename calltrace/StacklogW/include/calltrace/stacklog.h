// The call-tree log: an indented tree of traced calls, one UTF-16 file per program.
//
// A traced function tests g_bStacklog before each call here, calls log_class_start on entry
// and log_end on every return path, passing its own source file name and line.
#pragma once

#include "platform/base/types.h"

// The library keeps everything else hidden, so that several copies loaded side by side (tests)
// or a program's own symbols never mix with its state.
#define KIV_STACKLOG_API __attribute__((visibility("default")))

extern "C" {

// On/off switch for callers and for the _Log wrappers. Set at load to whether "C:\Temp"
// exists (or by LOGOUT= in Stacklog.ini); programs overwrite it at start-up.
extern KIV_STACKLOG_API int g_bStacklog;

KIV_STACKLOG_API void log_class_start(const char16_t* sourceFile, unsigned line, const void* object,
                     const char16_t* function, const char16_t* argFormat, ...);
KIV_STACKLOG_API void log_end(const char16_t* sourceFile, unsigned line, const char16_t* resultFormat, ...);
KIV_STACKLOG_API void log_printf(const char16_t* sourceFile, unsigned line, const char16_t* format, ...);
KIV_STACKLOG_API void log_setendmsg(const char16_t* sourceFile, unsigned line, const char16_t* format, ...);
KIV_STACKLOG_API void log_reset();
KIV_STACKLOG_API void log_setfilename(const char16_t* path);
KIV_STACKLOG_API void log_setflushmode(char16_t mode);
KIV_STACKLOG_API int mprintf(const char16_t* format, ...);
KIV_STACKLOG_API int stacklog_getver();

}  // extern "C"

namespace kiv::calltrace {

// Whether the trace switch folder "C:\Temp\KivStacklog" exists on this machine: the value the
// PC programs give g_bStacklog at start-up.
KIV_STACKLOG_API bool TraceSwitchFolderExists();

}  // namespace kiv::calltrace
