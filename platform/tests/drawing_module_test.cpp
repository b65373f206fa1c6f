// The drawing libraries load with the first pixel canvas, not with the platform: a program that
// never draws starts without them.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "temp_machine.h"

namespace {

class DrawingModule : public kiv::testing::TempMachine {};

TEST_F(DrawingModule, LoadsWithTheFirstPixelCanvas) {
  std::u16string line = u"platform_test_child draw " + kiv::text::Utf8ToUtf16((root_ / "draw").string());
  win::STARTUPINFO startup;
  win::PROCESS_INFORMATION info;
  ASSERT_TRUE(win::CreateProcess(nullptr, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup,
                                 &info))
      << win::GetLastError();
  EXPECT_EQ(win::WaitForSingleObject(info.hProcess, 30'000), win::WAIT_OBJECT_0);
  win::DWORD code = 0xDEADBEEF;
  EXPECT_TRUE(win::GetExitCodeProcess(info.hProcess, &code));
  win::CloseHandle(info.hThread);
  win::CloseHandle(info.hProcess);
  EXPECT_EQ(code, 0u);
  // Loaded only by the canvas, which then keeps pixels: a new one is black.
  EXPECT_EQ(Content("draw"), "start: no cairo\ncanvas: cairo 0\n");
}

}  // namespace
