// Process-wide state of the call-tree log and the steps every export shares.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "log_file.h"
#include "log_folder.h"
#include "settings.h"

namespace kiv::calltrace {

class CallTree {
 public:
  static CallTree& Instance();
  // Frees the instance at unload; nothing may log afterwards.
  static void Destroy();

  // Library load: switch, settings file beside the library, log path, mode B start.
  void Load(const std::filesystem::path& libraryFolder);
  void Unload();
  void FlushKeptOpen();

  void Enter(const char16_t* sourceFile, unsigned line, const void* object, const char16_t* function,
             const char16_t* format, va_list args);
  void Exit(const char16_t* sourceFile, unsigned line, const char16_t* format, va_list args);
  void Print(const char16_t* sourceFile, const char16_t* format, va_list args);
  void SetEndMessage(const char16_t* format, va_list args);
  void Reset();
  void SetFileName(const char16_t* path);
  void SetFlushMode(char16_t mode);

 private:
  bool Passes(const char16_t* sourceFile) const;
  void WritePiece(const char16_t* sourceFile, std::u16string_view text);
  std::u16string TimeStamp();
  std::u16string Marker(unsigned line, const char16_t* sourceFile) const;

  // One lock around each export: threads can neither tear a line nor corrupt the prefix.
  std::mutex mutex_;
  Settings settings_;
  LogFolder folder_{u"C:\\Temp"};  // entries and exits are written only while it exists
  LogFile file_{folder_};
  std::u16string prefix_ = u"->";
  bool lastWasEntry_ = false;
  std::u16string endMessage_;
  bool timeBaseSet_ = false;
  std::uint32_t timeBase_ = 0;
};

}  // namespace kiv::calltrace
