// The transfer-script compiler: one line of the link library's command language ("/SO a.txt
// \work", "/B /P hi", "// 5") into steps of the session's step list.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "kivzlynk/step_list.h"
#include "platform/base/types.h"

namespace kiv::zly {

struct ScriptContext {
  std::string_view workDirectory;         // "/E" names are taken relative to it
  std::function<win::SYSTEMTIME()> now;   // the PC's local clock, read by "/T" when it takes it
};

// What compiling does to the port's records: the function code of the transfer status, the
// command code of the error status and whether the byte counters were cleared (the last
// command of the line wins).
struct ScriptStatus {
  std::optional<std::uint32_t> function;
  std::optional<std::uint8_t> command;
  bool clearCounters = false;
};

// Step code of a "/T" that takes the PC's clock when it runs ("TC date$time"): the mark
// travels with its own step, so another "/T" of the same line keeps its given date.
inline constexpr std::string_view kClockDateTimeStep = "TC";

// Compiles one line and appends its steps: 0, 37 (syntax, a line holding the step end byte
// 0x07 or a NUL, or a step list that would overflow) or 77 (unknown command letter, bad flag letter). On failure steps of the line may already be
// appended; the caller discards the whole list.
int ParseScript(std::string_view line, const ScriptContext& context, StepList& steps, ScriptStatus* status = nullptr);

}  // namespace kiv::zly
