// A settings file read once and then looked up as often as needed, with the rules of the
// library's reader (profile_reader.h) on the text the file held when it was read. For a program
// that reads many keys of a file that does not change under it (the generator's design INI):
// one read and one pass over the text, instead of a read and a scan for every key.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::cmn {

class SettingsSnapshot {
 public:
  // The file as it is now; one that cannot be opened reads as a file without any key.
  static SettingsSnapshot Read(const char16_t* file);
  // The same for a file's bytes already in memory.
  static SettingsSnapshot Parse(std::string_view bytes);

  // As GetPrivateProfileStringW, GetPrivateProfileStringWholeW and GetPrivateProfileLong on the
  // file when it was read.
  int GetString(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                const char16_t* defaultText) const;
  int GetStringWhole(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                     const char16_t* defaultText) const;
  std::int32_t GetLong(const char16_t* section, const char16_t* key, std::int32_t defaultValue) const;

  // The value the whole-line reader with a buffer of `size` units finds before it copies it
  // (it may be longer than size - 1: the caller sees the cut); none when the key is missing.
  std::optional<std::u16string> FindWhole(std::u16string_view section, std::u16string_view key,
                                          std::int32_t size) const;
  // The value the piece reader finds (at most 4095 units).
  std::optional<std::u16string> FindPiece(std::u16string_view section, std::u16string_view key) const;

  class Index;

 private:
  explicit SettingsSnapshot(std::shared_ptr<const Index> index) : index_(std::move(index)) {}
  std::optional<std::u16string> Find(std::u16string_view section, std::u16string_view key, std::size_t cut) const;
  std::shared_ptr<const Index> index_;  // none: the file could not be opened
};

}  // namespace kiv::cmn
