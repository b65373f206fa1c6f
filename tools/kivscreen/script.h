// The screen driver's scripts: one step per line, words separated by blanks, a text in double
// quotes (\" \\ \n \r \t inside), '#' to the end of the line a comment. See the README.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kiv::screendriver {

struct Step {
  std::size_t line = 0;  // 1-based, for messages
  std::string verb;      // lower case
  std::vector<std::string> words;  // UTF-8, quotes removed
};

struct Script {
  std::vector<Step> steps;
};

// The steps of a script text; an error names the line (and nothing is returned).
std::optional<Script> ParseScript(const std::string& text, std::string& error);

}  // namespace kiv::screendriver
