// The host keyboard as the terminal's keys. A host key is a terminal key (its virtual-key code),
// one of the terminal's function keys (Fn+digit, held Ctrl with a digit), one of the reader keys
// (Insert the trigger, which asks for a code to scan; Shift+Insert an NFC card; Ctrl+Insert a
// picture for the imager), or nothing.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

namespace kiv::display {

struct KeyAction {
  enum class Kind { None, Key, Function, Trigger, Card, Picture };
  Kind kind = Kind::None;
  std::uint32_t code = 0;  // the virtual key, or the function key's number
};

KeyAction ActionOf(SDL_Keycode key, std::uint16_t modifiers);

}  // namespace kiv::display
