// The status bar stand-in (the build's "bezelbar") on a terminal machine, running until it
// closes or the test ends it.
#pragma once

#include <cstdio>
#include <filesystem>

namespace kiv::setup::testing {

class StatusBar {
 public:
  // Returns once the bar's window exists. ignoreClose: a bar that does not answer WM_CLOSE.
  StatusBar(const std::filesystem::path& root, const std::filesystem::path& bin, bool ignoreClose);
  ~StatusBar();
  StatusBar(const StatusBar&) = delete;
  StatusBar& operator=(const StatusBar&) = delete;

  bool Running() const;

 private:
  FILE* pipe_ = nullptr;
  int pid_ = 0;
};

}  // namespace kiv::setup::testing
