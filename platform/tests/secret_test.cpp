/*
 * Runs tables of names and texts through the secret helpers, checking which names count as secret
 * and how their values are masked; the tests share no state.
 */
#include "platform/text/secret.h"

#include <gtest/gtest.h>

namespace {

TEST(Secret, NamesThatHoldSecrets) {
  struct Case {
    std::u16string_view name;
    bool secret;
  };
  // "Passage", "Spine" and "PinkColor" contain "pass" or "pin" only as part of a longer word, so a
  // plain substring search would fail here.
  constexpr Case kCases[] = {
      {u"PWD", true},        {u"pwd", true},          {u"Password", true},  {u"DbPassword", true},
      {u"BT_PASSKEY", true}, {u"PassKey", true},      {u"PassPhrase", true}, {u"Pass", true},
      {u"PIN", true},        {u"ClientSecret", true}, {u"UID", false},       {u"Passage", false},
      {u"Spine", false},     {u"DSN", false},         {u"PinkColor", false}, {u"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(kiv::secret::IsSecretName(c.name), c.secret) << std::string(c.name.begin(), c.name.end());
}

TEST(Secret, MasksConnectionStringParts) {
  struct Case {
    std::u16string_view in;
    std::u16string_view out;
  };
  // Inside braces "}}" stands for one brace, so the semicolon in {x;y}}z} does not end the value.
  // An empty value stays empty.
  constexpr Case kCases[] = {
      {u"DSN=kiv;UID=admin;PWD=s3cret;", u"DSN=kiv;UID=admin;PWD=****;"},
      {u"Driver={PostgreSQL};Password=a b", u"Driver={PostgreSQL};Password=****"},
      {u"PWD={x;y}}z};DSN=a", u"PWD=****;DSN=a"},
      {u"PWD=;DSN=a", u"PWD=;DSN=a"},
      {u"no secrets here", u"no secrets here"},
      {u"/PWD=abc /T", u"/PWD=****"},
  };
  for (const auto& c : kCases) EXPECT_EQ(kiv::secret::MaskSecrets(c.in), c.out);
}

TEST(Secret, MaskValueByName) {
  // A secret name masks the whole value; otherwise only the secret parts within it are masked.
  EXPECT_EQ(kiv::secret::MaskValue(u"Password", u"hunter2"), u"****");
  EXPECT_EQ(kiv::secret::MaskValue(u"Connect", u"DSN=a;PWD=b"), u"DSN=a;PWD=****");
  EXPECT_EQ(kiv::secret::MaskValue(u"Name", u"plain"), u"plain");
}

}  // namespace
