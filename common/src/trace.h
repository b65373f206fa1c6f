// Call-tree tracing of the PC build (the terminal build carries none). The unit names are the
// source files the system's Stacklog.ini lists to choose what is traced.
#pragma once

#if !defined(KIV_TERMINAL_BUILD)

#include <string>
#include <string_view>

#include "calltrace/stacklog.h"
#include "platform/secret.h"

namespace kiv::cmn::trace {

inline constexpr const char16_t* kCommonUnit = u"KivCmn.cpp";
inline constexpr const char16_t* kLanguageUnit = u"KivCmnPC.cpp";

// A text as a trace may show it: secret parts of "key=value" texts masked, null as "(null)".
inline std::u16string Shown(const char16_t* text) {
  return text != nullptr ? kiv::secret::MaskSecrets(text) : std::u16string(u"(null)");
}
inline std::u16string Shown(std::u16string_view text) { return kiv::secret::MaskSecrets(text); }

}  // namespace kiv::cmn::trace

#define KIV_TRACE_START(unit, function, ...)                                      \
  do {                                                                            \
    if (g_bStacklog) log_class_start(unit, __LINE__, nullptr, function, __VA_ARGS__); \
  } while (0)
#define KIV_TRACE_END(unit, ...)                       \
  do {                                                 \
    if (g_bStacklog) log_end(unit, __LINE__, __VA_ARGS__); \
  } while (0)

#else

#define KIV_TRACE_START(...) ((void)0)
#define KIV_TRACE_END(...) ((void)0)

#endif
