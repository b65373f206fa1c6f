// Entry and exit lines of the call tree for the generator's functions, written only while the
// trace switch is on; tracing never changes a result.
#pragma once

#include "calltrace/stacklog.h"

#define KIVGENE_TRACE_START(object, function, ...)                                  \
  do {                                                                              \
    if (g_bStacklog) log_class_start(u"" __FILE_NAME__, __LINE__, object, function, __VA_ARGS__); \
  } while (0)

#define KIVGENE_TRACE_END(...)                                   \
  do {                                                           \
    if (g_bStacklog) log_end(u"" __FILE_NAME__, __LINE__, __VA_ARGS__); \
  } while (0)

#define KIVGENE_TRACE_LINE(...)                                         \
  do {                                                                  \
    if (g_bStacklog) log_printf(u"" __FILE_NAME__, __LINE__, __VA_ARGS__); \
  } while (0)
