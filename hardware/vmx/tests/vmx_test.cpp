/*
 * Checks that mappings of one window share a zero-filled block, and that a refused mapping reports
 * an error and leaves the caller's pointer as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "vmx/device.h"
#include "vmx/vmx.h"

namespace {

class VmxTest : public ::testing::Test {
 protected:
  // Windows and the failure switch live as long as the process, so they would leak into the next
  // test.
  void TearDown() override { kiv::vmx::Reset(); }
};

TEST_F(VmxTest, MappingsOfOneWindowShareTheirBytesAndStartZeroed) {
  const VMemWindow window{0xBAB67000u, 32768};
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(GetVMem(&window, &first, 1), 0u);
  ASSERT_EQ(GetVMem(&window, &second, 1), 0u);
  EXPECT_EQ(first, second);
  auto* bytes = static_cast<std::uint8_t*>(first);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[32767], 0);
  bytes[100] = 7;
  // Reset clears the block without freeing it, so bytes stays valid.
  kiv::vmx::Reset();
  EXPECT_EQ(bytes[100], 0);

  const VMemWindow other{0x1000u, 64};
  void* third = nullptr;
  ASSERT_EQ(GetVMem(&other, &third, 1), 0u);
  EXPECT_NE(third, first);
}

TEST_F(VmxTest, AFailingDeviceLeavesTheAddressAlone) {
  const VMemWindow window{0xBAB67000u, 32768};
  void* mapped = reinterpret_cast<void*>(0x1234);
  kiv::vmx::SetMappingFails(true);
  EXPECT_NE(GetVMem(&window, &mapped, 1), 0u);
  EXPECT_EQ(mapped, reinterpret_cast<void*>(0x1234));
  const VMemWindow empty{0xBAB67000u, 0};
  // With the switch still on, the next two calls would fail even without their argument checks.
  kiv::vmx::Reset();
  EXPECT_NE(GetVMem(&empty, &mapped, 1), 0u);
  EXPECT_NE(GetVMem(&window, &mapped, 0), 0u);
}

}  // namespace
