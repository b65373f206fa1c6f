// File form of a hive, UTF-8, one line each:
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Kiv]      a key (every key has its line, empty ones too)
//   "Name"=sz:"text"                        REG_SZ / REG_EXPAND_SZ (expand_sz:) ending in one NUL
//   "Count"=dword:0000002a                  REG_DWORD of four bytes
//   ""=hex(3):01ff                          anything else: type number and the bytes in hex
// In names and texts, '%', '"', control characters and unpaired surrogates are written as
// %XXXX (the UTF-16 unit in hex), so every name and every byte comes back as it was set.
#include "registry/registry_hive.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace kiv::registry {
namespace {

// The leading semicolon makes Parse skip this line when it reads the file back.
constexpr std::string_view kHeading = "; registry of this machine: [key] lines, then \"name\"=type:data lines\n";

struct NamedType {
  std::string_view name;
  win::DWORD type;
};
// Types whose well-formed data is written as text.
constexpr std::array<NamedType, 2> kTextTypes{{{"sz", 1}, {"expand_sz", 2}}};
constexpr win::DWORD kDword = 4;

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Control characters include the line feed, so an escaped name or text cannot break its line, and
// an escaped quote cannot end it early. "50%" becomes "50%0025".
std::string Escape(std::u16string_view s) {
  std::u16string plain;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    // A proper surrogate pair is copied as it is, since UTF-8 can hold the character. Half a pair
    // has no UTF-8 form and falls to the escape below.
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
    if (pair) {
      plain += c;
      plain += s[++i];
    } else if (c == u'%' || c == u'"' || c < 0x20 || c == 0x7F || IsSurrogate(c)) {
      char code[8];
      std::snprintf(code, sizeof code, "%%%04X", static_cast<unsigned>(c));
      // Five characters are taken, the percent sign and four digits; the NUL from snprintf stays
      // behind.
      plain.append(code, code + 5);
    } else {
      plain += c;
    }
  }
  return text::Utf16ToUtf8(plain);
}

std::optional<unsigned> HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return std::nullopt;
}

// Shifts in four bits per digit: "2a" gives 2 * 16 + 10 = 42. Eight digits are the most that fit,
// and callers pass two, four or eight.
std::optional<unsigned> ParseHex(std::u16string_view s) {
  unsigned v = 0;
  for (char16_t c : s) {
    std::optional<unsigned> d = HexDigit(c);
    if (!d) return std::nullopt;
    v = v << 4 | *d;
  }
  return v;
}

std::optional<std::u16string> Unescape(std::u16string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'%') {
      out += s[i];
      continue;
    }
    // The percent sign and its four digits must all fit, so a text ending in "%00" is refused as a
    // whole.
    std::optional<unsigned> unit = i + 5 <= s.size() ? ParseHex(s.substr(i + 1, 4)) : std::nullopt;
    if (!unit) return std::nullopt;
    out += static_cast<char16_t>(*unit);
    // Passes the four digits; the loop's own step passes the percent sign.
    i += 4;
  }
  return out;
}

// The text of REG_SZ-like data that ends in its one NUL, else nothing.
std::optional<std::u16string> TextOf(std::string_view data) {
  // Also keeps empty data away from units.back() below.
  if (data.size() < 2 || data.size() % 2 != 0) return std::nullopt;
  std::u16string units = utf16le::FromBytes(data);
  // Text without a final NUL, or with another one inside, is turned down, so DataText writes it in
  // hex and no byte is lost. The bytes 41 00 00 00 give "A", while 41 00 alone gives nothing.
  if (units.back() != u'\0' || units.find(u'\0') != units.size() - 1) return std::nullopt;
  units.pop_back();
  return units;
}

