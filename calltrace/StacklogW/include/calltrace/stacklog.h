// The call-tree log: an indented tree of traced calls, one UTF-16 file per program.
//
// A traced function tests g_bStacklog before each call here, calls log_class_start on entry
// and log_end on every return path, passing its own source file name and line.
#pragma once

#include "platform/types.h"

extern "C" {

// On/off switch for callers and for the _Log wrappers. Set at load to whether "C:\Temp"
// exists (or by LOGOUT= in Stacklog.ini); programs overwrite it at start-up.
extern int g_bStacklog;

void log_class_start(const char16_t* sourceFile, unsigned line, const void* object,
                     const char16_t* function, const char16_t* argFormat, ...);
void log_end(const char16_t* sourceFile, unsigned line, const char16_t* resultFormat, ...);
void log_printf(const char16_t* sourceFile, unsigned line, const char16_t* format, ...);
void log_setendmsg(const char16_t* sourceFile, unsigned line, const char16_t* format, ...);
void log_reset();
void log_setfilename(const char16_t* path);
void log_setflushmode(char16_t mode);
int mprintf(const char16_t* format, ...);
int stacklog_getver();

}  // extern "C"

namespace kiv::calltrace {

// Whether the trace switch folder "C:\Temp\KivStacklog" exists on this machine: the value the
// PC programs give g_bStacklog at start-up.
bool TraceSwitchFolderExists();

}  // namespace kiv::calltrace
