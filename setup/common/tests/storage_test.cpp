#include "setup/storage.h"

#include <gtest/gtest.h>

#include "temp_machine.h"
#include "termsys/device.h"

namespace kiv::setup {
namespace {

class StorageRootTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=terminal\n");
    kiv::termsys::Reset();
  }
};

TEST_F(StorageRootTest, FlashFolderNameOrFlashDisk) {
  struct Case {
    std::u16string name, root;
  };
  const Case cases[] = {{u"", u"\\FlashDisk"}, {u"Flash Storage", u"\\Flash Storage"}};
  for (const auto& c : cases) {
    kiv::termsys::Configure([&](kiv::termsys::DeviceState& s) { s.systemNames[1] = c.name; });
    EXPECT_EQ(StorageRoot(), c.root);
  }
}

}  // namespace
}  // namespace kiv::setup
