// The installer as its own process on a PC machine: one instance of each mode, the sync
// manager blocking step 1, CANCEL while the port waits for its terminal, and a hostile device
// report that stops a script run before anything is made; and its dialog's progress bar while
// the device report comes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <iterator>
#include <memory>
#include <vector>

#include "../../../platform/tests/program_runs.h"
#include "../../../platform/tests/pty_pair.h"
#include "../../../platform/tests/temp_machine.h"
#include "common/kiv_window.h"
#include "kivinst/installer_dialog.h"
#include "kivinst/kivinst_dlg.h"
#include "platform/controls/progress.h"
#include "platform/messages/message_trace.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_key.h"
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

// The installer's steps over the USB cradle, with the terminal simulator at the far end of the
// line holding the files the probe looks for and the device report.
class InstallerOverUsb : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    // The sync manager's USB serial driver is installed; its first port is the cradle.
    ASSERT_TRUE(kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\WCEUSBSH"));
    cradle_ = std::make_unique<kiv::testing::PtyPair>(root_, "WCEUSBSH001");
    ASSERT_TRUE(cradle_->ok());
  }
  void TearDown() override {
    cradle_.reset();
    Installer::TearDown();
  }
  // The terminal, holding what lies below <root>/start; it writes what it holds to <root>/terminal.
  win::HANDLE StartTerminal() {
    MakeDir("start");
    fs::remove_all(root_ / "terminal");
    const std::string args = "--usb " + (root_ / "peer-WCEUSBSH001").string() + " --line WCEUSBSH001 --start-tree " +
                             (root_ / "start").string() + " --tree " + (root_ / "terminal").string();
    return kiv::testing::StartProgram(kiv::process::ProgramFolder() / "kivtermsim", kiv::text::Utf8ToUtf16(args));
  }
  std::unique_ptr<kiv::testing::PtyPair> cradle_;
};