std::string DataText(const Value& v) {
  for (const NamedType& t : kTextTypes)
    if (v.type == t.type)
      if (std::optional<std::u16string> s = TextOf(v.data)) return std::string(t.name) + ":\"" + Escape(*s) + "\"";
  char buf[32];
  // A dword of any other length goes on to the hex form as hex(4), which keeps its exact bytes.
  if (v.type == kDword && v.data.size() == 4) {
    std::uint32_t n = 0;
    // The data is little-endian, so reading starts at the last byte: 2a 00 00 00 becomes 0000002a.
    // The cast keeps bytes from 0x80 up from being sign-extended into the higher ones.
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "hex(%u):", static_cast<unsigned>(v.type));
  std::string out = buf;
  // Long lists (an application's files) are written on every change of their hive.
  static constexpr std::string_view kDigits = "0123456789abcdef";
  out.reserve(out.size() + 2 * v.data.size());
  for (char c : v.data) {
    // Without the cast a byte from 0x80 up could be a negative index.
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

std::optional<Value> ParseValue(std::u16string_view line) {
  if (line.size() < 2 || line.front() != u'"') return std::nullopt;
  // The next quote is surely the end of the name, because Escape writes a quote inside it as
  // %0022.
  std::size_t close = line.find(u'"', 1);
  if (close == std::u16string_view::npos || line.substr(close + 1, 1) != u"=") return std::nullopt;
  std::optional<std::u16string> name = Unescape(line.substr(1, close - 1));
  std::u16string_view rest = line.substr(close + 2);
  std::size_t colon = rest.find(u':');
  if (!name || colon == std::u16string_view::npos) return std::nullopt;
  std::u16string_view kind = rest.substr(0, colon);
  std::u16string_view data = rest.substr(colon + 1);
  Value v{*name, 0, {}};

  for (const NamedType& t : kTextTypes) {
    if (kind != text::Utf8ToUtf16(t.name)) continue;
    // Once the type name matches, a malformed text rejects the line and no other form is tried.
    if (data.size() < 2 || data.front() != u'"' || data.back() != u'"') return std::nullopt;
    std::optional<std::u16string> s = Unescape(data.substr(1, data.size() - 2));
    if (!s) return std::nullopt;
    v.type = t.type;
    // Puts back the NUL that TextOf took off, so the bytes match those that were set.
    v.data = utf16le::ToBytes(*s + u'\0');
    return v;
  }
  if (kind == u"dword") {
    std::optional<unsigned> n = data.size() == 8 ? ParseHex(data) : std::nullopt;
    if (!n) return std::nullopt;
    v.type = kDword;
    // Lowest byte first, the reverse of the loop in DataText.
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<char>(*n >> (8 * i) & 0xFF));
    return v;
  }
  // A length above five means at least one character between the brackets: "hex(3)" has six, and
  // the number is the one character from position 4.
  if (kind.size() > 5 && kind.substr(0, 4) == u"hex(" && kind.back() == u')') {
    std::size_t end = 0;
    std::u16string_view number = kind.substr(4, kind.size() - 5);
    v.type = text::ParseULong(number, &end);
    // The number must be used up entirely, and each byte needs two digits. No digits at all is
    // valid and means empty data.
    if (end != number.size() || data.size() % 2 != 0) return std::nullopt;
    for (std::size_t i = 0; i < data.size(); i += 2) {
      std::optional<unsigned> byte = ParseHex(data.substr(i, 2));
      if (!byte) return std::nullopt;
      v.data.push_back(static_cast<char>(*byte));
    }
    return v;
  }
  return std::nullopt;
}

// Writes a key, then its values, then its subkeys with their full paths. The values must directly
// follow their key line, because Parse gives them to the key read last.
void SerializeKey(const Key& key, const std::string& path, std::string& out) {
  out += "[" + path + "]\n";
  for (const Value& v : key.values) out += "\"" + Escape(v.name) + "\"=" + DataText(v) + "\n";
  for (const auto& sub : key.subkeys) SerializeKey(*sub, path + "\\" + Escape(sub->name), out);
}

}  // namespace

// The key is owned through its own pointer, so the result stays valid while siblings are added,
// until the key itself is removed.
Key* Key::Subkey(std::u16string_view subkeyName) const {
  for (const auto& sub : subkeys)
    if (text::EqualsNoCase(sub->name, subkeyName)) return sub.get();
  return nullptr;
}

