// Exec definitions: a program that the screen starts when the user confirms a field, with a
// program path and an argument text given as expressions (exec_expression.h). The program may
// hand values back in ..\WORK\_UpdateData.txt (UTF-16LE, one record of TAB-separated fields).
//
// Definitions come from the section "exec" (a numbered list of section names) and the sections
// it names: keys app, arg, disp (release the function keys while the program runs, default 1),
// bezel (keep the status bar, default 1) and set ("name=n,...": field n of _UpdateData.txt goes
// into the screen's field of that name).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_screen.h"

namespace kiv::app {

class CKivExec {
 public:
  CKivExec() = default;
  virtual ~CKivExec();
  CKivExec(const CKivExec&) = delete;
  CKivExec& operator=(const CKivExec&) = delete;

  int ReadSpec(CKivIni& ini, const char16_t* section);

  // Empties the update file. Always 0.
  std::uint32_t InitExec(const FieldNameMap& fieldNames, KivScreen* screen);
  // Starts the program and waits for its end. The program is a bare name from the program
  // folder or a path inside the terminal's file tree. 1, or 0 when the program did not run: it
  // is refused (its path would be chosen by field values, or it is a host path "/..."), or it
  // could not be started (there is no such program).
  int Exec(const FieldNameMap& fieldNames, KivScreen* screen);
  // Stores the update file's fields into the fields the set pairs name. Always 0.
  std::uint32_t ExitExec(const FieldNameMap& fieldNames, KivScreen* screen);

  // "[section] key" of the first key of the definition too long to be read; empty when it was
  // read whole. The screen does not run such a definition.
  const std::u16string& UnreadableKey() const { return unreadableKey_; }

  const std::u16string& Program() const { return program_; }
  const std::u16string& Argument() const { return argument_; }
  std::uint8_t ReleaseKeys() const { return releaseKeys_; }
  std::uint8_t KeepStatusBar() const { return keepStatusBar_; }

 private:
  struct SetPair {
    std::u16string fieldName;
    std::uint16_t updateField = 0;
  };

  std::u16string program_;
  std::u16string argument_;
  std::vector<SetPair> setPairs_;
  std::uint8_t releaseKeys_ = 1;
  std::uint8_t keepStatusBar_ = 1;
  std::u16string unreadableKey_;
};

class CKivExecMan {
 public:
  CKivExecMan() = default;
  virtual ~CKivExecMan();
  CKivExecMan(const CKivExecMan&) = delete;
  CKivExecMan& operator=(const CKivExecMan&) = delete;

  int ReadSpec(CKivIni& ini, const char16_t* section);
  // The definition "%04d.%s" of control id and name, or of name alone for control 0.
  CKivExec* LookupExec(const char16_t* name, std::uint32_t controlId) const;

 private:
  std::map<std::u16string, std::unique_ptr<CKivExec>> definitions_;
};

// <program folder>\..\WORK\_UpdateData.txt
std::u16string UpdateDataPath();

}  // namespace kiv::app
