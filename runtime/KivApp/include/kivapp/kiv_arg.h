// CKivArg: the argument list of a screen. Filled from a command line, element 0 is the full
// path of the running program.
#pragma once

#include <list>
#include <string>

namespace kiv::app {

class CKivArg {
 public:
  CKivArg() = default;
  virtual ~CKivArg();

  // The program path, then the command line's arguments. Arguments are separated by exactly
  // one blank each (two blanks give an empty argument); one that starts with a double quote
  // runs to the first blank outside quotes and loses that quote and a closing one at its end.
  void SetArgParameter(const char16_t* commandLine);
  // Exactly the given values (no program path); count < 1 leaves the list empty.
  void SetArgParameter(int count, char16_t** values);

  int GetArgCount() const { return static_cast<int>(args_.size()); }
  // Element n, or an empty text when there is none.
  std::u16string GetArg(int n) const;
  // 1 and out = element n, or 0 with out unchanged.
  int GetArg(int n, std::u16string& out) const;
  const std::list<std::u16string>& GetArgList() const { return args_; }

 private:
  std::list<std::u16string> args_;
};

}  // namespace kiv::app
