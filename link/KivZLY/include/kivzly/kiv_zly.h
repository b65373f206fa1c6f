// The installer's client of the link library: it owns the initialisation block, remembers the
// operation it started last (so that a notification can be told apart), and prepares device
// setup scripts as "~Kiv.scr" before the library runs them.
#pragma once

#include <cstdint>
#include <string>

#include "kivzly/replace_script.h"
#include "kivzlynk/zly_api.h"

namespace kiv::kivzly {

class CKivZLY {
 public:
  enum Operation { kNone = 0, kInit, kDeInit, kOpen, kClose, kEndSession, kRecvFile, kSetScript, kGetFileInfo };

  CKivZLY();
  virtual ~CKivZLY() = default;

  std::int32_t Init(win::HWND window, win::UINT message);
  std::int32_t DeInit();
  std::int32_t Open();
  std::int32_t Close();
  std::int32_t EndSession();
  std::int32_t RecvFile(const std::u16string& terminalFile, const std::u16string& pcFolder);
  std::int32_t SetScript(const std::u16string& scriptName);
  std::int32_t GetFileInfo(const std::u16string& pattern, zly::ZlyFileInfo* answers);
  std::int32_t ReadStatus(std::uint32_t* status, std::uint32_t* function);
  // File name, done and total bytes of the current file, and "%u%%" of them (empty for 0).
  std::int32_t GetFileStatus(std::u16string* fileName, std::uint32_t* done, std::uint32_t* total,
                             std::u16string* percent);
  std::int32_t ReadErrStat();

  Operation operation() const { return operation_; }
  const std::u16string& preparedScript() const { return preparedScript_; }
  const zly::ZlyErrStatRecord& lastError() const { return lastError_; }
  ScriptMacros macros;  // filled by the owner from the terminal's device information

 private:
  ZlyInitParams init_;
  std::uint32_t port_ = 1;
  Operation operation_ = kNone;
  std::u16string preparedScript_;
  zly::ZlyErrStatRecord lastError_;
};

// The program folder as Windows path text, with a trailing backslash.
std::u16string ProgramFolderText();

}  // namespace kiv::kivzly
