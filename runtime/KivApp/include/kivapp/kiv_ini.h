// CKivIni: the terminal's streaming INI reader. One reader holds one open file and reads it
// forward; a key is looked up by scanning on from where the last read stopped and only then
// from the top of the current section, so managers that read their keys in file order never
// scan a line twice. Section and key names compare exactly, letter case included.
//
// Positions are byte offsets of the open file. A file starting with FF FE is UTF-16LE; any
// other is 8-bit text of the machine's code page.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::app {

class CKivIni {
 public:
  // GetValue's result for a key whose line is longer than the reader takes (1023 characters):
  // the value is never used cut; the key counts as missing and the runtime's log says why.
  static constexpr int kValueTooLong = -2;

  CKivIni() = default;
  virtual ~CKivIni();
  CKivIni(const CKivIni&) = delete;
  CKivIni& operator=(const CKivIni&) = delete;

  // path is Windows path text; a file already open is closed first. 1 when open; 0 after the
  // failure box ("IniFile Open Error").
  int Open(const char16_t* path);
  // 1, or 0 when no file is open.
  int Close();
  // Seeks to position; returns the new position (0 with no file).
  int SetPosition(int position);

  // Reads on to the next section header; name is empty at the end of the file.
  int NextSection(std::u16string& name);
  // Reads on to the next key line of the current section; key and value are empty at the end
  // of the section (the header is left to be read again) or of the file. A key line longer than
  // the reader takes gives its key with an empty value, and ValueTooLong() tells so.
  int NextKey(std::u16string& key, std::u16string& value);
  bool ValueTooLong() const { return valueTooLong_; }
  // The log line for a key whose line was too long to be read whole, and the note of it that
  // FirstDropped and TakeDropped give: the key of section (the current one when none is named).
  void LogValueTooLong(std::u16string_view key, std::u16string_view section = {});
  const char16_t* GetCurrentSection() const { return currentName_.c_str(); }

  // start < 0: from where the file stands. Position behind the header or key line, -1 when
  // the file (or section) ends first, 0 with no file.
  int FindSection(int start, const char16_t* name);
  int FindKey(int start, const char16_t* key, std::u16string& value);

  // Makes name the current section: its position (>= 0), -1 when missing (the current and
  // previous sections stay), 0 with no file.
  int MoveSection(const char16_t* name);
  // The same through FindSection: 1 when name was already current or previous.
  int SetSection(const char16_t* name);

  // Each returns the position behind the key's line, -1 when the key is missing (the result is
  // then the default), kValueTooLong when its line is too long (the default too, and a log
  // line), 0 with no file (the result then empty or 0).
  int GetValue(const char16_t* key, const char16_t* defaultText, std::u16string& value);
  int GetValue(const char16_t* key, std::uint32_t defaultValue, std::uint32_t& value);
  int GetValue(const char16_t* key, std::int32_t defaultValue, std::int32_t& value);
  int GetValue(const char16_t* key, std::uint16_t defaultValue, std::uint16_t& value);
  int GetValue(const char16_t* key, std::uint8_t defaultValue, std::uint8_t& value);
  // Comma lists appended to the caller's list up to the first empty item.
  int GetValue(const char16_t* key, const char16_t* defaultText, std::vector<std::uint16_t>& list);
  int GetValue(const char16_t* key, const char16_t* defaultText, std::list<std::u16string>& list);

  // Keys dropped for their length since the file was opened. Whatever reads a definition marks
  // the count before and takes the keys dropped while it read: it refuses what they would have
  // shaped, and names them ("[section] key") to the user. Keys nobody takes are the screen's.
  std::size_t DroppedKeyCount() const { return dropped_.size(); }
  // "[section] key" of the first key dropped since mark (of that section only, when one is
  // named) that nobody took yet; empty when none was. FirstDropped only looks; TakeDropped
  // takes every such key.
  std::u16string FirstDropped(std::size_t mark, std::u16string_view section = {}) const;
  std::u16string TakeDropped(std::size_t mark, std::u16string_view section = {});
  // "[section] key" of the first dropped key nobody took; empty when there is none.
  std::u16string FirstUntakenDropped() const;

 private:
  struct DroppedKey {
    std::u16string section;
    std::u16string key;
    bool taken = false;
  };

  // False at the end of the file; *cut tells whether the line was longer than a line read takes.
  bool ReadLine(std::u16string& line, bool* cut = nullptr);
  void Seek(long position);
  long Tell() const;
  void MakeCurrent(const char16_t* name, int position);
  void SwapWithPrevious();

  std::FILE* file_ = nullptr;
  std::u16string path_;
  std::u16string currentName_;
  int currentPosition_ = 0;
  std::u16string previousName_;
  int previousPosition_ = 0;
  bool wide_ = false;
  long dataStart_ = 0;
  bool valueTooLong_ = false;
  std::vector<DroppedKey> dropped_;
};

}  // namespace kiv::app
