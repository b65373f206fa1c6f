#include "script.h"

#include <cctype>

namespace kiv::screendriver {
namespace {

// The words of one line; false for an unterminated quote or a bad escape.
bool SplitLine(const std::string& line, std::vector<std::string>& words) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size() || line[i] == '#') return true;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          word.push_back(c);
          continue;
        }
        if (i >= line.size()) return false;
        switch (line[i++]) {
          case '"': word.push_back('"'); break;
          case '\\': word.push_back('\\'); break;
          case 'n': word.push_back('\n'); break;
          case 'r': word.push_back('\r'); break;
          case 't': word.push_back('\t'); break;
          default: return false;
        }
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word.push_back(line[i++]);
    }
    words.push_back(std::move(word));
  }
  return true;
}

}  // namespace

std::optional<Script> ParseScript(const std::string& text, std::string& error) {
  Script script;
  std::size_t number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    ++number;
    std::vector<std::string> words;
    if (!SplitLine(line, words)) {
      error = "line " + std::to_string(number) + ": unterminated text or unknown escape";
      return std::nullopt;
    }
    if (!words.empty()) {
      Step step;
      step.line = number;
      for (char c : words.front()) step.verb.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      step.words.assign(words.begin() + 1, words.end());
      script.steps.push_back(std::move(step));
    }
    start = end + 1;
  }
  return script;
}

}  // namespace kiv::screendriver
