/*
 * Checks that a handle owns its object until CloseHandle, that lookup goes by the object's type,
 * and that the last error belongs to the thread that set it.
 */
#include "platform/base/handles.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/base/lasterror.h"

namespace {

// Reports its lifetime through the test's own bool, which can still be read once the object is
// gone.
struct Probe : kiv::handles::Object {
  explicit Probe(bool* alive) : alive_(alive) { *alive_ = true; }
  ~Probe() override { *alive_ = false; }
  bool* alive_;
};

TEST(Handles, CloseReleasesObjectAndRejectsSecondClose) {
  bool alive = false;
  win::HANDLE h = kiv::handles::Insert(std::make_shared<Probe>(&alive));
  EXPECT_TRUE(alive);
  EXPECT_NE(h, win::INVALID_HANDLE_VALUE);
  EXPECT_NE(kiv::handles::Get<Probe>(h), nullptr);

  EXPECT_EQ(win::CloseHandle(h), win::TRUE);
  EXPECT_FALSE(alive);
  // Clearing the error first proves that the second close sets it.
  win::SetLastError(0);
  EXPECT_EQ(win::CloseHandle(h), win::FALSE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

TEST(Handles, GetChecksTheObjectKind) {
  struct Other : kiv::handles::Object {};
  win::HANDLE h = kiv::handles::Insert(std::make_shared<Other>());
  EXPECT_EQ(kiv::handles::Get<Probe>(h), nullptr);
  EXPECT_NE(kiv::handles::Get<Other>(h), nullptr);
  win::CloseHandle(h);
}

TEST(LastError, IsPerThreadAndHasSystemTexts) {
  win::SetLastError(5);
  // The new thread starts at 0, and the 5 set here must outlast it.
  std::thread([] { EXPECT_EQ(win::GetLastError(), 0u); }).join();
  EXPECT_EQ(win::GetLastError(), 5u);
  EXPECT_EQ(win::SystemMessageText(2), u"The system cannot find the file specified.\r\n");
  EXPECT_TRUE(win::SystemMessageText(999999).empty());
}

}  // namespace
