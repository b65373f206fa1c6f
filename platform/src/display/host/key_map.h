// The host keyboard as the terminal's keys. A host key is a terminal key (its virtual-key code),
// one of the terminal's function keys (Fn+digit, held Ctrl with a digit), the trigger (Insert,
// which asks for a code to scan), or nothing.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

namespace kiv::display {

struct KeyAction {
  enum class Kind { None, Key, Function, Trigger };
  Kind kind = Kind::None;
  std::uint32_t code = 0;  // the virtual key, or the function key's number
};

KeyAction ActionOf(SDL_Keycode key, std::uint16_t modifiers);

}  // namespace kiv::display
