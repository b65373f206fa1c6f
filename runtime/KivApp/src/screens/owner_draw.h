// What the owner-drawn controls share.
#pragma once

#include "platform/controls/button.h"

namespace kiv::app {

// The Kiv_DrawText alignment of a button style: "L" with the left bit only, "R" with the
// right bit only, else "C".
inline const char16_t* OwnerDrawAlignment(win::DWORD style) {
  switch (style & win::BS_CENTER) {
    case win::BS_LEFT: return u"L";
    case win::BS_RIGHT: return u"R";
    default: return u"C";
  }
}

}  // namespace kiv::app
