// Windows command lines: one string that the started program splits itself. Splitting follows
// the Microsoft C runtime, because the system's programs receive their arguments that way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::process {

// argv of a command line. The program name (first element) ends at the first blank or tab
// outside quotes, quotes removed, backslashes literal. Later arguments: blanks and tabs outside
// quotes separate; 2n backslashes before a quote give n backslashes and the quote opens or
// closes quoting; 2n+1 give n backslashes and a literal quote; "" inside quotes gives a literal
// quote; other backslashes are literal.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);
// The arguments of a terminal's command line, which holds no program name: every element is
// split as a later argument above.
std::vector<std::u16string> SplitArguments(std::u16string_view arguments);

// One argument quoted so that SplitCommandLine gives it back unchanged (not for the program
// name, which QuoteProgramName quotes).
std::u16string QuoteArgument(std::u16string_view argument);
std::u16string QuoteProgramName(std::u16string_view program);

// The command line of argv: each element quoted and joined by blanks.
std::u16string JoinCommandLine(const std::vector<std::u16string>& argv);
// The command line of arguments alone, as a terminal passes them.
std::u16string JoinArguments(const std::vector<std::u16string>& arguments);

}  // namespace kiv::process
