// The status bar stand-in (the build's "bezelbar") on a terminal machine, running until it
// closes, the machine's reset ends it or the test ends it. It is started through the platform,
// as the menu starts the bar: a program of its machine.
#pragma once

#include <filesystem>

#include "platform/base/types.h"

namespace kiv::setup::testing {

class StatusBar {
 public:
  // Returns once the bar's window exists. ignoreClose: a bar that does not answer WM_CLOSE.
  // root must be the test's current machine.
  StatusBar(const std::filesystem::path& root, const std::filesystem::path& bin, bool ignoreClose);
  ~StatusBar();
  StatusBar(const StatusBar&) = delete;
  StatusBar& operator=(const StatusBar&) = delete;

  bool Running() const;

 private:
  win::HANDLE process_ = 0;
  int pid_ = 0;
};

}  // namespace kiv::setup::testing
