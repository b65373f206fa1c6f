#include "kivapp/kiv_setting_crypt.h"

#include <openssl/crypto.h>

namespace kiv::app {

void WipeText(std::u16string& text) {
  OPENSSL_cleanse(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

bool KivSettingCrypt::Acquire() {
  Release();
  settings_ = kiv::cmn::ReadProtectSettings();
  return settings_.has_value();
}

int KivSettingCrypt::Decrypt(std::u16string_view protectedText, std::u16string& out) {
  WipeText(out);
  if (!settings_) return 0;
  std::optional<std::u16string> clear = kiv::cmn::Kiv_UnprotectText(protectedText, *settings_);
  if (!clear) return 0;
  if (clear->size() > kMaxClearChars) {
    WipeText(*clear);
    return 0;
  }
  out.swap(*clear);
  return 1;
}

void KivSettingCrypt::Release() {
  if (settings_) WipeText(settings_->passPhrase);
  settings_.reset();
}

}  // namespace kiv::app
