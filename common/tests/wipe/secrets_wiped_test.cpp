// Secrets read from files (a printer's pass key in a settings file, the protection pass phrase)
// are wiped before the memory that held them is freed: no freed block holds them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "../../../platform/tests/freed_memory_watch.h"
#include "../../../platform/tests/temp_machine.h"
#include "common/profile_reader.h"
#include "common/protected_text.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace {

using kiv::testing::FreedMemoryWatch;

constexpr char16_t kKey[] = u"Key-7391-Sx-secret";

std::vector<std::string> Forms(const std::u16string& secret) {
  return {kiv::text::Utf16ToUtf8(secret), kiv::utf16le::ToBytes(secret)};
}

class SecretsWiped : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\ncodepage=932\n");
  }
};

TEST_F(SecretsWiped, APassKeyReadFromASettingsFile) {
  const std::string line = "[PRINTER]\r\nPORT=2\r\n[BT]\r\nADDR=0080C8123456\r\nPASSKEY=" +
                           kiv::text::Utf16ToUtf8(kKey) + "\r\nENCRYPTION=1\r\n";
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"ANSI", line},
      {"UTF-16LE", "\xFF\xFE" + kiv::utf16le::ToBytes(kiv::text::Utf8ToUtf16(line))},
  };
  for (const auto& file : files) {
    MakeFile("device/System.ini", file.bytes);
    FreedMemoryWatch watch(Forms(kKey));
    watch.Start();
    char16_t key[64] = {};
    kiv::cmn::GetPrivateProfileString(u"BT", u"PASSKEY", key, 64, u"", u"\\System.ini");
    char16_t other[64] = {};
    kiv::cmn::GetPrivateProfileString(u"BT", u"ENCRYPTION", other, 64, u"", u"\\System.ini");
    EXPECT_TRUE(std::u16string_view(key) == kKey) << file.name;
    EXPECT_EQ(watch.Hits(), 0) << file.name;
  }
}

TEST_F(SecretsWiped, ThePassPhraseOfProtectedTexts) {
  constexpr char16_t kPhrase[] = u"Phrase-5512-Qz-secret";
  const auto file = MakeFile("protect.ini", "[protect]\npassphrase=" + kiv::text::Utf16ToUtf8(kPhrase) + "\n");
  ::chmod(file.c_str(), 0600);
  FreedMemoryWatch watch(Forms(kPhrase));
  watch.Start();
  {
    const auto settings = kiv::cmn::ReadProtectSettings();
    ASSERT_TRUE(settings);
    EXPECT_FALSE(kiv::cmn::Kiv_ProtectText(u"clear", 7, *settings).empty());
  }
  EXPECT_EQ(watch.Hits(), 0);
}

}  // namespace
