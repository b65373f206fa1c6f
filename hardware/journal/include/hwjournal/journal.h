// The call journal of the hardware stand-ins that programs load by name (the platform laser
// libraries, the imager engines): each records the calls made to it, with their arguments as
// text, so that a test can compare what a library under test asked of the hardware. One journal
// per process, shared by every stand-in the process loaded.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::hwjournal {

// An argument as it is written down: a number in decimal, or a text.
class Arg {
 public:
  Arg(std::int64_t value) : text_(std::to_string(value)) {}  // NOLINT: implicit on purpose
  Arg(std::uint32_t value) : text_(std::to_string(value)) {}
  Arg(std::int32_t value) : text_(std::to_string(value)) {}
  Arg(std::string_view text) : text_(text) {}
  Arg(const char* text) : text_(text) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct Call {
  std::string library;   // "ScanCoreB", "LzrLib"
  std::string function;  // the entry called
  std::vector<std::string> arguments;
  bool operator==(const Call&) const = default;
};

void Record(std::string_view library, std::string_view function, std::initializer_list<Arg> arguments = {});
std::vector<Call> Calls();
// The calls of one library as "Function a b c" lines, the form tables of expected calls use.
std::vector<std::string> Lines(std::string_view library);
void Clear();

}  // namespace kiv::hwjournal
