// One root key of the registry with all its keys and values, and its text file form.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace kiv::registry {

struct Value {
  std::u16string name;
  win::DWORD type = 0;
  std::string data;  // the bytes as set
};

struct Key {
  std::u16string name;
  std::vector<Value> values;                  // in the order they were made
  std::vector<std::unique_ptr<Key>> subkeys;  // in name order, without regard to case

  Key* Subkey(std::u16string_view subkeyName) const;
  // The subkey of that name, made when missing (*made tells which).
  Key& SubkeyMade(std::u16string_view subkeyName, bool* made = nullptr);
  bool RemoveSubkey(std::u16string_view subkeyName);
  Value* FindValue(std::u16string_view valueName);
  void SetValue(std::u16string_view valueName, win::DWORD type, std::string data);
  bool RemoveValue(std::u16string_view valueName);
};

using KeyPath = std::vector<std::u16string>;

class Hive {
 public:
  explicit Hive(std::u16string rootName) { root_.name = std::move(rootName); }
  // Lines it cannot read are passed over, so a damaged line costs that line only.
  static Hive Parse(std::string_view text, std::u16string rootName);
  std::string Serialize() const;

  Key& root() { return root_; }
  // The key at `path` below the root; nullptr when any part is missing.
  Key* Find(const KeyPath& path);

 private:
  Key root_;
};

}  // namespace kiv::registry
