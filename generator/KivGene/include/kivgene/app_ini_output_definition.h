// One OUTPUT_nn definition of the application INI: where a record goes and the data-server
// request the PC runs for it.
#pragma once

#include <array>
#include <string>

#include "kivgene/app_ini_writer.h"

namespace kiv::gene {

// The command and its four arguments as the data server takes them.
struct DataServerRequest {
  std::u16string command;
  std::array<std::u16string, 4> arguments;  // ARG1 to ARG4
  // The file-append requests name a file and an open mode and never have a fourth argument.
  bool hasArgument4 = true;
};

class CKivGeneOutput {
 public:
  virtual ~CKivGeneOutput() = default;

  // An empty line, "[OUTPUT_nn]", then every key in the order the runtime's reader lists them.
  void Print(AppIniText& out, int number) const;

  std::u16string realtime;
  std::u16string mode;
  std::u16string fileName;
  std::u16string fieldDefinition;
  std::u16string setFields;
  std::u16string where;
  std::u16string destinationFile;
  std::u16string ip;
  std::u16string port;
  DataServerRequest request;
  std::u16string data;
};

}  // namespace kiv::gene
