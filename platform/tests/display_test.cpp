// The desktop display's choices that need no X server: its settings from machine.ini and the
// environment, and the host keys as the terminal's keys.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "display/host/key_map.h"
#include "platform/display/display.h"
#include "temp_machine.h"

namespace kiv::display {
namespace {

class DisplaySettings : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    ::unsetenv("KIV_DISPLAY");
    ::unsetenv("KIV_DISPLAY_CODES");
  }
  void TearDown() override {
    ::unsetenv("KIV_DISPLAY");
    ::unsetenv("KIV_DISPLAY_CODES");
    TempMachine::TearDown();
  }
};

TEST_F(DisplaySettings, TheMachineChoosesTheEnvironmentOverridesAndNonsenseIsLeftOut) {
  struct Case {
    const char* ini;
    const char* environment;  // KIV_DISPLAY; null: unset
    Mode mode;
    int scale;
    int width;
    int height;
  };
  const Case cases[] = {
      {"", nullptr, Mode::Headless, 1, 240, 320},
      {"[display]\nmode=window\nscale=3\nsize=320x240\n", nullptr, Mode::Window, 3, 320, 240},
      {"[display]\nmode=Window\n", "headless", Mode::Headless, 1, 240, 320},
      {"", "window,scale=2", Mode::Window, 2, 240, 320},
      {"[display]\nscale=2\n", "window,size=480x640", Mode::Window, 2, 480, 640},
      // A scale or size out of reach keeps the default rather than a window no screen holds.
      {"[display]\nmode=window\nscale=0\nsize=0x320\n", nullptr, Mode::Window, 1, 240, 320},
      {"[display]\nmode=window\nscale=9\nsize=240\n", "window,scale=x,size=99999x9", Mode::Window, 1, 240, 320},
      {"[display]\nmode=fullscreen\n", "", Mode::Headless, 1, 240, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ini) + " / " + (c.environment ? c.environment : "(unset)"));
    UseWithIni(std::string("[machine]\nkind=terminal\n") + c.ini);
    if (c.environment != nullptr) ::setenv("KIV_DISPLAY", c.environment, 1);
    else ::unsetenv("KIV_DISPLAY");
    const Settings s = ReadSettings();
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(s.scale, c.scale);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
  }
}

TEST_F(DisplaySettings, TheTriggerTakesItsSymbologyAndCodesFromTheMachineOrTheEnvironment) {
  UseWithIni("[display]\nmode=window\nsymbology=EAN13\ncodes=/tmp/machine-codes.txt\n");
  Settings s = ReadSettings();
  EXPECT_EQ(s.symbology, "ean13");
  EXPECT_EQ(s.codes, "/tmp/machine-codes.txt");
  ::setenv("KIV_DISPLAY_CODES", "/tmp/own-codes.txt", 1);
  s = ReadSettings();
  EXPECT_EQ(s.codes, "/tmp/own-codes.txt");
  UseWithIni("[display]\nmode=window\n");
  ::unsetenv("KIV_DISPLAY_CODES");
  s = ReadSettings();
  EXPECT_EQ(s.symbology, "code128");
  EXPECT_TRUE(s.codes.empty()) << "without a file the trigger asks for each code";
}

TEST(DisplayKeys, HostKeysBecomeTheTerminalsKeysFunctionKeysAndTheTrigger) {
  using Kind = KeyAction::Kind;
  struct Case {
    SDL_Keycode key;
    std::uint16_t modifiers;
    Kind kind;
    std::uint32_t code;
  };
  const Case cases[] = {
      {SDLK_0, 0, Kind::Key, '0'},           {SDLK_9, 0, Kind::Key, '9'},
      {SDLK_KP_0, 0, Kind::Key, '0'},        {SDLK_KP_7, 0, Kind::Key, '7'},
      {SDLK_a, 0, Kind::Key, 'A'},           {SDLK_z, KMOD_SHIFT, Kind::Key, 'Z'},
      {SDLK_F1, 0, Kind::Key, 0x70},         {SDLK_F4, 0, Kind::Key, 0x73},
      {SDLK_F12, 0, Kind::Key, 0x7B},        {SDLK_RETURN, 0, Kind::Key, 0x0D},
      {SDLK_KP_ENTER, 0, Kind::Key, 0x0D},   {SDLK_BACKSPACE, 0, Kind::Key, 0x08},
      {SDLK_ESCAPE, 0, Kind::Key, 0x1B},     {SDLK_LEFT, 0, Kind::Key, 0x25},
      {SDLK_UP, 0, Kind::Key, 0x26},         {SDLK_RIGHT, 0, Kind::Key, 0x27},
      {SDLK_DOWN, 0, Kind::Key, 0x28},       {SDLK_DELETE, 0, Kind::Key, 0x2E},
      // Ctrl with a digit is the terminal's Fn with that digit; with anything else, nothing.
      {SDLK_7, KMOD_LCTRL, Kind::Function, 7}, {SDLK_9, KMOD_RCTRL, Kind::Function, 9},
      {SDLK_a, KMOD_LCTRL, Kind::None, 0},   {SDLK_RETURN, KMOD_LCTRL, Kind::None, 0},
      {SDLK_INSERT, 0, Kind::Trigger, 0},    {SDLK_INSERT, KMOD_LSHIFT, Kind::Card, 0},
      {SDLK_INSERT, KMOD_RCTRL, Kind::Picture, 0},
      {SDLK_F13, 0, Kind::None, 0},          {SDLK_LSHIFT, 0, Kind::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const KeyAction action = ActionOf(c.key, c.modifiers);
    EXPECT_EQ(action.kind, c.kind);
    EXPECT_EQ(action.code, c.code);
  }
}

}  // namespace
}  // namespace kiv::display