Key& Key::SubkeyMade(std::u16string_view subkeyName, bool* made) {
  Key* found = Subkey(subkeyName);
  if (made) *made = !found;
  if (found) return *found;
  // Inserting before the first greater name keeps subkeys sorted without regard to case: "beta"
  // goes between "Alpha" and "Gamma". RegEnumKeyEx lists them in this order.
  auto at = std::find_if(subkeys.begin(), subkeys.end(),
                         [&](const auto& sub) { return text::CompareNoCase(sub->name, subkeyName) > 0; });
  auto fresh = std::make_unique<Key>();
  fresh->name = subkeyName;
  return **subkeys.insert(at, std::move(fresh));
}

bool Key::RemoveSubkey(std::u16string_view subkeyName) {
  auto it = std::find_if(subkeys.begin(), subkeys.end(),
                         [&](const auto& sub) { return text::EqualsNoCase(sub->name, subkeyName); });
  if (it == subkeys.end()) return false;
  // Destroys the key with everything below it; pointers into that subtree are invalid from here
  // on.
  subkeys.erase(it);
  return true;
}

// The pointer leads into the list of values, so do not hold it across an insertion or removal.
Value* Key::FindValue(std::u16string_view valueName) {
  for (Value& v : values)
    if (text::EqualsNoCase(v.name, valueName)) return &v;
  return nullptr;
}

void Key::SetValue(std::u16string_view valueName, win::DWORD type, std::string data) {
  // An existing value keeps its place and the spelling of its name; only type and data are
  // replaced.
  if (Value* v = FindValue(valueName)) {
    v->type = type;
    v->data = std::move(data);
  } else {
    values.push_back(Value{std::u16string(valueName), type, std::move(data)});
  }
}

bool Key::RemoveValue(std::u16string_view valueName) {
  auto it = std::find_if(values.begin(), values.end(),
                         [&](const Value& v) { return text::EqualsNoCase(v.name, valueName); });
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

// An empty path gives the root key, so a root handle resolves without a special case.
Key* Hive::Find(const KeyPath& path) {
  Key* key = &root_;
  for (const std::u16string& part : path)
    if (!(key = key->Subkey(part))) return nullptr;
  return key;
}

// Lines that cannot be read are passed over and do not fail the whole file, so this returns a hive
// for any text.
Hive Hive::Parse(std::string_view fileText, std::u16string rootName) {
  Hive hive(std::move(rootName));
  Key* current = nullptr;  // values before a readable key line have no home
  std::size_t start = 0;
  while (start < fileText.size()) {
    std::size_t end = fileText.find('\n', start);
    // The last line may lack its line feed.
    if (end == std::string_view::npos) end = fileText.size();
    std::u16string line = text::Utf8ToUtf16(fileText.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[' && line.back() == u']') {
      // Reset before the path is read, so the values under a refused key line are dropped and do
      // not land in the key before it.
      current = nullptr;
      std::u16string_view path = std::u16string_view(line).substr(1, line.size() - 2);
      std::size_t cut = path.find(u'\\');
      if (!text::EqualsNoCase(path.substr(0, cut), hive.root_.name)) continue;
      Key* key = &hive.root_;
      // Each round drops one component and reads the next. For "HKEY_USERS\A\B" the first cut is
      // at 10, leaving "A\B", then "B", whose missing backslash ends the loop.
      while (key && cut != std::u16string_view::npos) {
        path.remove_prefix(cut + 1);
        cut = path.find(u'\\');
        std::optional<std::u16string> part = Unescape(path.substr(0, cut));
        // Missing parents are made on the way, so a key line does not depend on lines for the keys
        // above it. An empty or unreadable component ends the walk with no key.
        key = part && !part->empty() ? &key->SubkeyMade(*part) : nullptr;
      }
      current = key;
    } else if (std::optional<Value> v = ParseValue(line); v && current) {
      // If a name occurs twice under a key, the later line wins.
      current->SetValue(v->name, v->type, std::move(v->data));
    }
  }
  return hive;
}

// Writes the heading and what the tree holds. Comments and unreadable lines that Parse passed over
// are therefore gone after the next write.
std::string Hive::Serialize() const {
  std::string out(kHeading);
  SerializeKey(root_, text::Utf16ToUtf8(root_.name), out);
  return out;
}

}  // namespace kiv::registry
