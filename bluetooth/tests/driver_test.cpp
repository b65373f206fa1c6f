// The wrapper driver, loaded into this process, asked directly with control requests.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/devices/device.h"
#include "platform/devices/device_manager.h"
#include "platform/files/files.h"
#include "platform/registry/registry_key.h"
#include "radio_machine.h"
#include "radiolib/operations.h"

namespace {

using kiv::devices::CallerRegion;
using kiv::devices::Direction;
using radio::ops::ControlCode;

// Loads the driver through its registry key and keeps one handle open for the whole test. Requests
// go through Ask, which returns the driver's answer word, so a test can compare result codes
// directly.
class Driver : public radio::testing::RadioMachine {
 protected:
  void SetUp() override {
    RadioMachine::SetUp();
    World("[device printer]\naddress=00:11:22:33:44:01\nservices=1101:1\n");
    const auto key = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\RWD");
    key.SetText(u"Prefix", u"RWD");
    key.SetText(u"Dll", u"RadioWrapperDriver.dll");
    key.SetDword(u"EnableDebug", 1);
    driver_ = win::CreateFile(u"RWD1:", win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, 0, 0);
    ASSERT_NE(driver_, win::INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    // The shutdown travels over the handle, so it comes before CloseHandle and before the drivers
    // are unloaded. Its answer is ignored because a test may already have shut the library down,
    // which gives 256.
    Ask(radio::ops::kForceShutdown);
    win::CloseHandle(driver_);
    kiv::devices::UnloadDrivers();
    RadioMachine::TearDown();
  }

  // The answer word of a request; *ok (if given) tells whether the request itself succeeded.
  win::DWORD Ask(win::DWORD code, std::vector<win::DWORD> words = {0}, std::vector<CallerRegion> regions = {},
                 bool* ok = nullptr) {
    // The answer starts at a value that is no result code, so a request that leaves the output
    // word unwritten cannot pass for success, which is 0.
    win::DWORD answer = 0xDEADBEEF, returned = 0;
    const win::BOOL done = kiv::devices::IoControl(driver_, code, words.data(), static_cast<win::DWORD>(words.size() * 4),
                                                   &answer, 4, &returned, regions);
    if (ok != nullptr) *ok = done != win::FALSE;
    return answer;
  }

  win::HANDLE driver_ = win::INVALID_HANDLE_VALUE;
};

// The library stays up across programs: a program's DeInitialize only marks it, the next
// Initialize takes it as it is, and only a force shutdown ends it.
TEST_F(Driver, KeepsTheLibraryUpAcrossPrograms) {
  const win::DWORD init = ControlCode(1), deinit = ControlCode(2);
  EXPECT_EQ(Ask(radio::ops::kForceShutdown), radio::kLibraryState);  // down: nothing to shut
  EXPECT_EQ(Ask(deinit), radio::kLibraryState);
  EXPECT_EQ(Ask(init), 0u);
  EXPECT_EQ(Ask(init), radio::kLibraryState);
  // From here the library is only marked: a second DeInitialize answers 256 as if it were down,
  // and the next Initialize succeeds. The start count of 1 below shows that the stack was not
  // started again.
  EXPECT_EQ(Ask(deinit), 0u);
  EXPECT_EQ(Ask(deinit), radio::kLibraryState);
  EXPECT_EQ(Ask(init), 0u);
  EXPECT_EQ(kiv::rtapi::StackStarts(), 1);
  EXPECT_EQ(Ask(radio::ops::kForceShutdown), 0u);
  EXPECT_EQ(Ask(radio::ops::kForceShutdown), radio::kLibraryState);
  // Each code misses for its own reason: 0x220002 has a method bit set, ControlCode(45) is one
  // past the 44 operations, 0x2204AC is function 299, just below the force shutdown's 300, and
  // 0x120004 is function 1 under another device type.
  for (win::DWORD unknown : {0x220002u, ControlCode(45), 0x2204ACu, 0x120004u}) {
    bool ok = true;
    EXPECT_EQ(Ask(unknown, {0}, {}, &ok), radio::ops::kUnknownCode);
    EXPECT_FALSE(ok);
  }
  std::ifstream in(std::filesystem::path(KIV_BLUETOOTH_GOLDEN) / "driver_trace.txt", std::ios::binary);
  const std::string produced = Content("debug-output.log");
  // KIV_WRITE_GOLDEN names a folder that receives the new trace. The comparison below still reads
  // the committed file, so a renewing run can fail.
  if (const char* renew = std::getenv("KIV_WRITE_GOLDEN")) std::ofstream(std::filesystem::path(renew) / "driver_trace.txt") << produced;
  EXPECT_EQ(produced, std::string(std::istreambuf_iterator<char>(in), {}));
}

// Requests that name less memory than the library would use, or none, are refused with 15 and
// touch nothing; the driver serves on.
TEST_F(Driver, RefusesRequestsWhoseMemoryFallsShort) {
  ASSERT_EQ(Ask(ControlCode(1)), 0u);
  // The record is at least as large as any region the cases cut from it, and its fill pattern
  // makes a stray write show up in the comparison with the copy.
  std::array<std::uint8_t, 300> record{};
  record.fill(0x5A);
  const auto untouched = record;
  std::array<char16_t, 4> noTerminator{u'1', u'2', u'3', u'4'};
  std::array<char16_t, 8> profile{u'C', u'O', u'M', u'6'};
  win::DWORD count = 2;
  struct Case {
    const char* what;
    win::DWORD n;
    std::vector<win::DWORD> words;
    std::vector<CallerRegion> regions;
  };
  // A word is the 1-based number of a region, and 0 is null. In the first case word 1 names the
  // 252-byte record and the count is 2, so the library would need 2 x 252 = 504 bytes. In the text
  // case 8 bytes hold four characters and no terminator.
  const std::vector<Case> cases{
      {"a count past its list", 7, {1, 2}, {{record.data(), 252, Direction::Out}}},
      {"a text without terminator", 11, {1}, {{noTerminator.data(), 8, Direction::In}}},
      {"a length past its buffer", 27, {1, 301, 2}, {{record.data(), 300, Direction::In}, {&count, 4, Direction::Out}}},
      {"a short record read as none", 10, {1, 2}, {{record.data(), 100, Direction::In}, {profile.data(), 16, Direction::In}}},
      {"a word naming no region", 4, {3}, {{record.data(), 224, Direction::Out}}},
      {"a capacity past its list", 22, {1, 2, 0}, {{record.data(), 252, Direction::Out}, {&count, 4, Direction::InOut}}},
      {"an input block without its words", 6, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Ask(ControlCode(c.n), c.words, c.regions), radio::kInvalidArgument);
    EXPECT_EQ(record, untouched);
  }
  // The same requests with their memory whole go through.
  win::DWORD status = 0;
  EXPECT_EQ(Ask(ControlCode(3), {1}, {{&status, 4, Direction::Out}}), 0u);
  EXPECT_EQ(status, radio::kStatusUp);
  // This is the capacity case again with room for one entry: 1 x 252 bytes fits the region. The
  // third word stays 0, so the search runs with a null key, and the count comes back as 0 entries
  // found.
  count = 1;
  EXPECT_EQ(Ask(ControlCode(22), {1, 2, 0}, {{record.data(), 252, Direction::Out}, {&count, 4, Direction::InOut}}),
            radio::kOk);
  EXPECT_EQ(count, 0u);
}

}  // namespace
