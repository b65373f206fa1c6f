/*
 * Checks that protecting a text and reading it back undo each other, that `openssl` can decrypt
 * the result, and that settings are taken only from a suitable `protect.ini`. The cipher tests
 * pass their settings in directly. The last test alone goes through the file, whose mode counts as
 * input just like its text.
 */
#include "common/protected_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/text/text.h"
#include "test_support.h"

namespace kiv::cmn {
namespace {

using kiv::cmn::testing::RunAndCapture;

const ProtectSettings kTestPhrase{u"Test pass phrase", 128};

class ProtectedTextTest : public kiv::testing::TempMachine {
 protected:
  void WriteSettings(const std::string& text, mode_t mode) {
    const auto file = MakeFile("protect.ini", text);
    ::chmod(file.c_str(), mode);
  }
};

TEST_F(ProtectedTextTest, KnownVectorAndLengthsByBlock) {
  EXPECT_EQ(Kiv_ProtectText(u"A", 379, kTestPhrase), u"1qra8NMZcZMg=");
  // 1 byte + 2 time bytes: one block; 6 bytes + 2: two blocks (padding adds a whole block).
  EXPECT_EQ(Kiv_ProtectText(u"x", 0, kTestPhrase).size(), 13u);
  // Two blocks are 16 bytes, or 24 Base64 characters, and the leading `1` makes 25. One block
  // gives 12 + 1 = 13 in the same way.
  EXPECT_EQ(Kiv_ProtectText(u"abcdef", 0, kTestPhrase).size(), 25u);
}

TEST_F(ProtectedTextTest, RoundTripsThroughTheReaderInTheCodePage) {
  // 3061 is the longest one-byte text that fits: with 2 time bytes it pads to 3064 bytes, 4088
  // Base64 characters and 4089 with the prefix. One more character fills its last block, so
  // padding adds another: 3072 bytes, 4097 characters, over the limit.
  for (const std::u16string& clear : std::vector<std::u16string>{u"A", u"日本語", u"ｶﾅ and text, 12345", std::u16string(3061, u'x')}) {
    const std::u16string protectedText = Kiv_ProtectText(clear, 999, kTestPhrase);
    ASSERT_FALSE(protectedText.empty()) << clear.size();
    EXPECT_EQ(Kiv_UnprotectText(protectedText, kTestPhrase), clear);
  }
  EXPECT_NE(Kiv_ProtectText(u"same", 1, kTestPhrase), Kiv_ProtectText(u"same", 2, kTestPhrase));
}

TEST_F(ProtectedTextTest, RefusedInputsGiveTheEmptyText) {
  EXPECT_EQ(Kiv_ProtectText(u"", 0, kTestPhrase), u"");
  EXPECT_EQ(Kiv_ProtectText(u"\U0001F600", 0, kTestPhrase), u"");  // not in code page 932
  EXPECT_EQ(Kiv_ProtectText(std::u16string(3062, u'x'), 0, kTestPhrase), u"");  // over 4095 characters
  EXPECT_EQ(Kiv_ProtectText(u"A", 0, ProtectSettings{u"", 128}), u"");
  EXPECT_FALSE(Kiv_UnprotectText(u"1qra8NMZcZMg", kTestPhrase));  // not whole Base64 groups
  // A wrong phrase may give no value or some other text; both pass here, as long as the clear text
  // does not come out.
  EXPECT_NE(Kiv_UnprotectText(u"1qra8NMZcZMg=", ProtectSettings{u"Other phrase", 128}),
            std::optional<std::u16string>(u"A"));
}

TEST_F(ProtectedTextTest, EffectiveBitsChangeTheCipher) {
  const ProtectSettings forty{kTestPhrase.passPhrase, 40};
  const std::u16string text = Kiv_ProtectText(u"A", 379, forty);
  EXPECT_NE(text, u"1qra8NMZcZMg=");
  EXPECT_EQ(Kiv_UnprotectText(text, forty), u"A");
}

TEST_F(ProtectedTextTest, OpensslDecryptsOurText) {
  const std::u16string protectedText = Kiv_ProtectText(u"Password1", 12, kTestPhrase);
  // The leading `1` is not part of the Base64 and would shift its groups.
  const std::string base64 = kiv::text::Utf16ToUtf8(protectedText.substr(1));
  const std::string key = "f9ec68965595e0af2d449309f1b02ae4";  // MD5 of the phrase's UTF-16LE bytes
  const std::string clear = RunAndCapture(
      {"sh", "-c", "printf '%s' \"$0\" | base64 -d | openssl enc -d -provider legacy -provider default -rc2-cbc -K " +
                       key + " -iv 0000000000000000",
       base64});
  // The time value 12 follows the text as two bytes, low byte first. The explicit length 11 keeps
  // the final NUL, which a plain literal would lose.
  EXPECT_EQ(clear, std::string("Password1\x0C\x00", 11));
}

TEST_F(ProtectedTextTest, SettingsOnlyFromAFileNobodyElseReads) {
  WriteSettings("[protect]\npassphrase = Test pass phrase\n", 0600);
  auto settings = ReadProtectSettings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->passPhrase, u"Test pass phrase");
  EXPECT_EQ(settings->effectiveBits, 128);

  WriteSettings("[protect]\npassphrase=Test pass phrase\n", 0644);
  EXPECT_FALSE(ReadProtectSettings());
  // 64 bits is refused outright instead of falling back to 128, the value used when `rc2bits` is
  // absent.
  WriteSettings("[protect]\npassphrase=Test pass phrase\nrc2bits=64\n", 0600);
  EXPECT_FALSE(ReadProtectSettings());
  WriteSettings("[protect]\nrc2bits=40\n", 0600);
  EXPECT_FALSE(ReadProtectSettings());
  WriteSettings("[protect]\npassphrase=p\nrc2bits=40\n", 0400);
  ASSERT_TRUE(ReadProtectSettings());
  EXPECT_EQ(ReadProtectSettings()->effectiveBits, 40);
}

}  // namespace
}  // namespace kiv::cmn
