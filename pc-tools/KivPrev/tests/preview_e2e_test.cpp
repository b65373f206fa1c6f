// The preview as the spreadsheet starts it: the add-in services' command-line caller fills the
// preview tree from the example's system folder and starts the frame, which starts the PC status
// bar and the terminal's menu (run with the terminal's "\" at the preview tree), keeps them at
// their offsets as it moves and closes them when it closes. Its picture is compared with a
// golden one.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "../../../platform/tests/golden_picture.h"
#include "../../../platform/tests/temp_machine.h"
#include "kivprev/kivprev_dlg.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"
#include "platform/process/process.h"
#include "platform/text/commandline.h"
#include "platform/text/text.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace kiv::kivprev {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kBarTitle[] = u"NELVO_KIVDEV";
constexpr char16_t kMenuTitle[] = u"NELVO_KIVMENU";

std::string Text(const win::RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

std::string TopLeftOf(const char16_t* className, const char16_t* title) {
  const win::HWND hwnd = win::FindWindow(className, title);
  win::RECT r;
  if (hwnd == 0 || !win::GetWindowRect(hwnd, &r)) return "none";
  return std::to_string(r.left) + "," + std::to_string(r.top);
}

// Polls (host time, bounded) until done() holds.
bool Eventually(const std::function<bool()>& done, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

win::DWORD ProcessOf(win::HWND hwnd) {
  win::DWORD pid = 0;
  win::GetWindowThreadProcessId(hwnd, &pid);
  return pid;
}

std::string EnvironmentValue(win::DWORD pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::string entry;
  while (std::getline(in, entry, '\0'))
    if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
  return "unset";
}

class PreviewFromTheAddIn : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\nlangid=0x0409\nsystem=xp\n");
    source_ = std::getenv("KIV_SOURCE_DIR");
    bin_ = kiv::process::ExecutablePath().parent_path();
    fs::copy(source_ / "examples/system", MakeDir("C/Kiv"), fs::copy_options::recursive);
    MakeDir("C/Data");
    // The application's menu form, as the generator leaves it for the example's design.
    fs::create_directories(root_ / "C/Data/SPEC/Orders/9");
    fs::copy_file(source_ / "examples/system/GENEMAN/9/en/INI/_MenuFrm.ini", root_ / "C/Data/SPEC/Orders/9/_MenuFrm.ini");
    // The PC builds of the frame and the programs it starts, where the preview takes them from.
    const fs::path htbin = root_ / "C/Kiv/GENEMAN/9/en/PREVIEW/HTBIN";
    for (const char* program : {"KivPrev", "KivDev", "KivMenu"}) fs::copy_file(bin_ / program, htbin / program);
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", bin_.c_str(), 1);
    // A minute of the bar's clock lasts 30 s here: the picture shows 09:30.
    ::setenv("KIV_CLOCK", "scaled:2", 1);
    ::setenv("KIV_CLOCK_START", "2026-01-05T09:30:00", 1);
  }
  void TearDown() override {
    for (const char16_t* title : {kMenuTitle, kBarTitle}) {
      if (const win::HWND left = win::FindWindow(nullptr, title)) ::kill(static_cast<pid_t>(ProcessOf(left)), SIGKILL);
    }
    if (const win::HWND frame = win::FindWindow(kClassName, nullptr)) ::kill(static_cast<pid_t>(ProcessOf(frame)), SIGKILL);
    ::unsetenv("KIV_CLOCK");
    ::unsetenv("KIV_CLOCK_START");
    TempMachine::TearDown();
  }

  // The add-in services' command-line caller; what it printed.
  std::string RunKivsub(const std::string& calls) {
    const fs::path out = root_ / "kivsub.out";
    const std::string command = "cd '" + MakeDir("current").string() + "' && '" + (bin_ / "kivsub").string() +
                                "' SetLibPath 'C:\\Data' 'C:\\Kiv' ';' " + calls + " > '" + out.string() + "'";
    std::vector<std::u16string> argv{u"/bin/sh", u"-c", kiv::text::Utf8ToUtf16(command)};
    std::u16string line = kiv::process::JoinCommandLine(argv);
    win::PROCESS_INFORMATION info{};
    if (!win::CreateProcess(argv[0].c_str(), line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, nullptr,
                            &info))
      return "not started";
    win::WaitForSingleObject(info.hProcess, 60000);
    win::CloseHandle(info.hProcess);
    win::CloseHandle(info.hThread);
    return Content("kivsub.out");
  }

  fs::path source_;
  fs::path bin_;
};

