// Protected settings on the terminal: the clear text of a protected setting text (made on the
// PC by the add-in, see common/protected_text.h) with the machine's pass phrase setting. The
// pass phrase and every clear text are wiped when they are let go and never logged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/protected_text.h"

namespace kiv::app {

class KivSettingCrypt {
 public:
  // Longest clear text taken.
  static constexpr std::size_t kMaxClearChars = 4100;

  KivSettingCrypt() = default;
  ~KivSettingCrypt() { Release(); }
  KivSettingCrypt(const KivSettingCrypt&) = delete;
  KivSettingCrypt& operator=(const KivSettingCrypt&) = delete;

  // Takes the machine's pass phrase setting; false without one.
  bool Acquire();
  // 1 and the clear text in out; 0 and out empty when the text does not decrypt or is longer
  // than kMaxClearChars.
  int Decrypt(std::u16string_view protectedText, std::u16string& out);
  void Release();

 private:
  std::optional<kiv::cmn::ProtectSettings> settings_;
};

// Overwrites the text's characters before it is let go.
void WipeText(std::u16string& text);

}  // namespace kiv::app
