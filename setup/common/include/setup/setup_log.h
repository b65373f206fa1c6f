// The setup programs' logs (KivSetup.log, the boot's CabInstall.log): UTF-16LE text. The first line
// of a run creates the file anew with a byte-order mark; each line is the local time "hh:mm:ss ",
// the message and CR LF.
#pragma once

#include <string>
#include <string_view>

namespace kiv::setup {

class SetupLog {
 public:
  explicit SetupLog(std::u16string path) : path_(std::move(path)) {}

  // Writes one line; a log that cannot be written is passed over (the run goes on).
  void Line(std::u16string_view message);

 private:
  std::u16string path_;
  bool started_ = false;
};

}  // namespace kiv::setup
