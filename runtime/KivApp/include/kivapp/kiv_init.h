// Initial values: each field's value for the first record after the screen starts, and for
// every later record (a literal, a system variable, or $SAME and its steps on the previous
// value). From the INIT section: entries "control id,first value,repeat value", in file order.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_screen.h"

namespace kiv::app {

class CKivInit {
 public:
  // Refreshed by the clock timer.
  static constexpr std::uint16_t kClockFlag = 0x1;

  CKivInit() = default;
  CKivInit(std::uint16_t controlId, std::u16string firstValue, std::u16string repeatValue)
      : controlId_(controlId), firstValue_(std::move(firstValue)), repeatValue_(std::move(repeatValue)) {}
  virtual ~CKivInit();
  CKivInit(const CKivInit&) = default;
  CKivInit& operator=(const CKivInit&) = default;

  // The field's new value from its current one; entry 0 is the first record after the start.
  // Always 1.
  int GetText(const char16_t* current, std::u16string& out, int entry, const KivScreen* screen) const;

  std::uint16_t ControlId() const { return controlId_; }
  std::uint16_t Flags() const { return flags_; }
  void SetFlags(std::uint16_t flags) { flags_ = flags; }
  const std::u16string& FirstValue() const { return firstValue_; }
  const std::u16string& RepeatValue() const { return repeatValue_; }

 private:
  std::uint16_t controlId_ = 0;
  std::uint16_t flags_ = 0;
  std::u16string firstValue_;
  std::u16string repeatValue_;
};

class CKivInitMan {
 public:
  CKivInitMan() = default;
  virtual ~CKivInitMan();
  CKivInitMan(const CKivInitMan&) = delete;
  CKivInitMan& operator=(const CKivInitMan&) = delete;

  // Appends one definition per entry; two entries for one control both stay. Always 1.
  int ReadSpec(CKivIni& ini, const char16_t* section);
  const std::list<std::unique_ptr<CKivInit>>& GetList() const { return inits_; }

 private:
  std::list<std::unique_ptr<CKivInit>> inits_;
};

}  // namespace kiv::app
