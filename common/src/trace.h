// Tracing of the library's functions in the desktop build: entry and exit lines in the call
// tree, all under the library's one source name, so that Stacklog.ini can list or silence the
// library as a whole. The terminal build carries no tracing and evaluates no argument.
#pragma once

#if KIV_TERMINAL_BUILD

#define KIV_TRACE_START(object, function, ...) static_cast<void>(0)
#define KIV_TRACE_END(...) static_cast<void>(0)
#define KIV_TRACE_PRINT(...) static_cast<void>(0)

#else

#include "calltrace/stacklog.h"

namespace kiv::cmn {
inline constexpr char16_t kTraceSource[] = u"KivCmn.cpp";
}  // namespace kiv::cmn

#define KIV_TRACE_START(object, function, ...)                                                   \
  do {                                                                                           \
    if (g_bStacklog) log_class_start(kiv::cmn::kTraceSource, __LINE__, object, function, __VA_ARGS__); \
  } while (0)
#define KIV_TRACE_END(...)                                                 \
  do {                                                                     \
    if (g_bStacklog) log_end(kiv::cmn::kTraceSource, __LINE__, __VA_ARGS__); \
  } while (0)
#define KIV_TRACE_PRINT(...)                                                  \
  do {                                                                        \
    if (g_bStacklog) log_printf(kiv::cmn::kTraceSource, __LINE__, __VA_ARGS__); \
  } while (0)

#endif
