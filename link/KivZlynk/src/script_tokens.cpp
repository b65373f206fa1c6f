#include "kivzlynk/script_tokens.h"

#include <algorithm>
#include <vector>

#include "kivzlynk/link_errors.h"
#include "platform/codepage/codepage.h"

namespace kiv::zly {
namespace {

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

std::size_t SkipNameSpace(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsNameSpace(text[pos])) ++pos;
  return pos;
}

bool IsDisplayLetter(char c) { return c == 'P' || c == 'p'; }

// The display command runs to the end of the line unless its text is quoted; a text that ends
// with a slash gives its last two characters back so that an appended "//" is read as the end
// command.
void CutDisplayCommand(std::string_view line, std::size_t body, CommandToken& out) {
  const std::size_t textStart = SkipBlanks(line, body + 1);
  if (textStart < line.size() && line[textStart] == '"') {
    const std::size_t close = line.find('"', textStart + 1);
    const std::size_t end = close == std::string_view::npos ? line.size() : close + 1;
    out.text = std::string(line.substr(body, end - body));
    out.next = end;
    return;
  }
  out.text = std::string(line.substr(body));
  out.next = line.size();
  if (out.text.back() == '/') {
    out.text.resize(out.text.size() - 2);
    out.next = body + out.text.size();
  }
}

}  // namespace

bool EndsWithSeparator(std::string_view text) {
  const win::UINT cp = kiv::codepage::Ansi();
  bool separator = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (kiv::codepage::IsLeadByte(b, cp) && i + 1 < text.size()) {
      ++i;
      separator = false;
    } else {
      separator = b == '\\';
    }
  }
  return separator;
}

bool IsNameSpace(char c) { return c == ' ' || c == '\t'; }

int NextCommand(std::string_view line, std::size_t from, CommandToken& out) {
  out = CommandToken{};
  const std::size_t slash = from < line.size() ? line.find('/', from) : std::string_view::npos;
  if (slash == std::string_view::npos) {
    out.next = line.size();
    return kNormalEnding;
  }
  const std::size_t body = slash + 1;
  if (body < line.size() && IsDisplayLetter(line[body])) {
    if (body + 1 >= line.size()) return kParameterError;
    CutDisplayCommand(line, body, out);
  } else {
    // The end command "//" keeps its second slash and runs to the next slash after the pair.
    const bool endCommand = body < line.size() && line[body] == '/';
    std::size_t end = line.find('/', endCommand ? body + 1 : body);
    if (end == std::string_view::npos) end = line.size();
    out.text = std::string(line.substr(body, end - body));
    out.next = end;
    // "dir\/" in a script means "dir" followed by the next command; a backslash after a blank
    // or as the second byte of a double-byte character stays.
    const std::size_t n = out.text.size();
    if (end < line.size() && n >= 1 && out.text[n - 1] == '\\' &&
        (n < 2 || out.text[n - 2] != ' ') && EndsWithSeparator(out.text)) {
      out.text.pop_back();
    }
  }
  if (out.text.size() + 1 > kMaxCommandLength) return kParameterError;
  return kNormalEnding;
}

int ParseNameList(std::string_view text, char commandLetter, std::string& out) {
  out.clear();
  std::vector<std::string_view> names;
  std::size_t pos = 0;
  while (true) {
    if (pos < text.size() && text[pos] == '"') {
      const std::size_t close = text.find('"', pos + 1);
      const std::size_t end = close == std::string_view::npos ? text.size() : close;
      names.push_back(text.substr(pos + 1, end - pos - 1));
      pos = close == std::string_view::npos ? text.size() : close + 1;
    } else {
      pos = SkipNameSpace(text, pos);
      if (pos >= text.size()) break;
      const std::size_t end = std::min(text.find(' ', pos), text.size());
      names.push_back(text.substr(pos, end - pos));
      pos = end;
    }
    pos = SkipNameSpace(text, pos);
    if (pos >= text.size()) break;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += "::";
    out += names[i];
  }
  if (names.empty()) return kParameterError;
  if (commandLetter == 'S' || commandLetter == 'R') {
    if (names.size() > 1) out.replace(out.size() - names.back().size() - 2, 2, "##");
    const std::size_t n = out.size();
    if (n >= 1 && EndsWithSeparator(out)) out.pop_back();
  }
  return kNormalEnding;
}

bool CheckOptionLetters(std::string_view flags, char commandLetter) {
  std::string_view allowed;
  switch (commandLetter) {
    case 'S':
    case 'R': allowed = "ORU"; break;
    case 'A': allowed = "SR"; break;
    case 'X': allowed = "HRAS"; break;
    default: return false;
  }
  const std::size_t last = flags.find_last_not_of(' ');
  const std::string_view letters = last == std::string_view::npos ? std::string_view{} : flags.substr(0, last + 1);
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (allowed.find(letters[i]) == std::string_view::npos) return false;
    if (letters.find(letters[i], i + 1) != std::string_view::npos) return false;
  }
  return true;
}

std::size_t CountQuotes(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '"')); }

int GetWord(std::string_view text, std::string& out, std::size_t* consumed) {
  out.clear();
  const std::size_t start = SkipBlanks(text, 0);
  if (start >= text.size()) return 1;
  std::size_t end = 0;
  if (text[start] == '"') {
    const std::size_t close = text.find('"', start + 1);
    if (close == std::string_view::npos) return 1;
    out = std::string(text.substr(start + 1, close - start - 1));
    end = close + 1;
  } else {
    end = std::min(text.find(' ', start), text.size());
    out = std::string(text.substr(start, end - start));
  }
  if (consumed != nullptr) *consumed = end;
  return 0;
}

void GetDisplayText(std::string_view text, std::string& out) {
  const std::size_t start = SkipBlanks(text, 0);
  if (start < text.size() && text[start] == '"') {
    const std::size_t close = text.find('"', start + 1);
    const std::size_t end = close == std::string_view::npos ? text.size() : close;
    out = std::string(text.substr(start + 1, end - start - 1));
    return;
  }
  out = std::string(text.substr(std::min(start, text.size())));
}

int GetScriptName(std::string_view text, std::string& out) {
  out.clear();
  const std::size_t start = SkipBlanks(text, 0);
  if (start >= text.size()) return 1;
  if (text[start] == '"') return GetWord(text, out);
  out = std::string(text.substr(start));
  return 0;
}

}  // namespace kiv::zly
