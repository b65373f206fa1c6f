// Display formats: how a stored value is shown (thousands separators, date and time patterns,
// colons in a time); the stored value keeps the raw text. From the FORMAT section, whose WEEK
// key must stand before the numbered entries "control id,kind,pattern".
#pragma once

#include <cstdint>
#include <string>

#include "kivapp/control_map.h"
#include "kivapp/kiv_ini.h"

namespace kiv::app {

class CKivFormat {
 public:
  enum Kind : int { kNone = 0, kComma = 1, kDate = 2, kTime = 3, kClock = 4 };

  CKivFormat() = default;
  CKivFormat(int kind, std::u16string pattern) : kind_(kind), pattern_(std::move(pattern)) {}
  virtual ~CKivFormat();
  CKivFormat(const CKivFormat&) = default;
  CKivFormat& operator=(const CKivFormat&) = default;

  // 1, or the result of the number or date formatter (0 when it could not format).
  int GetText(const char16_t* text, std::u16string& out) const;

  int Kind() const { return kind_; }
  const std::u16string& Pattern() const { return pattern_; }

 private:
  int kind_ = kNone;
  std::u16string pattern_;
};

class CKivFormatMan {
 public:
  CKivFormatMan() = default;
  virtual ~CKivFormatMan();
  CKivFormatMan(const CKivFormatMan&) = delete;
  CKivFormatMan& operator=(const CKivFormatMan&) = delete;

  // Sets the process's week-day names from WEEK when it is not empty. Always 1.
  int ReadSpec(CKivIni& ini, const char16_t* section);
  CKivFormat* GetAt(std::uint32_t controlId) const { return rules_.GetAt(controlId); }
  // Always 1; a field without a format gets the text unchanged.
  int GetText(std::uint32_t controlId, const char16_t* text, std::u16string& out) const;

 private:
  ControlMap<CKivFormat> rules_;
};

}  // namespace kiv::app