TEST_F(InstallerOverUsb, StepOneRunsTheScriptTheProbeChooses) {
  struct Case {
    std::vector<const char*> terminalFiles;
    const char* missingPcFolder;  // a language folder of HTINST that is not there
    std::uint32_t code;
    const char* ranScript;        // its marker reaches the terminal; none: no script ran
  };
  const Case cases[] = {
      {{"Windows/プログラム/a.lnk", "Windows/Start Menu/Programs/b.lnk"}, nullptr, 0, "Is0411WM"},
      {{"Windows/Welcome.0804.dll"}, nullptr, 0, "Is0804CE"},
      {{"Windows/readme.txt"}, nullptr, 0, "Is0409CE"},
      {{"Windows/Welcome.0804.dll"}, "0804", 15022, nullptr},
  };
  for (const char* script : {"Is0411WM", "Is0804CE", "Is0409CE"}) {
    MakeFile(std::string("C/Kiv/VUVUDUZ/") + script + ".txt",
             std::string("/SO \"%CD%\\") + script + ".mark\" \"\\Temp\\\"\r\n");
    MakeFile(std::string("C/Kiv/VUVUDUZ/") + script + ".mark", script);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminalFiles.front());
    fs::remove_all(root_ / "start");
    fs::remove_all(root_ / "C/Kiv/HTSETUP");
    for (const char* language : {"0411", "0804", "0409"})
      if (c.missingPcFolder == nullptr || std::string(language) != c.missingPcFolder)
        MakeDir(std::string("C/Kiv/HTSETUP/HTINST/") + language);
    for (const char* file : c.terminalFiles) MakeFile(std::string("start/") + file, "x");
    const win::HANDLE terminal = StartTerminal();
    EXPECT_EQ(ExitCode(Start(u"1")), c.code);
    EXPECT_EQ(ExitCode(terminal), 0u) << "the session was ended by the PC";
    for (const char* script : {"Is0411WM", "Is0804CE", "Is0409CE"}) {
      const bool ran = c.ranScript != nullptr && std::string(script) == c.ranScript;
      EXPECT_EQ(fs::exists(root_ / "terminal/Temp" / (std::string(script) + ".mark")), ran) << script;
    }
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(InstallerOverUsb, StepTwoFetchesTheReportAndRunsTheScriptMadeFromIt) {
  const std::string report =
      "[DEVICE]\r\nMODEL=00042\r\nOSLANGID=0x0411\r\nLANGID=0x411\r\nUSERLANGID=0x0409\r\nLCID=0x0411\r\n"
      "USERLCID=junk\r\nPLATFORMTYPE=PocketPC\r\n[REG_PLATFORM]\r\nEDITION=Professional\r\n";
  MakeFile("start/Temp/KivSetup/DevInfo.ini", report);
  const fs::path golden = fs::path(std::getenv("KIV_SOURCE_DIR")) / "pc-tools/KivInst/tests/golden";
  fs::copy_file(golden / "KivSetup.txt", root_ / "C/Kiv/VUVUDUZ/KivSetup.txt");
  MakeFile("C/Kiv/HTSETUP/HTINST/Kiv_PocketPC.cab", "kiv cabinet");
  MakeFile("C/Kiv/HTSETUP/HTINST/Lang.cab", "language cabinet");  // no platform-specific one: the plain name
  const win::HANDLE terminal = StartTerminal();
  EXPECT_EQ(ExitCode(Start(u"2")), 0u);
  EXPECT_EQ(ExitCode(terminal), 0u);
  EXPECT_EQ(Content("C/Kiv/VUVUDUZ/DevInfo.ini"), report) << "the report came from the terminal";
  std::ifstream expected(golden / "Kiv.scr", std::ios::binary);
  EXPECT_EQ(Content("C/Kiv/VUVUDUZ/~Kiv.scr"), std::string(std::istreambuf_iterator<char>(expected), {}));
  EXPECT_EQ(Content("terminal/Temp/KivSetup/Kiv_PocketPC.cab"), "kiv cabinet");
  EXPECT_EQ(Content("terminal/Temp/KivSetup/Lang.cab"), "language cabinet");
  EXPECT_FALSE(fs::exists(root_ / "terminal/Temp/KivSetup/DevInfo.ini")) << "the script cleared the folder first";
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(InstallerOverUsb, TheBarFollowsTheDeviceReportAsItArrives) {
  // A report of several blocks, so that the transfer reports its progress more than once.
  std::string report = "[DEVICE]\r\nMODEL=1\r\nPLATFORMTYPE=PocketPC\r\n";
  while (report.size() < 40000) report += "; padding line of the device report\r\n";
  MakeFile("start/Temp/KivSetup/DevInfo.ini", report);
  struct BarCall {
    win::UINT message;
    std::int64_t value;  // the position set, or the range's high end
  };
  std::vector<BarCall> bar;
  kiv::messages::SetMessageTrace([&](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (win::GetDlgCtrlID(hwnd) != kProgressBar) return;
    if (message == win::PBM_SETPOS) bar.push_back({message, static_cast<std::int64_t>(wParam)});
    if (message == win::PBM_SETRANGE32) bar.push_back({message, lParam});
  });
  const win::HANDLE terminal = StartTerminal();
  const std::u16string step = u"2";
  std::uint32_t code = 0;
  {
    CKivInstDlg dialog(u"C:\\Kiv\\VUVUDUZ", ModeFor(&step));
    code = dialog.DoModal();
  }
  kiv::messages::SetMessageTrace({});
  // The dialog runs in this process here, which looks for its device setup script beside the
  // test program: the run ends there, after the report has come.
  EXPECT_EQ(code, kScriptFailed);
  EXPECT_EQ(ExitCode(terminal), 0u);
  EXPECT_EQ(Content("C/Kiv/VUVUDUZ/DevInfo.ini"), report);
  // While the report came, the bar ran up to its size, never back, until the next step reset it.
  const auto size = static_cast<std::int64_t>(report.size());
  std::vector<std::int64_t> positions;
  bool reportRange = false;
  for (const BarCall& call : bar) {
    if (call.message == win::PBM_SETRANGE32) {
      reportRange = call.value == size;
    } else if (reportRange) {
      if (call.value == 0 && !positions.empty()) break;
      positions.push_back(call.value);
    }
  }
  ASSERT_FALSE(positions.empty()) << "no progress shown for the report";
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(positions.back(), size);
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar.back().message, win::PBM_SETPOS);
  EXPECT_EQ(bar.back().value, 0) << "the bar is back at 0 when the run ends";
}

TEST_F(InstallerOverUsb, StepTwoWithAHostileReportRunsNothing) {
  MakeFile("start/Temp/KivSetup/DevInfo.ini", "[DEVICE]\r\nMODEL=1\r\nPLATFORMTYPE=..\\..\\Windows\r\n");
  MakeFile("C/Kiv/VUVUDUZ/KivSetup.txt", "/SO \"%CD%\\a%_PLATFORMTYPE%.cab\" \"\\Temp\\\"\r\n");
  const win::HANDLE terminal = StartTerminal();
  EXPECT_EQ(ExitCode(Start(u"2")), 15014u);
  EXPECT_EQ(ExitCode(terminal), 0u);
  EXPECT_FALSE(fs::exists(root_ / "C/Kiv/VUVUDUZ/~Kiv.scr"));
  EXPECT_TRUE(fs::exists(root_ / "terminal/Temp/KivSetup/DevInfo.ini")) << "nothing touched the terminal";
  EXPECT_EQ(fs::exists(root_ / "terminal/Temp/a.cab") || fs::exists(root_ / "terminal/Temp/a..cab"), false);
}

}  // namespace
}  // namespace kiv::inst
