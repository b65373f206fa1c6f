#include "platform/registry/registry_key.h"

#include <gtest/gtest.h>

#include "temp_machine.h"

namespace {

using kiv::registry::OwnedKey;
using kiv::registry::ValueChange;

class RegistryKey : public kiv::testing::TempMachine {};

// Several values, and the key that holds them, appear in one update of the registry file.
TEST_F(RegistryKey, UpdateMakesTheKeyAndEveryValueAtOnce) {
  const std::uint8_t bytes[3] = {1, 2, 3};
  ASSERT_EQ(kiv::registry::UpdateKey(win::HKEY_LOCAL_MACHINE, u"A\\B\\C",
                                     {{ValueChange::Text(u"Name", u"Printer A"), ValueChange::Dword(u"Count", 7),
                                       ValueChange::Binary(u"Raw", bytes), ValueChange::Remove(u"Absent")}}),
            win::ERROR_SUCCESS);
  const OwnedKey key = OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"A\\B\\C", win::KEY_READ);
  ASSERT_TRUE(key);
  EXPECT_EQ(key.Text(u"Name"), u"Printer A");
  EXPECT_EQ(key.Dword(u"Count"), 7u);
  EXPECT_EQ(key.Binary(u"Raw"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(key.Dword(u"Name"));  // a value of another type is no DWORD

  ASSERT_EQ(kiv::registry::UpdateKey(win::HKEY_LOCAL_MACHINE, u"A\\B\\C",
                                     {{ValueChange::Remove(u"Raw"), ValueChange::Dword(u"Count", 8)}}),
            win::ERROR_SUCCESS);
  EXPECT_FALSE(key.Binary(u"Raw"));
  EXPECT_EQ(key.Dword(u"Count"), 8u);

  bool keyFailed = false;
  EXPECT_EQ(kiv::registry::UpdateKey(win::HKEY_LOCAL_MACHINE, u"A\\\\C", {{ValueChange::Dword(u"X", 1)}}, &keyFailed),
            win::ERROR_BAD_PATHNAME);
  EXPECT_TRUE(keyFailed);
}

}  // namespace
