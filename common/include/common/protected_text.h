// Protected setting text: a setting value that must not stand in clear in the files sent to a
// terminal. "1" followed by the Base64 form of RC2-CBC ciphertext (zero IV, PKCS #5 padding)
// of the value in the ANSI code page and two little-endian bytes of the encrypting moment's
// milliseconds, so that equal values encrypt differently. The RC2 key is the MD5 hash of the
// pass phrase's UTF-16LE bytes. The PC protects, the terminal reads: one implementation of both.
//
// The pass phrase is a setting of the machine, never built in: $KIV_ROOT/protect.ini
//   [protect]
//   passphrase=<text>        ; UTF-8
//   rc2bits=128              ; RC2 effective key bits: 128 (default) or 40
// The file is used only when it belongs to the running user and nobody else may read or
// write it (mode 0600 or stricter); otherwise there is no pass phrase.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::cmn {

struct ProtectSettings {
  std::u16string passPhrase;
  int effectiveBits = 128;
  // The pass phrase is wiped before its memory is let go (every copy wipes its own).
  ~ProtectSettings();
};

// The machine's settings; nothing when the file is missing, open to others, has no pass
// phrase or names effective bits other than 40 and 128.
std::optional<ProtectSettings> ReadProtectSettings();

// Longest protected text, "1" included.
inline constexpr std::size_t kMaxProtectedTextLength = 4095;

// The protected text of clear, with `millis` (0..999) as the varying bytes. Empty when clear
// is empty, does not convert to the ANSI code page exactly, the result would be longer than
// kMaxProtectedTextLength, or the cipher fails.
std::u16string Kiv_ProtectText(std::u16string_view clear, std::uint16_t millis, const ProtectSettings& settings);

// The clear text of a protected text (its first character is not looked at); nothing when
// it is not Base64, does not decrypt with this pass phrase, or holds fewer than the two
// trailing bytes.
std::optional<std::u16string> Kiv_UnprotectText(std::u16string_view protectedText, const ProtectSettings& settings);

}  // namespace kiv::cmn
