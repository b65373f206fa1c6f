// The library's diagnostic trace of the USB transport and its system helpers: one file per
// program and thread, "C:\Temp\<program>_<thread id>.log", written only while the folder
// "C:\Temp\KivStacklog" exists (looked at on every line).
#pragma once

#include <string_view>

namespace kiv::zly::trace {

// "Start" line: "<name>( <arguments>)".
void Start(std::string_view name, std::string_view arguments);
// "End  " line: "<name>() = <result>".
void End(std::string_view name, std::string_view result);
// A plain line (five spaces for the label).
void Line(std::string_view text);

}  // namespace kiv::zly::trace
