// The installer as its own process on a PC machine: one instance of each mode, the sync
// manager blocking step 1, CANCEL while the port waits for its terminal, and a hostile device
// report that stops a script run before anything is made.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../../platform/tests/program_runs.h"
#include "../../../platform/tests/temp_machine.h"
#include "common/kiv_window.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace kiv::inst {
namespace {

namespace fs = std::filesystem;
constexpr win::DWORD kBoundMs = 30000;

class Installer : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    MakeDir("C/Kiv/VUVUDUZ");
    fs::copy_file(kiv::process::ProgramFolder() / "KivInst", root_ / "C/Kiv/VUVUDUZ/KivInst");
    std::string messages = "[MESSAGE]\r\n15002=Installer\r\n";
    for (int n = 15003; n <= 15024; ++n) messages += std::to_string(n) + "=m" + std::to_string(n) + "\r\n";
    MakeFile("C/Kiv/VUVUDUZ/en/KivMsgDM.ini", messages);
    ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", kiv::process::ProgramFolder().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KIV_MSGBOX_LOG");
    ::unsetenv("KIV_MSGBOX_ANSWERS");
    TempMachine::TearDown();
  }
  win::HANDLE Start(const std::u16string& arguments) {
    return kiv::testing::StartProgram(root_ / "C/Kiv/VUVUDUZ/KivInst", arguments);
  }
  static std::uint32_t ExitCode(win::HANDLE process) {
    const std::uint32_t code = kiv::testing::ExitCodeOf(process, kBoundMs);
    win::CloseHandle(process);
    return code;
  }
  std::vector<std::string> Boxes() { return kiv::testing::BoxTexts(root_ / "boxes.log"); }
};

TEST_F(Installer, EachModeRunsOnceAtATime) {
  struct Case {
    const char16_t* mutex;
    std::u16string arguments;
    std::uint32_t code;
  };
  const Case cases[] = {{u"NELVO_KIVINST_SCR_MUTEX", u"1", 15001}, {u"NELVO_KIVINST_SCR_MUTEX", u"x.scr", 15001},
                        {u"NELVO_KIVINST_MUTEX", u"", 0}};
  for (const Case& c : cases) {
    const win::HANDLE held = kiv::cmn::GetAppMutex(c.mutex);
    ASSERT_NE(held, 0u);
    EXPECT_EQ(ExitCode(Start(c.arguments)), c.code) << kiv::text::Utf16ToUtf8(c.arguments);
    kiv::cmn::EndAppMutex(held);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Installer, TheSyncManagerAllowingUsbBlocksStepOneUntilCancelled) {
  win::HKEY key = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, u"SOFTWARE\\Microsoft\\Windows CE Services", 0, nullptr, 0,
                                win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  const std::uint32_t usb = 0x8;
  win::RegSetValueEx(key, u"ConnectTypesAllowed", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&usb), 4);
  win::RegCloseKey(key);
  ::setenv("KIV_MSGBOX_ANSWERS", "IDOK,IDOK,IDOK,IDCANCEL", 1);
  EXPECT_EQ(ExitCode(Start(u"")), 0u);
  // Step 0 warns and goes on; step 1 shows the warning instead of running its child.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"m15007", "m15008", "m15007", "m15008"}));
}

TEST_F(Installer, CancelWhileThePortWaitsEndsWith15010) {
  const win::HANDLE installer = Start(u"1");
  ASSERT_NE(installer, 0u);
  // CANCEL counts only while the port is being opened: it is pressed until the program ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (win::WaitForSingleObject(installer, 100) != win::WAIT_OBJECT_0 && std::chrono::steady_clock::now() < deadline) {
    if (const win::HWND dialog = win::FindWindow(nullptr, u"Installer"))
      win::PostMessage(dialog, win::WM_COMMAND, 1008, 0);
  }
  EXPECT_EQ(ExitCode(installer), 15010u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Installer, AHostileReportStopsAScriptRunBeforeAnythingIsMade) {
  MakeFile("C/Kiv/VUVUDUZ/DevInfo.ini", "[DEVICE]\r\nPLATFORMTYPE=x\" /C \"del\r\n");
  MakeFile("C/Kiv/VUVUDUZ/Setup.scr", "/SO \"%CD%\\a%_PLATFORMTYPE%.cab\" \"\\Temp\\\"\r\n");
  EXPECT_EQ(ExitCode(Start(u"Setup.scr")), 15014u);
  EXPECT_FALSE(fs::exists(root_ / "C/Kiv/VUVUDUZ/~Kiv.scr"));
}

}  // namespace
}  // namespace kiv::inst
