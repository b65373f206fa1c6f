// The text of one application INI and its file. Sections are assembled in memory and the
// file is written in one go: UTF-16LE behind the FF FE mark, every line ended by CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kivgene/sheet.h"

namespace kiv::gene {

// The terminal's INI reader takes at most this many characters of a line (a buffer of 1024):
// the rest of a longer line would read as a line of its own.
inline constexpr std::size_t kTerminalLineLimit = 1023;

class AppIniText {
 public:
  void Line(std::u16string_view line);
  void EmptyLine() { Line(u""); }
  // "[name]"
  void Header(std::u16string_view name);
  // "key=value", no blanks around "=".
  void Key(std::u16string_view key, std::u16string_view value);
  // "%02d=%s": one entry of a numbered list.
  void Numbered(int number, std::u16string_view value);

  const std::u16string& Text() const { return text_; }
  // The file's bytes: the byte-order mark, then the text as UTF-16LE.
  std::string Bytes() const;

  // The key (or the beginning) of the first line longer than kTerminalLineLimit, if any.
  const std::optional<std::u16string>& Overlong() const { return overlong_; }

 private:
  void Note(std::u16string_view key, std::size_t length);
  std::u16string text_;
  std::optional<std::u16string> overlong_;
};

// Replaces the file with the text through the generator's output opener: 0, createError when
// it cannot be created, writeError when a write fails or a line is longer than the terminal
// reads (the trace names its key; the old file then stays).
std::int32_t WriteIniText(const std::u16string& windowsPath, const AppIniText& text, std::int32_t createError,
                          std::int32_t writeError);

// Replaces the file (Windows path text) with the text's bytes: 0, 3007 when the file cannot
// be created, 3008 when a write or the close fails (what was written stays).
std::int32_t KivGene_WriteAppIniFile(std::u16string_view windowsPath, const AppIniText& text);

// Writes the sheet's application INI, <SHEETNAME>.ini in the current type's folder, whose last
// level is made when missing: 0, 3007 or 3008 as above.
std::int32_t KivGene_WriteAppIni(const CKivSheet& sheet, const AppIniText& text);

}  // namespace kiv::gene
