// A settings file's text held in memory, and the reader's rules on it: shared by the one-shot
// reader (which scans for one key) and by the snapshot (which indexes every key once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::cmn::detail {

// A line is looked at in pieces of this many characters; only the first piece of a longer line
// counts (piece mode). A line of at most this many units, its line feed included, is seen whole
// in every mode.
inline constexpr std::size_t kPieceCapacity = 4095;

std::u16string_view Trim(std::u16string_view s);

// Overwrites the whole buffer of text, which may hold a pass key or password read from a file,
// before its memory is let go.
void WipeText(std::u16string& text);

// Copies text into out with room for size - 1 characters and a terminator (nothing when
// size < 1), never leaving half of a surrogate pair at the cut.
void CopyBounded(char16_t* out, std::int32_t size, std::u16string_view text);
// One pair of double quotes around the value removed.
std::u16string_view Unquote(std::u16string_view value);

// The file's bytes in one buffer of UTF-16 units, so that a UTF-16LE file's text is its units
// after the mark without a copy, and an 8-bit file's text its bytes. Not zero-filled: only the
// bytes read are ever looked at.
class SettingsText {
 public:
  // Settings files hold pass keys and passwords: their text is wiped before its memory goes.
  SettingsText() = default;
  SettingsText(SettingsText&& other) noexcept;
  SettingsText& operator=(SettingsText&& other) noexcept;
  ~SettingsText() { Wipe(); }

  // Room for `count` more bytes at Tail(); Grew(n) takes n of them.
  char* Tail(std::size_t count);
  void Grew(std::size_t count) { bytes_ += count; }
  std::size_t Room() const { return capacity_ - bytes_; }

  // FF FE starts UTF-16LE text (an odd last byte is no character); anything else is 8-bit text
  // of the ANSI code page.
  bool IsWide() const;
  std::u16string_view Units() const;
  std::string_view Bytes() const { return {reinterpret_cast<const char*>(units_.get()), bytes_}; }

  // The value of key in section as the reader finds it, every line cut to `cut` units.
  std::optional<std::u16string> Find(std::u16string_view section, std::u16string_view key, std::size_t cut) const;

 private:
  void Wipe();

  std::unique_ptr<char16_t[]> units_;
  std::size_t capacity_ = 0;
  std::size_t bytes_ = 0;
};

// The whole file, or nothing when it cannot be opened. A read error ends the text where it
// happened, as the end of the file would.
std::optional<SettingsText> ReadSettingsText(const char16_t* file);
// The rest of an open stream.
SettingsText ReadSettingsText(std::FILE* file);

// The position of the unit c from `from` on, or npos; bytewise (memchr) for both forms.
std::size_t FindUnit(std::string_view text, char c, std::size_t from);
std::size_t FindUnit(std::u16string_view text, char16_t c, std::size_t from);

// The text of a line: UTF-16 as it is, 8-bit converted from the code page (a line is converted
// whole: a character's two bytes never lie in two lines).
std::u16string_view Wide(std::u16string_view text, std::u16string& converted);
std::u16string_view Wide(std::string_view text, std::u16string& converted);

}  // namespace kiv::cmn::detail
