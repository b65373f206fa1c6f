// The system's debug output: each machine keeps what its programs write in
// $KIV_ROOT/debug-output.log (UTF-8), one write per call, so the lines of several programs of
// the machine never mix.
#pragma once

#include <filesystem>

#include "platform/base/types.h"

namespace kiv::debugout {
std::filesystem::path File();
}

namespace win {
void OutputDebugString(LPCWSTR text);
}
