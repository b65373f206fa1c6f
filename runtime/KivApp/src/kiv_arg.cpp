#include "kivapp/kiv_arg.h"

#include <array>
#include <iterator>
#include <string_view>

#include "platform/process/module.h"

namespace kiv::app {

CKivArg::~CKivArg() = default;

void CKivArg::SetArgParameter(const char16_t* commandLine) {
  args_.clear();
  std::array<char16_t, win::MAX_PATH + 1> program{};
  win::GetModuleFileName(0, program.data(), win::MAX_PATH);
  args_.emplace_back(program.data());

  const std::u16string_view text = commandLine != nullptr ? commandLine : u"";
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = position;
    if (text[position] == u'"') {
      bool insideQuotes = true;
      for (end = position + 1; end < text.size(); ++end) {
        if (text[end] == u'"') {
          insideQuotes = !insideQuotes;
        } else if (text[end] == u' ' && !insideQuotes) {
          break;
        }
      }
    } else {
      end = text.find(u' ', position);
      if (end == std::u16string_view::npos) end = text.size();
    }
    std::u16string_view argument = text.substr(position, end - position);
    if (!argument.empty() && argument.front() == u'"') {
      argument.remove_prefix(1);
      if (!argument.empty() && argument.back() == u'"') argument.remove_suffix(1);
    }
    args_.emplace_back(argument);
    position = end + 1;  // exactly one blank ends an argument
  }
}

void CKivArg::SetArgParameter(int count, char16_t** values) {
  args_.clear();
  for (int i = 0; i < count; ++i) args_.emplace_back(values[i] != nullptr ? values[i] : u"");
}

std::u16string CKivArg::GetArg(int n) const {
  std::u16string out;
  GetArg(n, out);
  return out;
}

int CKivArg::GetArg(int n, std::u16string& out) const {
  if (n < 0 || n >= GetArgCount()) return 0;
  out = *std::next(args_.begin(), n);
  return 1;
}

}  // namespace kiv::app
