#include "key_map.h"

#include <array>

namespace kiv::display {
namespace {

struct KeyRow {
  SDL_Keycode host;
  std::uint32_t virtualKey;
};

// Keys that are not letters, digits or F-keys: the terminal's keypad and cursor keys.
constexpr std::array<KeyRow, 16> kKeys{{
    {SDLK_RETURN, 0x0D},   {SDLK_KP_ENTER, 0x0D}, {SDLK_BACKSPACE, 0x08}, {SDLK_ESCAPE, 0x1B}, {SDLK_TAB, 0x09},
    {SDLK_SPACE, 0x20},    {SDLK_LEFT, 0x25},     {SDLK_UP, 0x26},        {SDLK_RIGHT, 0x27},  {SDLK_DOWN, 0x28},
    {SDLK_DELETE, 0x2E},   {SDLK_HOME, 0x24},     {SDLK_END, 0x23},       {SDLK_PAGEUP, 0x21}, {SDLK_PAGEDOWN, 0x22},
    {SDLK_CLEAR, 0x0C},
}};

}  // namespace

KeyAction ActionOf(SDL_Keycode key, std::uint16_t modifiers) {
  const bool control = (modifiers & KMOD_CTRL) != 0;
  if (key == SDLK_INSERT) {
    if ((modifiers & KMOD_SHIFT) != 0) return {KeyAction::Kind::Card, 0};
    return {control ? KeyAction::Kind::Picture : KeyAction::Kind::Trigger, 0};
  }
  if (key >= SDLK_0 && key <= SDLK_9) {
    const auto digit = static_cast<std::uint32_t>(key - SDLK_0);
    if (control) return {KeyAction::Kind::Function, digit};
    return {KeyAction::Kind::Key, '0' + digit};
  }
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return {KeyAction::Kind::Key, '1' + static_cast<std::uint32_t>(key - SDLK_KP_1)};
  if (key == SDLK_KP_0) return {KeyAction::Kind::Key, '0'};
  if (control) return {};
  if (key >= SDLK_a && key <= SDLK_z) return {KeyAction::Kind::Key, 'A' + static_cast<std::uint32_t>(key - SDLK_a)};
  // F1 to F12 in one run of SDL's codes, as VK_F1 (0x70) on.
  if (key >= SDLK_F1 && key <= SDLK_F12) return {KeyAction::Kind::Key, 0x70 + static_cast<std::uint32_t>(key - SDLK_F1)};
  for (const KeyRow& row : kKeys)
    if (row.host == key) return {KeyAction::Kind::Key, row.virtualKey};
  return {};
}

}  // namespace kiv::display
