// Entry and exit lines of the server window's operations in the call tree, under the source
// name the window's operations carry; written only while the trace switch is on.
#pragma once

#include "calltrace/stacklog.h"

#define KIVDB_DLG_TRACE_START(function, ...)                                              \
  do {                                                                                    \
    if (g_bStacklog) log_class_start(u"KivDBDlg", __LINE__, this, function, __VA_ARGS__); \
  } while (0)
// The same for the server's free functions (no object).
#define KIVDB_FUNC_TRACE_START(function, ...)                                                \
  do {                                                                                       \
    if (g_bStacklog) log_class_start(u"KivDBDlg", __LINE__, nullptr, function, __VA_ARGS__); \
  } while (0)
#define KIVDB_DLG_TRACE_END(...)                                  \
  do {                                                            \
    if (g_bStacklog) log_end(u"KivDBDlg", __LINE__, __VA_ARGS__); \
  } while (0)
