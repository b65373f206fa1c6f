#include "kivlink/link_scripts.h"

#include <algorithm>
#include <cctype>

namespace kiv::link {
namespace {

// Text-mode reading: CR LF is one line end.
std::string WithoutCarriageReturns(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

std::vector<std::string_view> Split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(separator, start);
    parts.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Positions of the last backslash that is a separator (not the trail byte of a double-byte
// character of code page 932).
std::size_t LastSeparator(std::string_view path) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;  // lead byte: the next byte belongs to it
    } else if (c == '\\') {
      last = i;
    }
  }
  return last;
}

std::string_view NamePart(std::string_view path) {
  const std::size_t at = LastSeparator(path);
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

std::string_view FolderPart(std::string_view path) {
  const std::size_t at = LastSeparator(path);
  return at == std::string_view::npos ? std::string_view() : path.substr(0, at);
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The script language has no escape: a name cannot hold a quote or a slash.
bool Carriable(std::string_view name) { return !name.empty() && name.find_first_of("\"/") == std::string_view::npos; }

}  // namespace

std::string PrepareWorkingScript(std::string_view source, std::string_view programFolder) {
  constexpr std::size_t kPiece = 259;
  const std::string text = WithoutCarriageReturns(source);
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    // One read: up to 259 characters, or through the line feed.
    const std::size_t feed = text.find('\n', at);
    const std::size_t end = std::min(feed == std::string::npos ? text.size() : feed + 1, at + kPiece);
    std::string piece = text.substr(at, end - at);
    at = end;
    if (const std::size_t cd = piece.find("%CD%"); cd != std::string::npos) piece.replace(cd, 4, programFolder);
    for (const char c : piece) {
      if (c == '\n') out += '\r';
      out += c;
    }
  }
  return out + "/B";
}

std::optional<CommandScript> TranslateCommandFile(std::string_view bytes, std::string_view stagingFolder) {
  CommandScript result;
  const std::string text = WithoutCarriageReturns(bytes);
  for (std::string_view line : Split(text, '\n')) {
    if (line.empty()) continue;
    const std::vector<std::string_view> fields = Split(line, ',');
    const std::string_view verb = fields[0];
    const auto expect = [&](std::size_t count) {
      return fields.size() == count && std::all_of(fields.begin() + 1, fields.end(), Carriable);
    };
    if (SameNoCase(verb, "MKDIR")) {
      if (!expect(2)) return std::nullopt;
      result.script += "/K " + Quoted(fields[1]) + "\r\n";
    } else if (SameNoCase(verb, "FUNC")) {
      // A name holding "::" would reach the terminal as a name and an argument.
      if (!expect(2) || fields[1].find("::") != std::string_view::npos) return std::nullopt;
      result.script += "/Q " + Quoted(fields[1]) + "\r\n";
    } else if (SameNoCase(verb, "PC2CEEX")) {
      if (!expect(3)) return std::nullopt;
      result.script += "/SO " + Quoted(fields[1]) + " " + Quoted(fields[2]) + "\r\n";
    } else if (SameNoCase(verb, "PC2CE")) {
      if (!expect(3)) return std::nullopt;
      const std::string_view name = NamePart(fields[2]);
      if (name.empty()) return std::nullopt;
      std::string source(fields[1]);
      if (!SameNoCase(NamePart(fields[1]), name)) {
        source = std::string(stagingFolder) + "\\" + std::to_string(result.staged.size() + 1) + "\\" + std::string(name);
        result.staged.push_back({std::string(fields[1]), source});
      }
      const std::string_view folder = FolderPart(fields[2]);
      result.script += "/SO " + Quoted(source) + " " + Quoted(folder.empty() ? "\\" : folder) + "\r\n";
    } else {
      return std::nullopt;
    }
  }
  result.script += "/B\r\n";
  return result;
}

}  // namespace kiv::link
