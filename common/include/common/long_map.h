// A map from 32-bit integers to texts, keyed by the integer's decimal text: the value store of
// the application screen (control id to current value).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kiv::cmn {

class CMapLongToString {
  // Ordered by the keys' decimal texts, as the entries are visited; a text maps to its number.
  struct Entry {
    std::int32_t number = 0;
    std::u16string text;
  };
  using Map = std::map<std::u16string, Entry>;

 public:
  // Where an iteration stands; false once every entry has been visited.
  class POSITION {
   public:
    POSITION() = default;
    explicit operator bool() const { return next_.has_value(); }

   private:
    friend class CMapLongToString;
    explicit POSITION(Map::const_iterator next) : next_(next) {}
    std::optional<Map::const_iterator> next_;
  };

  CMapLongToString() = default;
  virtual ~CMapLongToString();
  CMapLongToString(const CMapLongToString&) = delete;
  CMapLongToString& operator=(const CMapLongToString&) = delete;

  // 1 and the text when key has one; 0 and an empty text otherwise.
  int GetText(std::int32_t key, std::u16string& out) const;
  // The text under key, null when key has none (valid until the key's text is set again).
  const std::u16string* Find(std::int32_t key) const;
  // Stores text under key, replacing an earlier text.
  void SetText(std::int32_t key, std::u16string_view text);

  // Entries are visited in the map's order; adding entries during an iteration is allowed.
  POSITION GetStartPosition() const;
  // The entry at position (its key as decimal text), then position moves to the next one.
  void GetNextAssoc(POSITION& position, std::u16string& key, std::u16string& value) const;
  // The same with the key as its number.
  void GetNextAssoc(POSITION& position, std::int32_t& key, std::u16string& value) const;

 private:
  Map map_;
  // The map's entries by their number: a lookup neither writes nor compares texts (the map's
  // nodes stay where they are while entries are added).
  std::unordered_map<std::int32_t, Map::iterator> byNumber_;
};

}  // namespace kiv::cmn
