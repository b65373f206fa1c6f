// The machine's display on the host's desktop. Headless (the default) keeps the screen a
// surface that only tools paint; in window mode the first thread of a process to show a
// top-level window also shows it in real host windows (SDL), redrawn whenever the thread has
// handled its messages, and takes the host's keyboard as the terminal's keys.
//
// A terminal machine shows its whole screen in one host window, at its size and scaled up by a
// whole factor; a PC machine shows each top-level window of a program in a host window of its
// own. The choice belongs to the machine (machine.ini, section [display]) and can be overridden
// per process with KIV_DISPLAY:
//
//   [display]
//   mode=window        ; or headless
//   scale=2            ; a terminal's screen scaled 2x (1 to 8)
//   size=240x320       ; a terminal's screen size
//   symbology=code128  ; what the trigger key scans: code128, code39, ean13, qr
//   codes=<host file>  ; the trigger key takes the next line of this file instead of asking
//
// KIV_DISPLAY=window[,scale=<n>] or KIV_DISPLAY=headless; KIV_DISPLAY_CODES=<host file>.
#pragma once

#include <filesystem>
#include <string>

namespace kiv::display {

enum class Mode { Headless, Window };

struct Settings {
  Mode mode = Mode::Headless;
  int scale = 1;
  int width = 240;
  int height = 320;
  std::string symbology = "code128";
  std::filesystem::path codes;  // empty: the trigger key asks for a code
};

// The process's settings, read from the environment and machine.ini now.
Settings ReadSettings();

// Called by the message loop when a thread has handled everything and is about to wait. In
// window mode it paints the thread's windows into their host windows and hands over the host
// input that came meanwhile; headless it does nothing. True when it posted messages.
bool OnThreadIdle();

}  // namespace kiv::display
