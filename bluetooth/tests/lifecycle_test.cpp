#include <gtest/gtest.h>

#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/registry/registry_key.h"
#include "radio_machine.h"

namespace {

using radio::testing::LibraryMachine;

class Lifecycle : public LibraryMachine {};

TEST_F(Lifecycle, StartsOnceAndShutsDownOnce) {
  win::DWORD status = 9;
  EXPECT_EQ(RadioLib_GetLibraryStatus(&status), 0u);
  EXPECT_EQ(status, radio::kStatusDown);
  RadioLocalInfo info;
  EXPECT_EQ(RadioLib_GetLocalInfo(&info), radio::kLibraryState);
  EXPECT_EQ(RadioLib_DeInitialize(), radio::kLibraryState);

  EXPECT_EQ(RadioLib_Initialize(), 0u);
  EXPECT_EQ(RadioLib_GetLibraryStatus(&status), 0u);
  EXPECT_EQ(status, radio::kStatusUp);
  EXPECT_EQ(RadioLib_Initialize(), radio::kLibraryState);
  EXPECT_EQ(kiv::rtapi::StackStarts(), 1);

  EXPECT_EQ(RadioLib_DeInitialize(), 0u);
  EXPECT_EQ(RadioLib_GetLibraryStatus(&status), 0u);
  EXPECT_EQ(status, radio::kStatusDown);
  EXPECT_EQ(RadioLib_DeInitialize(), radio::kLibraryState);
  EXPECT_EQ(RadioLib_GetLibraryStatus(nullptr), radio::kInvalidArgument);
  // The stack was started once and shut down once, its fixed PIN given back.
  const auto journal = kiv::rtapi::Journal();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "rx_sdk_deinit()"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "rx_set_fixed_pin(****)"), 2);
}

// The stack's user interface keeps the library from starting the stack (another instance's
// window does too: see the device process tests, where it lives in another process).
TEST_F(Lifecycle, RefusesBesideTheStacksUserInterface) {
  ::setenv("KIV_ROOT", root_.c_str(), 1);
  std::u16string line = kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "rxbtui").string());
  win::STARTUPINFO startup;
  win::PROCESS_INFORMATION ui;
  ASSERT_TRUE(win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup, &ui));
  ::unsetenv("KIV_ROOT");
  EXPECT_EQ(RadioLib_Initialize(), radio::kOtherInstance);
  win::TerminateProcess(ui.hProcess, 0);
  win::WaitForSingleObject(ui.hProcess, 10000);
  win::CloseHandle(ui.hProcess);
  win::CloseHandle(ui.hThread);
  EXPECT_EQ(RadioLib_Initialize(), 0u);
  EXPECT_EQ(kiv::rtapi::StackStarts(), 1);
}

// While the stack re-initialises every call waits its turn (256); once it is back and settled
// calls work again; a stack that does not come back in time leaves the library unusable (261)
// until it is shut down and started again.
TEST_F(Lifecycle, StackReinitialisation) {
  const auto settings = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\NELVO\\Bluetooth\\RadioLib");
  settings.SetDword(u"ReInitializeTimeout", 600000);
  ASSERT_EQ(RadioLib_Initialize(), 0u);
  win::DWORD status = 0, wake = 0;
  kiv::rtapi::BeginReinitialisation();
  kiv::rtapi::DrainEvents();
  EXPECT_EQ(RadioLib_GetWakeOnStatus(&wake), radio::kLibraryState);
  RadioLib_GetLibraryStatus(&status);
  EXPECT_EQ(status, radio::kStatusReinitialising);
  kiv::rtapi::EndReinitialisation();
  kiv::rtapi::DrainEvents();
  EXPECT_TRUE(radio::testing::Eventually([&] { return RadioLib_GetWakeOnStatus(&wake) == 0; }));
  RadioLib_GetLibraryStatus(&status);
  EXPECT_EQ(status, radio::kStatusUp);

  ASSERT_EQ(RadioLib_DeInitialize(), 0u);
  settings.SetDword(u"ReInitializeTimeout", 2000);
  ASSERT_EQ(RadioLib_Initialize(), 0u);
  kiv::rtapi::BeginReinitialisation();
  EXPECT_TRUE(radio::testing::Eventually([&] { return RadioLib_GetWakeOnStatus(&wake) == radio::kUnusable; }));
  RadioLib_GetLibraryStatus(&status);
  EXPECT_EQ(status, radio::kStatusUnusable);
  kiv::rtapi::SetReinitWord(0);  // the stack came back after all
  EXPECT_EQ(RadioLib_GetWakeOnStatus(&wake), radio::kUnusable);
  EXPECT_EQ(RadioLib_DeInitialize(), 0u);
  EXPECT_EQ(RadioLib_Initialize(), 0u);
  EXPECT_EQ(RadioLib_GetWakeOnStatus(&wake), 0u);
}

}  // namespace
