// The generator program: a windowless application that does its whole job at start-up and
// ends with the result as its exit code.
#pragma once

#include <cstdint>

namespace kiv::gene {

class CKivGeneApp {
 public:
  // Sets the trace switch from the trace folder of the machine.
  CKivGeneApp();
  virtual ~CKivGeneApp() = default;

  // Reads the settings and runs the generation for argv[1] (3001 without an argument). Returns
  // false: no message loop follows.
  bool InitInstance(int argc, char** argv);
  // The exit code of the run.
  std::int32_t ExitInstance() const { return exitCode_; }

 private:
  std::int32_t exitCode_ = 0;
};

}  // namespace kiv::gene
