/*
 * Sets one key in a settings file by rebuilding the file's whole text. The entry point refuses
 * arguments that would break the line format, then lets the locked update hand it the current
 * bytes. These are cut into lines, copied out with the key's line replaced or added, and encoded
 * again. The result is UTF-16LE with its mark whatever the old encoding was, so an 8-bit file
 * changes form at its first write.
 */
#include "common/profile_writer.h"

#include <string>
#include <string_view>
#include <vector>

#include "../line_pieces.h"
#include "platform/codepage/codepage.h"
#include "platform/files/locked_update.h"
#include "platform/machine/machine.h"
#include "platform/text/utf16le.h"
#include "settings_rewrite.h"

namespace kiv::cmn {
namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

// A line break in any part would start a line of its own when the file is read back. A key with
// '=' would end at the wrong place, and one that starts with '[' would pass for a section header.
bool IsWritable(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  return key.find(u'=') == std::u16string_view::npos && !key.starts_with(u'[');
}

// The file's lines as the terminal reads them: UTF-16LE after FF FE, else ANSI converted line
// by line; each cut at its first NUL, its LF and its last CR. A final line feed starts no line.
std::vector<std::u16string> ReadLines(const std::string& bytes) {
  std::vector<std::u16string> lines;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    const std::u16string text = kiv::utf16le::FromBytes(std::string_view(bytes).substr(2));
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t lf = text.find(u'\n', start);
      // The range takes in the line feed, so the next line starts right after it: in a 3-unit text
      // with the feed at 1, the ranges are 0 to 2 and 2 to 3.
      const std::size_t end = lf == std::u16string::npos ? text.size() : lf + 1;
      lines.emplace_back(detail::LineText(text.data() + start, end - start));
      start = end;
    }
  } else {
    for (std::size_t start = 0; start < bytes.size();) {
      const std::size_t lf = bytes.find('\n', start);
      const std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
      lines.push_back(kiv::codepage::AnsiToUtf16(detail::LineText(bytes.data() + start, end - start)));
      start = end;
    }
  }
  return lines;
}

// One pass over the lines with three flags. Header and key are compared exactly, case and spaces
// included, so "key =1" is not a line of "key". Each line copied gets CR LF, even a last one that
// had no line end.
std::u16string Rewrite(const std::string* current, std::u16string_view section, std::u16string_view key,
                       std::u16string_view value) {
  const std::u16string header = u"[" + std::u16string(section) + u"]";
  const std::u16string prefix = std::u16string(key) + u"=";
  const std::u16string keyLine = prefix + std::u16string(value);
  if (current == nullptr) return header + std::u16string(kLineEnd) + keyLine + std::u16string(kLineEnd);

  const std::vector<std::u16string> lines = ReadLines(*current);
  std::u16string text;
  bool inSection = false;
  bool sectionFound = false;
  bool keyWritten = false;
  for (const std::u16string& line : lines) {
    std::u16string_view out = line;
    if (line.starts_with(u'[')) {
      if (line == header) {
        inSection = true;
        sectionFound = true;
      } else {
        // The key goes at the end of its section.
        if (inSection && !keyWritten) {
          // Another header closes the section without the key having been seen, so its line goes
          // in before that header is copied.
          text += keyLine;
          text += kLineEnd;
          keyWritten = true;
        }
        inSection = false;
      }
    } else if (inSection && line.starts_with(prefix)) {
      // Each further line of the same key in the section is replaced as well, so duplicates end up
      // with the same value.
      out = keyLine;
      keyWritten = true;
    }
    text += out;
    text += kLineEnd;
  }
  // The section was the last one in the file, so no later header triggered the insertion.
  if (inSection && !keyWritten) {
    text += keyLine;
    text += kLineEnd;
  } else if (!sectionFound) {
    // An empty line sets the new section off from the text before it. An existing but empty file
    // gets this line too, while a file made from nothing starts at the header.
    text += kLineEnd;
    text += header;
    text += kLineEnd;
    text += keyLine;
    text += kLineEnd;
  }
  return text;
}

}  // namespace

namespace detail {

std::string RewriteSettings(const std::string* current, std::u16string_view section, std::u16string_view key,
                            std::u16string_view value) {
  return "\xFF\xFE" + kiv::utf16le::ToBytes(Rewrite(current, section, key, value));
}

}  // namespace detail

int WritePrivateProfileString(const char16_t* section, const char16_t* key, const char16_t* value,
                              const char16_t* file) {
  if (section == nullptr || key == nullptr || value == nullptr || file == nullptr) return 0;
  if (!IsWritable(section, key, value)) return 0;
  const auto host = kiv::machine::ToHostPath(file);
  if (!host) return 0;
  // The new content is worked out inside the update, from the bytes it passes in, not from an
  // earlier read that might be out of date.
  const int error = kiv::lockedupdate::Update(*host, [&](const std::string* current, std::string& next) {
    next = detail::RewriteSettings(current, section, key, value);
    return true;
  });
  return error == 0 ? 1 : 0;
}

}  // namespace kiv::cmn
