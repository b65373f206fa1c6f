// The select definitions of a screen: a field with a select name fills other fields from one
// row of that master sheet, which the data server looks up by the field's value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {

class CKivGeneSelect {
 public:
  virtual ~CKivGeneSelect() = default;

  std::int32_t controlId = 0;
  bool realtime = false;
  bool loopStatus = false;
  std::u16string fileName;
  std::u16string ip;
  std::u16string port;
  std::u16string command;
  std::u16string argument1;
  std::u16string argument2;
  std::u16string set;  // "<control id>=<0-based master column>", joined by ","
  std::u16string error;
};

class CKivGeneSelectMan {
 public:
  // One definition a control with a select name, in screen order; marks each master sheet read
  // as used, so that it is sent to the terminals.
  void Create(const CKivGeneMan& model);
  // "[SELECT]", its list, an empty line, then each "[SELECT_nnnn]" section and an empty line.
  void Print(AppIniText& out) const;

  const std::vector<std::unique_ptr<CKivGeneSelect>>& Selects() const { return selects_; }

 private:
  std::vector<std::unique_ptr<CKivGeneSelect>> selects_;
};

}  // namespace kiv::gene
