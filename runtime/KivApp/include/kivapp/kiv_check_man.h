// CKivCheckMan: the check rules of a screen by control id (CHECK section: "control id,section"),
// the message text of a failure and the error mode the application chose for it.
#pragma once

#include <cstdint>
#include <string>

#include "common/long_map.h"
#include "kivapp/control_map.h"
#include "kivapp/kiv_check.h"
#include "kivapp/kiv_ini.h"

namespace kiv::app {

class CKivCheckMan {
 public:
  CKivCheckMan() = default;
  virtual ~CKivCheckMan();
  CKivCheckMan(const CKivCheckMan&) = delete;
  CKivCheckMan& operator=(const CKivCheckMan&) = delete;

  int ReadSpec(CKivIni& ini, const char16_t* section);
  CKivCheck* GetAt(std::uint32_t controlId) const { return rules_.GetAt(controlId); }
  const ControlMap<CKivCheck>::Items& GetItems() const { return rules_.GetItems(); }

  // The failure bits of the field's rules; 0 for a field without rules.
  std::uint32_t CheckText(std::uint32_t controlId, const char16_t* text, const kiv::cmn::CMapLongToString& fieldValues);
  // The passed flag; 1 for a field without rules.
  int GetStatus(std::uint32_t controlId) const;
  void SetStatus(std::uint32_t controlId, int flag);
  void ClearStatus();

  // The message of the most important failure among errors, and the one bit it describes (the
  // bits unchanged, and an empty text, when none of them has a message). Messages of a field
  // that is not an edit control (isEdit != 1) are numbered 100 higher.
  std::uint32_t GetErrMsg(std::uint32_t controlId, std::uint32_t errors, std::u16string& text, int isEdit) const;
  // The short result text: the text for "passed" and 0 without bits, else the short text of the
  // most important failure and its bit.
  std::uint32_t GetResultErrMsg(std::uint32_t errors, std::u16string& text) const;
  // The ERRMODE letter for a failure bit: 'n' accept, 'w' warn, 'q' ask; 0 (or any other) error.
  std::uint8_t GetErrMode(std::uint32_t controlId, std::uint32_t errorBit) const;

 private:
  ControlMap<CKivCheck> rules_;
};

}  // namespace kiv::app
