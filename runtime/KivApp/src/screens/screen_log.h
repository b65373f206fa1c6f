// A screen definition that names what does not exist (a font, colour or bitmap number beyond
// its lists) is drawn with the platform's default in its place; the fallback is logged here, on
// standard error, one line each, so that a layout's mistake is found without a crash.
#pragma once

#include <string_view>

namespace kiv::app {

void ScreenLog(std::u16string_view text);

}  // namespace kiv::app
