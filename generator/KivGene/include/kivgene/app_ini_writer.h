// The text of one application INI and its file. Sections are assembled in memory and the
// file is written in one go: UTF-16LE behind the FF FE mark, every line ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kivgene/sheet.h"

namespace kiv::gene {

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

 private:
  std::u16string text_;
};

// Replaces the file (Windows path text) with the text's bytes: 0, 3007 when the file cannot
// be created, 3008 when a write or the close fails (what was written stays).
std::int32_t KivGene_WriteAppIniFile(std::u16string_view windowsPath, const AppIniText& text);

// Writes the sheet's application INI, <SHEETNAME>.ini in the current type's folder, whose last
// level is made when missing: 0, 3007 or 3008 as above.
std::int32_t KivGene_WriteAppIni(const CKivSheet& sheet, const AppIniText& text);

}  // namespace kiv::gene
