// Tracing of the library's functions in the desktop build: entry and exit lines in the call
// tree, under the library's source names (KivCmn.cpp; KivCmnPC.cpp for the language-folder
// functions, as in the system), so that Stacklog.ini can list or silence them. The terminal
// build carries no tracing and evaluates no argument.
#pragma once

#if KIV_TERMINAL_BUILD

#define KIV_TRACE_START_IN(source, object, function, ...) static_cast<void>(0)
#define KIV_TRACE_END_IN(source, ...) static_cast<void>(0)
#define KIV_TRACE_START(object, function, ...) static_cast<void>(0)
#define KIV_TRACE_END(...) static_cast<void>(0)
#define KIV_TRACE_PRINT(...) static_cast<void>(0)

#else

#include <string>
#include <string_view>

#include "calltrace/stacklog.h"
#include "platform/text/secret.h"

namespace kiv::cmn {

inline constexpr char16_t kTraceSource[] = u"KivCmn.cpp";
inline constexpr char16_t kLanguageTraceSource[] = u"KivCmnPC.cpp";

// A text as a trace may show it: secret parts of "key=value" texts masked, null as "(null)".
inline std::u16string ShownInTrace(std::u16string_view text) { return kiv::secret::MaskSecrets(text); }
inline std::u16string ShownInTrace(const char16_t* text) {
  return text != nullptr ? ShownInTrace(std::u16string_view(text)) : std::u16string(u"(null)");
}

}  // namespace kiv::cmn

#define KIV_TRACE_START_IN(source, object, function, ...)                              \
  do {                                                                                 \
    if (g_bStacklog) log_class_start(source, __LINE__, object, function, __VA_ARGS__); \
  } while (0)
#define KIV_TRACE_END_IN(source, ...)                           \
  do {                                                          \
    if (g_bStacklog) log_end(source, __LINE__, __VA_ARGS__);    \
  } while (0)
#define KIV_TRACE_START(object, function, ...) KIV_TRACE_START_IN(kiv::cmn::kTraceSource, object, function, __VA_ARGS__)
#define KIV_TRACE_END(...) KIV_TRACE_END_IN(kiv::cmn::kTraceSource, __VA_ARGS__)
#define KIV_TRACE_PRINT(...)                                                  \
  do {                                                                        \
    if (g_bStacklog) log_printf(kiv::cmn::kTraceSource, __LINE__, __VA_ARGS__); \
  } while (0)

#endif
