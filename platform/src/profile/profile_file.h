// The text of one INI file as the profile functions see it: lines in file order, each read
// once into its kind, name and value. Edits touch only the lines they change; every other
// line is written back byte for byte, so a write never re-encodes text it did not set.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/types.h"

namespace kiv::profile {

enum class Encoding { Ansi, Utf16Le };

class ProfileFile {
 public:
  // A file that starts with FF FE is UTF-16LE, any other is ANSI in `codePage`.
  static ProfileFile Parse(std::string_view bytes, win::UINT codePage);
  // What a write creates when the file does not exist yet: an ANSI file.
  static ProfileFile Empty(win::UINT codePage);

  std::string Serialize() const;
  Encoding encoding() const { return encoding_; }

  // Section names in file order, each once; the unnamed part before the first section is none.
  std::vector<std::u16string> SectionNames() const;
  bool HasSection(std::u16string_view section) const;
  // Key names of the section (sections of one name count as one), duplicates kept.
  std::vector<std::u16string> KeyNames(std::u16string_view section) const;
  // The section's entries as "key=value" (value as written, quotes kept).
  std::vector<std::u16string> SectionEntries(std::u16string_view section) const;
  // The value of the first such key: trimmed, one pair of surrounding quotes removed.
  std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;

  // What Value() finds for every section and key, by their upper-case names (the names compare
  // without regard to case), for a file that is looked up many times.
  using ValueIndex = std::unordered_map<std::u16string, std::unordered_map<std::u16string, std::u16string>>;
  ValueIndex IndexValues() const;

  void SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void DeleteKey(std::u16string_view section, std::u16string_view key);
  void DeleteSection(std::u16string_view section);
  // Replaces every entry of the section with `entries` (lines as given).
  void ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& entries);

 private:
  enum class Kind { Blank, Comment, Section, Entry };
  struct Line {
    Kind kind = Kind::Blank;
    std::u16string name;   // section name or key, trimmed
    std::u16string value;  // entry value, trimmed and unquoted
    std::u16string text;   // the whole line as text
    std::string raw;       // the line's bytes as read; empty for a line made here
    std::string eol;       // its line break as read
    bool edited = false;
  };

  static Line Classify(std::u16string text);
  static Line Made(std::u16string text);
  // Calls f(index) for each line inside the sections named `section` (headers excluded).
  template <class F>
  void ForEachLineIn(std::u16string_view section, F f) const;
  std::optional<std::size_t> FirstHeader(std::u16string_view section) const;
  std::size_t EndOfSectionContent(std::size_t header) const;
  // Removes the section's entries named `key`, or all its entries when `key` is null.
  void EraseEntries(std::u16string_view section, const std::u16string_view* key);
  void Insert(std::size_t at, Line line);
  void Append(Line line);

  Encoding encoding_ = Encoding::Ansi;
  win::UINT codePage_ = 0;
  std::string prefix_;  // the byte-order mark of a UTF-16LE file
  std::vector<Line> lines_;
};

// Trims blanks and tabs, the white space of INI names and values.
std::u16string_view TrimBlanks(std::u16string_view s);

}  // namespace kiv::profile
