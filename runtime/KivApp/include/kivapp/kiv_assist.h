// Input assists: what the user typed or scanned is completed before it is stored and checked
// (leading zeros added or cut, a short date completed, a time padded). From the ASSIST section:
// entries "control id,kind,width,decimals".
#pragma once

#include <cstdint>
#include <string>

#include "kivapp/control_map.h"
#include "kivapp/kiv_ini.h"

namespace kiv::app {

class CKivAssist {
 public:
  enum Kind : int { kNone = 0, kZeroPad = 1, kZeroCut = 2, kDatePad = 3, kTimePad = 4 };

  CKivAssist() = default;
  CKivAssist(int kind, int width, int decimals) : kind_(kind), width_(width), decimals_(decimals) {}
  virtual ~CKivAssist();
  CKivAssist(const CKivAssist&) = default;
  CKivAssist& operator=(const CKivAssist&) = default;

  // Always 1. A completion that does not give a valid number, date or time keeps the text.
  int GetText(const char16_t* text, std::u16string& out) const;

  int Kind() const { return kind_; }
  int Width() const { return width_; }
  int Decimals() const { return decimals_; }

 private:
  int kind_ = kNone;
  int width_ = 0;
  int decimals_ = 0;
};

class CKivAssistMan {
 public:
  CKivAssistMan() = default;
  virtual ~CKivAssistMan();
  CKivAssistMan(const CKivAssistMan&) = delete;
  CKivAssistMan& operator=(const CKivAssistMan&) = delete;

  int ReadSpec(CKivIni& ini, const char16_t* section);
  CKivAssist* GetAt(std::uint32_t controlId) const { return rules_.GetAt(controlId); }
  // Always 1; a field without an assist gets the text unchanged.
  int GetText(std::uint32_t controlId, const char16_t* text, std::u16string& out) const;

 private:
  ControlMap<CKivAssist> rules_;
};

}  // namespace kiv::app
