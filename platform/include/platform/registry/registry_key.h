// An owned registry key with typed reads and writes, for the platform's own stores and the
// programs that keep their settings in the registry. Results are the Win32 codes of registry.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/registry/registry.h"

namespace kiv::registry {

class OwnedKey {
 public:
  OwnedKey() = default;
  OwnedKey(OwnedKey&& other) noexcept : key_(std::exchange(other.key_, 0)) {}
  OwnedKey& operator=(OwnedKey&& other) noexcept {
    if (this != &other) {
      Close();
      key_ = std::exchange(other.key_, 0);
    }
    return *this;
  }
  OwnedKey(const OwnedKey&) = delete;
  OwnedKey& operator=(const OwnedKey&) = delete;
  ~OwnedKey() { Close(); }

  // An empty key with *result (if given) set on failure.
  static OwnedKey Open(win::HKEY parent, std::u16string_view path, win::REGSAM access = win::KEY_ALL_ACCESS,
                  win::LONG* result = nullptr);
  static OwnedKey Create(win::HKEY parent, std::u16string_view path, win::LONG* result = nullptr);

  explicit operator bool() const { return key_ != 0; }
  win::HKEY get() const { return key_; }

  // REG_SZ or REG_EXPAND_SZ, up to its first NUL.
  std::optional<std::u16string> Text(const char16_t* name) const;
  std::optional<win::DWORD> Dword(const char16_t* name) const;
  std::optional<std::vector<std::uint8_t>> Binary(const char16_t* name) const;

  // REG_SZ with its terminator.
  win::LONG SetText(const char16_t* name, std::u16string_view text) const;
  win::LONG SetDword(const char16_t* name, win::DWORD value) const;
  win::LONG SetBinary(const char16_t* name, std::span<const std::uint8_t> bytes) const;
  win::LONG Delete(const char16_t* name) const;

 private:
  void Close();
  win::HKEY key_ = 0;
};

}  // namespace kiv::registry

namespace kiv::registry {

// One change of a value: set (type and bytes) or removed.
struct ValueChange {
  std::u16string name;
  bool remove = false;
  win::DWORD type = 0;
  std::string data;

  static ValueChange Text(std::u16string name, std::u16string_view text);
  static ValueChange Dword(std::u16string name, win::DWORD value);
  static ValueChange Binary(std::u16string name, std::span<const std::uint8_t> bytes);
  static ValueChange Remove(std::u16string name);
};

// Makes the key (and its missing parents) below `parent` and applies every change in one update
// of the registry, so that readers, in this process or another, see all of them or none. A value
// to remove that is not there is passed over. *keyFailed (if given) tells whether a failure came
// from making the key rather than from writing the values.
win::LONG UpdateKey(win::HKEY parent, std::u16string_view path, std::span<const ValueChange> changes,
                    bool* keyFailed = nullptr);

}  // namespace kiv::registry
