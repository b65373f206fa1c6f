// KivFLink: the upload trigger, started by the data-sending side with "/T" as its second
// argument. It asks the link program to pass this terminal's uploaded files to the data server
// and ends with the code the link program closes it with: KivDBCmd's exit code. 12001: fewer
// than two arguments; 12007: the second is not "/T"; 12008: no link program runs, or it goes
// away before answering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::flink {

inline constexpr std::uint32_t kTooFewArguments = 12001;
inline constexpr std::uint32_t kNotUpload = 12007;
inline constexpr std::uint32_t kNoLinkProgram = 12008;

class CKivFLinkApp {
 public:
  CKivFLinkApp();
  // Runs the request; the program's exit code.
  std::uint32_t InitInstance(const std::vector<std::u16string>& arguments);
};

}  // namespace kiv::flink
