// KivDBCmd: asks the data server to process one terminal's uploaded files and waits for it.
// Started as "KivDBCmd GGG_TTT [addpath]" by the link program from their shared folder; its
// exit code is the code the data server closes it with (0), 9001 without an argument, 9002
// when no data server runs or it goes away before answering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::dbcmd {

inline constexpr std::uint32_t kNoArgument = 9001;
inline constexpr std::uint32_t kNoDataServer = 9002;

class CKivDBCmdApp {
 public:
  CKivDBCmdApp();
  // Runs the request; the program's exit code.
  std::uint32_t InitInstance(const std::vector<std::u16string>& arguments);
};

}  // namespace kiv::dbcmd
