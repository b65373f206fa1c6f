// The installer's call trace: each of its functions is one node of the call tree, entered with
// its arguments and ended with its result, under the source name ".\KivHInst".
#pragma once

#include "calltrace/stacklog.h"

namespace kiv::setup {

inline constexpr char16_t kTraceSource[] = u".\\KivHInst";

class Traced {
 public:
  template <typename... Args>
  Traced(unsigned line, const char16_t* function, const char16_t* format, Args... args) {
    if (g_bStacklog) log_class_start(kTraceSource, line, nullptr, function, format, args...);
  }
  ~Traced() {
    if (g_bStacklog) log_end(kTraceSource, 0, u"%d", result);
  }
  Traced(const Traced&) = delete;
  Traced& operator=(const Traced&) = delete;

  int result = 0;
};

}  // namespace kiv::setup
