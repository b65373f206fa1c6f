#include "platform/text/commandline.h"

namespace kiv::process {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool NeedsQuotes(std::u16string_view s) {
  return s.empty() || s.find_first_of(u" \t\n\v\"") != std::u16string_view::npos;
}

// The arguments of line from position i on, appended to argv.
void AppendArguments(std::u16string_view line, std::size_t i, std::vector<std::u16string>& argv) {
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    std::u16string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == u'\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == u'"') {
        arg.append(backslashes / 2, u'\\');
        if (backslashes % 2 == 1) {
          arg += u'"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          arg += u'"';  // "" inside quotes: a literal quote, still quoted
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(backslashes, u'\\');
        if (i < line.size() && (quoted || !IsBlank(line[i]))) arg += line[i++];
      }
    }
    argv.push_back(std::move(arg));
  }
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> argv;
  std::size_t i = 0;
  std::u16string program;
  bool quoted = false;
  for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
    if (line[i] == u'"')
      quoted = !quoted;
    else
      program += line[i];
  }
  argv.push_back(std::move(program));
  AppendArguments(line, i, argv);
  return argv;
}

std::vector<std::u16string> SplitArguments(std::u16string_view line) {
  std::vector<std::u16string> arguments;
  AppendArguments(line, 0, arguments);
  return arguments;
}

std::u16string QuoteArgument(std::u16string_view argument) {
  if (!NeedsQuotes(argument)) return std::u16string(argument);
  std::u16string out = u"\"";
  std::size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes only escape when a quote follows them.
    out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, u'\\');
  out += u'"';
  return out;
}

std::u16string QuoteProgramName(std::u16string_view program) {
  // A program name cannot contain quotes; its backslashes are literal even before the closing one.
  if (!NeedsQuotes(program)) return std::u16string(program);
  return u"\"" + std::u16string(program) + u"\"";
}

std::u16string JoinArguments(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += u' ';
    line += QuoteArgument(arguments[i]);
  }
  return line;
}

std::u16string JoinCommandLine(const std::vector<std::u16string>& argv) {
  std::u16string line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) line += u' ';
    line += i == 0 ? QuoteProgramName(argv[i]) : QuoteArgument(argv[i]);
  }
  return line;
}

}  // namespace kiv::process
