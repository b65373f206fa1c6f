// KivSeek's start: one browser per terminal, the reader prepared as the screens prepare it, and
// the application screen told when the browser ends.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace kiv::seek {

// The registered message the screen waits for.
win::UINT SeekEndMessage();

// Runs the browser for the command line (the application INI name); 0.
int RunKivSeek(const std::u16string& commandLine);

}  // namespace kiv::seek