TEST_F(PreviewFromTheAddIn, TheFrameCarriesTheBarAndTheMenuAndClosesThem) {
  EXPECT_EQ(RunKivsub("Preview Orders"), "SetLibPath: 0\nPreview: 0\n");
  // The frame lays out at its start what is there by then: the menu waits for a bar first and
  // may come later, to be laid out at the frame's next move.
  ASSERT_TRUE(Eventually([] {
    return win::FindWindow(kClassName, nullptr) != 0 && win::FindWindow(nullptr, kBarTitle) != 0 &&
           win::IsWindowVisible(win::FindWindow(nullptr, kMenuTitle));
  }));
  const win::HWND frame = win::FindWindow(kClassName, nullptr);
  win::RECT r;
  ASSERT_TRUE(win::GetWindowRect(frame, &r));
  EXPECT_EQ(Text(r), "0,0,246,344");
  const std::string tree = (root_ / "C/Data/WORK/PREVIEW").string();
  EXPECT_EQ(EnvironmentValue(ProcessOf(win::FindWindow(nullptr, kMenuTitle)), "KIV_DEVICE_ROOT"), tree)
      << "the terminal's \\ is the preview tree";

  // The keyboard does not close it, and a second start leaves at once.
  win::PostMessage(frame, win::WM_KEYDOWN, win::VK_RETURN, 0);
  win::PostMessage(frame, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
  EXPECT_EQ(RunKivsub("Preview Orders"), "SetLibPath: 0\nPreview: 2005\n") << "the add-in sees the frame running";
  win::PROCESS_INFORMATION second{};
  const std::u16string program = kiv::text::Utf8ToUtf16(tree + "/HTBIN/KivPrev");
  std::u16string line = u"KivPrev";
  ASSERT_TRUE(win::CreateProcess(program.c_str(), line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr,
                                 nullptr, &second));
  EXPECT_EQ(win::WaitForSingleObject(second.hProcess, 20000), win::WAIT_OBJECT_0);
  win::CloseHandle(second.hProcess);
  win::CloseHandle(second.hThread);
  EXPECT_EQ(win::FindWindow(kClassName, nullptr), frame);
  EXPECT_TRUE(win::IsWindow(frame));

  // Moved, it takes them along.
  ASSERT_TRUE(win::SetWindowPos(frame, win::HWND_TOP, 40, 30, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER));
  EXPECT_TRUE(Eventually([] {
    return TopLeftOf(nullptr, kBarTitle) == "43,51" && TopLeftOf(nullptr, kMenuTitle) == "43,71";
  })) << "bar " << TopLeftOf(nullptr, kBarTitle) << ", menu " << TopLeftOf(nullptr, kMenuTitle);

  // The picture of the frame: its caption and borders, the bar, the menu under it.
  ASSERT_TRUE(win::GetWindowRect(frame, &r));
  kiv::canvas::Canvas picture(r.right - r.left, r.bottom - r.top);
  kiv::paint::PaintMachineScreen(picture, r);
  kiv::testing::ExpectGoldenPicture(picture, root_, "pc-tools/KivPrev/tests/golden", "preview.png");

  // Closed, it closes them.
  const win::DWORD framePid = ProcessOf(frame);
  win::PostMessage(frame, win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(Eventually([] {
    return win::FindWindow(kClassName, nullptr) == 0 && win::FindWindow(nullptr, kBarTitle) == 0 &&
           win::FindWindow(nullptr, kMenuTitle) == 0;
  }));
  EXPECT_TRUE(Eventually([framePid] { return !fs::exists("/proc/" + std::to_string(framePid) + "/exe"); }))
      << "the frame's program ended";
}

}  // namespace
}  // namespace kiv::kivprev
