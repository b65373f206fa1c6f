#include "platform/registry/registry_key.h"

#include "platform/base/lasterror.h"

namespace kiv::registry {
namespace {

// Registry texts are stored as given; nobody of ours writes more than this into one value.
constexpr win::DWORD kMaxValueBytes = 1u << 20;

std::optional<std::vector<std::uint8_t>> Raw(win::HKEY key, const char16_t* name, win::DWORD* type) {
  win::DWORD size = 0;
  if (key == 0 || win::RegQueryValueEx(key, name, nullptr, type, nullptr, &size) != win::ERROR_SUCCESS ||
      size > kMaxValueBytes)
    return std::nullopt;
  std::vector<std::uint8_t> bytes(size);
  if (win::RegQueryValueEx(key, name, nullptr, type, bytes.data(), &size) != win::ERROR_SUCCESS) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

}  // namespace

OwnedKey OwnedKey::Open(win::HKEY parent, std::u16string_view path, win::REGSAM access, win::LONG* result) {
  OwnedKey key;
  const std::u16string text(path);
  const win::LONG r = win::RegOpenKeyEx(parent, text.c_str(), 0, access, &key.key_);
  if (r != win::ERROR_SUCCESS) key.key_ = 0;
  if (result != nullptr) *result = r;
  return key;
}

OwnedKey OwnedKey::Create(win::HKEY parent, std::u16string_view path, win::LONG* result) {
  OwnedKey key;
  const std::u16string text(path);
  const win::LONG r = win::RegCreateKeyEx(parent, text.c_str(), 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                                          win::KEY_ALL_ACCESS, nullptr, &key.key_, nullptr);
  if (r != win::ERROR_SUCCESS) key.key_ = 0;
  if (result != nullptr) *result = r;
  return key;
}

void OwnedKey::Close() {
  if (key_ != 0) win::RegCloseKey(key_);
  key_ = 0;
}

std::optional<std::u16string> OwnedKey::Text(const char16_t* name) const {
  win::DWORD type = 0;
  const auto bytes = Raw(key_, name, &type);
  if (!bytes || (type != win::REG_SZ && type != win::REG_EXPAND_SZ)) return std::nullopt;
  std::u16string text(bytes->size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
  if (const auto end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
  return text;
}

std::optional<win::DWORD> OwnedKey::Dword(const char16_t* name) const {
  win::DWORD type = 0;
  const auto bytes = Raw(key_, name, &type);
  if (!bytes || type != win::REG_DWORD || bytes->size() != 4) return std::nullopt;
  return static_cast<win::DWORD>((*bytes)[0] | ((*bytes)[1] << 8) | ((*bytes)[2] << 16) |
                                 (static_cast<win::DWORD>((*bytes)[3]) << 24));
}

std::optional<std::vector<std::uint8_t>> OwnedKey::Binary(const char16_t* name) const {
  win::DWORD type = 0;
  auto bytes = Raw(key_, name, &type);
  if (!bytes || type != win::REG_BINARY) return std::nullopt;
  return bytes;
}

win::LONG OwnedKey::SetText(const char16_t* name, std::u16string_view text) const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return win::RegSetValueEx(key_, name, 0, win::REG_SZ, bytes.data(), static_cast<win::DWORD>(bytes.size()));
}

win::LONG OwnedKey::SetDword(const char16_t* name, win::DWORD value) const {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return win::RegSetValueEx(key_, name, 0, win::REG_DWORD, bytes, 4);
}

win::LONG OwnedKey::SetBinary(const char16_t* name, std::span<const std::uint8_t> bytes) const {
  return win::RegSetValueEx(key_, name, 0, win::REG_BINARY, bytes.data(), static_cast<win::DWORD>(bytes.size()));
}

win::LONG OwnedKey::Delete(const char16_t* name) const { return win::RegDeleteValue(key_, name); }

ValueChange ValueChange::Text(std::u16string name, std::u16string_view text) {
  ValueChange change{std::move(name), false, win::REG_SZ, {}};
  for (char16_t c : text) {
    change.data.push_back(static_cast<char>(c & 0xFF));
    change.data.push_back(static_cast<char>(c >> 8));
  }
  change.data.append(2, '\0');
  return change;
}

ValueChange ValueChange::Dword(std::u16string name, win::DWORD value) {
  ValueChange change{std::move(name), false, win::REG_DWORD, {}};
  for (int i = 0; i < 4; ++i) change.data.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return change;
}

ValueChange ValueChange::Binary(std::u16string name, std::span<const std::uint8_t> bytes) {
  return ValueChange{std::move(name), false, win::REG_BINARY, std::string(bytes.begin(), bytes.end())};
}

ValueChange ValueChange::Remove(std::u16string name) { return ValueChange{std::move(name), true, 0, {}}; }

}  // namespace kiv::registry
