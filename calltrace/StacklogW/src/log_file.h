// The log file: UTF-16LE with a byte-order mark and a one-line header, written either by
// open-append-close per piece of text (mode A) or through a kept-open stream (mode B).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "log_folder.h"

namespace kiv::calltrace {

class LogFile {
 public:
  explicit LogFile(LogFolder& folder) : folder_(folder) {}
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile() { Close(); }

  void SetPath(std::u16string_view windowsPath) { path_ = windowsPath; }
  const std::u16string& Path() const { return path_; }

  char16_t Mode() const { return mode_; }
  // Stores the mode; A closes the kept-open stream, B opens one for appending.
  void SetMode(char16_t mode);
  // Load in mode B: the file is created anew with its header and kept open.
  void StartKeptOpen();

  // Writes one piece of text the way the current mode says.
  void Write(std::u16string_view text);
  void ResetHeader() { headerWritten_ = false; }
  void Flush();
  void Close();

 private:
  std::FILE* Open(const char* mode);
  static void Put(std::FILE* f, std::u16string_view text);
  static bool IsEmpty(std::FILE* f);
  static std::u16string Header();
  // The box that tells the log cannot be opened, shown once per process.
  void ReportOpenFailure(const char16_t* format);

  LogFolder& folder_;
  std::u16string path_;
  char16_t mode_ = u'A';
  std::FILE* keptOpen_ = nullptr;
  bool headerWritten_ = false;
  bool failureShown_ = false;
};

}  // namespace kiv::calltrace
