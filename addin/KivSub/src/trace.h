// The library traces its exports into the call tree under the names of the sources they are
// known by, so that Stacklog.ini can select them.
#pragma once

#include "calltrace/stacklog.h"

namespace kiv::kivsub {

inline constexpr char16_t kSourceKivSub[] = u".\\KivSub";
inline constexpr char16_t kSourcePath[] = u".\\KivSubPath";
inline constexpr char16_t kSourceExecLink[] = u".\\KivExecLink";
inline constexpr char16_t kSourceGetImage[] = u".\\KivGetImage";
inline constexpr char16_t kSourceGetVersion[] = u".\\KivGetVersion";
inline constexpr char16_t kSourcePreview[] = u".\\KivPreview";
inline constexpr char16_t kSourceSendApp[] = u".\\KivSendApp";
inline constexpr char16_t kSourceSendMT[] = u".\\KivSendMT";

}  // namespace kiv::kivsub

#define KIVSUB_TRACE_START(source, function, ...)                            \
  do {                                                                       \
    if (g_bStacklog) log_class_start(source, __LINE__, nullptr, function, __VA_ARGS__); \
  } while (0)
#define KIVSUB_TRACE_END(source, ...)                          \
  do {                                                         \
    if (g_bStacklog) log_end(source, __LINE__, __VA_ARGS__);   \
  } while (0)
