// The trigger programs and the link program's relay, run as their own processes on a PC machine:
// KivFLink asks KivLink, KivLink hands the terminal's files over and runs KivDBCmd, KivDBCmd asks
// the data server. The data server here is a window of the test answering KIVDB_CMDUPDATE with a
// result file of its choosing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <fstream>
#include <iterator>

#include "../../../platform/tests/free_port.h"
#include "platform/machine/machine.h"
#include "kivlink/upload_relay.h"
#include "kivtrigger/close_with_code.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/clock/wait.h"
#include "platform/codepage/format.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"

namespace kiv::link {
namespace {

namespace fs = std::filesystem;
constexpr win::DWORD kBoundMs = 20000;

// A stand-in for the data server: the window "NELVO_KIVDB" on a thread of its own. On
// KIVDB_CMDUPDATE it writes the result file into the upload folder and closes the trigger.
class DataServerWindow {
 public:
  DataServerWindow(fs::path uploadFolder, std::string resultBody, bool answer = true)
      : folder_(std::move(uploadFolder)), body_(std::move(resultBody)), answer_(answer) {
    thread_ = std::thread([this] { Run(); });
    while (window_ == 0) std::this_thread::yield();
  }
  ~DataServerWindow() { Close(); }
  // The window goes away (the server ended).
  void Close() {
    if (!thread_.joinable()) return;
    win::PostMessage(window_, win::WM_CLOSE, 0, 0);
    thread_.join();
  }
  int Requests() const { return requests_; }
  std::uint32_t LastParam() const { return lastParam_; }

 private:
  void Run() {
    const win::UINT update = win::RegisterWindowMessage(u"KIVDB_CMDUPDATE");
    kiv::windows::WindowOptions options;
    options.title = kiv::trigger::kKivDBTitle;
    options.proc = [this, update](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
      if (message == update) {
        ++requests_;
        lastParam_ = static_cast<std::uint32_t>(lParam);
        const std::string name = kiv::text::Utf16ToUtf8(
            kiv::text::Format(u"%03d_%03d.rst", static_cast<unsigned>(lParam) >> 16, static_cast<unsigned>(lParam) & 0xFFFF));
        std::ofstream(folder_ / name, std::ios::binary) << body_;
        if (answer_) kiv::trigger::CloseWithCode(static_cast<win::HWND>(wParam), kiv::trigger::kKivDBCmdTitle, 0);
        return 0;
      }
      if (message == win::WM_DESTROY) win::PostQuitMessage(0);
      return win::DefWindowProc(hwnd, message, wParam, lParam);
    };
    const win::HWND window = kiv::windows::Create(options);
    window_ = window;
    win::MSG msg;
    while (win::GetMessage(&msg, 0, 0, 0) > 0) win::DispatchMessage(&msg);
  }

  fs::path folder_;
  std::string body_;
  bool answer_;
  std::atomic<win::HWND> window_{0};
  std::atomic<int> requests_{0};
  std::atomic<std::uint32_t> lastParam_{0};
  std::thread thread_;
};

std::string Utf16Ini(std::u16string_view text) { return "\xFF\xFE" + kiv::utf16le::ToBytes(text); }

// One machine for the whole test program: a process keeps to the machine of its first window.
// Each test starts from empty upload folders and fresh copies of the programs.
class UploadChain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string folder = (fs::temp_directory_path() / "kiv-chain-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    machine_ = new fs::path(folder);
    std::ofstream(*machine_ / "machine.ini") << "[machine]\nkind=PC\ncodepage=932\nlangid=0x0411\n";
    kiv::machine::Use(*machine_);
    ::setenv("KIV_ROOT", machine_->c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", kiv::process::ProgramFolder().c_str(), 1);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*machine_, ec);
    delete machine_;
  }

  void SetUp() override {
    root_ = *machine_;
    std::error_code ec;
    fs::remove_all(root_ / "C", ec);
    for (const char* program : {"KivLink", "KivDBCmd", "KivFLink"}) {
      const fs::path target = root_ / "C/Kiv/VUVUDUZ" / program;
      fs::create_directories(target.parent_path());
      fs::copy_file(kiv::process::ProgramFolder() / program, target);
    }
    // The link library needs an interface it offers: the link over loopback TCP on a free port.
    MakeFile("C/Kiv/VUVUDUZ/KivLink.ini", "[PC]\r\nSRC_PATH=..\\SRC\r\nDST_PATH=..\\..\\WORK\\PCOUT\r\n"
                                          "[COMMON]\r\nIF=NEW_ETHERNET\r\n[ETHERNET]\r\nMAX_IO=1\r\nPORTNO=" +
                                              std::to_string(kiv::testing::FreeLoopbackPort()) + "\r\n");
    MakeFile("C/Kiv/SYSINI/_System.ini", Utf16Ini(u"[INFO]\r\nGROUP=1\r\nTERM=2\r\n"));
    fs::create_directories(root_ / "C/Kiv/SRC");
  }
  void TearDown() override {
    if (link_ != 0) {
      // From a thread of its own: a thread keeps its connection to a window's slot, which the
      // next test's link program takes over.
      std::thread([] {
        if (const win::HWND window = win::FindWindow(nullptr, u"NELVO_KIVLINK"); window != 0)
          win::PostMessage(window, win::WM_CLOSE, 0, 0);
      }).join();
      EXPECT_EQ(win::WaitForSingleObject(link_, kBoundMs), win::WAIT_OBJECT_0);
      win::CloseHandle(link_);
    }
  }

  void MakeFile(const std::string& relative, const std::string& content) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  std::string Content(const std::string& relative) {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  win::HANDLE Start(const std::string& program, const std::u16string& arguments) {
    const std::u16string path = kiv::text::Utf8ToUtf16((root_ / "C/Kiv/VUVUDUZ" / program).string());
    std::u16string line = u"\"" + path + u"\"" + (arguments.empty() ? u"" : u" " + arguments);
    win::STARTUPINFO startup{};
    win::PROCESS_INFORMATION process{};
    if (!win::CreateProcess(path.c_str(), line.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &startup, &process))
      return 0;
    win::CloseHandle(process.hThread);
    return process.hProcess;
  }
  // Runs a program to its end; its exit code (0xFFFFFFFF when it did not end in time).
  std::uint32_t Run(const std::string& program, const std::u16string& arguments) {
    const win::HANDLE process = Start(program, arguments);
    if (process == 0) return 0xFFFFFFFF;
    win::DWORD code = 0xFFFFFFFF;
    if (win::WaitForSingleObject(process, kBoundMs) == win::WAIT_OBJECT_0) win::GetExitCodeProcess(process, &code);
    win::CloseHandle(process);
    return code;
  }
  // Starts the link program and waits until its window is up.
  void StartLink() {
    link_ = Start("KivLink", u"");
    ASSERT_NE(link_, 0);
    const win::DWORD pid = win::GetProcessId(link_);
    const auto ours = [pid] {
      win::DWORD owner = 0;
      const win::HWND window = win::FindWindow(nullptr, u"NELVO_KIVLINK");
      return window != 0 && win::GetWindowThreadProcessId(window, &owner) != 0 && owner == pid;
    };
    for (win::DWORD waited = 0; !ours() && waited < kBoundMs; waited += 10) win::Sleep(10);
    ASSERT_TRUE(ours());
  }
  bool Exists(const std::string& relative) const { return fs::exists(root_ / relative); }

  static fs::path* machine_;
  fs::path root_;
  win::HANDLE link_ = 0;
};

fs::path* UploadChain::machine_ = nullptr;

TEST_F(UploadChain, TriggersEndWithTheirCodesWhenThereIsNothingToAsk) {
  EXPECT_EQ(Run("KivFLink", u""), 12001u);
  EXPECT_EQ(Run("KivFLink", u"x"), 12001u);
  EXPECT_EQ(Run("KivFLink", u"x /t"), 12007u);  // letter case counts
  EXPECT_EQ(Run("KivFLink", u"x /T"), 12008u);  // no link program
  EXPECT_EQ(Run("KivDBCmd", u""), 9001u);
  EXPECT_EQ(Run("KivDBCmd", u"001_002"), 9002u);  // no data server
}

TEST_F(UploadChain, TheTerminalsPairsGoOverOnceAndTheResultComesBack) {
  for (const char* name : {"001_002_a", "001_002_b", "001_003_c"}) {
    MakeFile(std::string("C/Kiv/SRC/") + name + ".txt", "row\r\n");
    MakeFile(std::string("C/Kiv/SRC/") + name + ".hdr", "[DATA]\r\nEND=1\r\n");
  }
  MakeFile("C/WORK/PCOUT/001_002_old.txt", "leftover");
  // The server reports a, not b (as if it had gone away before b).
  DataServerWindow server(root_ / "C/WORK/PCOUT", Utf16Ini(u"[RESULT]\r\n01=0,1,0,001_002_a.txt\r\n"));
  StartLink();
  EXPECT_EQ(Run("KivFLink", u"/Y=USB /T 001 002 \\KIV"), 0u);
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_EQ(server.LastParam(), 1u << 16 | 2u);
  // This terminal's pairs went over, nobody else's; the leftover went.
  EXPECT_TRUE(Exists("C/WORK/PCOUT/001_002_a.txt"));
  EXPECT_TRUE(Exists("C/WORK/PCOUT/001_002_b.hdr"));
  EXPECT_FALSE(Exists("C/WORK/PCOUT/001_003_c.txt"));
  EXPECT_FALSE(Exists("C/WORK/PCOUT/001_002_old.txt"));
  // The result came back; what it reports is handed over no more, the rest stays for next time.
  EXPECT_EQ(Content("C/Kiv/SRC/001_002.rst"), Utf16Ini(u"[RESULT]\r\n01=0,1,0,001_002_a.txt\r\n"));
  EXPECT_FALSE(Exists("C/Kiv/SRC/001_002_a.txt"));
  EXPECT_FALSE(Exists("C/Kiv/SRC/001_002_a.hdr"));
  EXPECT_TRUE(Exists("C/Kiv/SRC/001_002_b.txt"));
  EXPECT_TRUE(Exists("C/Kiv/SRC/001_003_c.txt"));
}

TEST_F(UploadChain, ReportedNamesAreWholeAndHeadersWithoutDataGo) {
  for (const char* name : {"001_002_a,b", "001_002_a"}) {
    MakeFile(std::string("C/Kiv/SRC/") + name + ".txt", "row\r\n");
    MakeFile(std::string("C/Kiv/SRC/") + name + ".hdr", "[DATA]\r\nEND=1\r\n");
  }
  MakeFile("C/Kiv/SRC/001_002_lost.hdr", "[DATA]\r\nEND=1\r\n");
  MakeFile("C/Kiv/SRC/001_003_lost.hdr", "[DATA]\r\nEND=1\r\n");
  DataServerWindow server(root_ / "C/WORK/PCOUT", Utf16Ini(u"[RESULT]\r\n01=0,1,0,001_002_a,b.txt\r\n"));
  StartLink();
  EXPECT_EQ(Run("KivFLink", u"x /T"), 0u);
  // The name holds commas: the pair reported is the one taken out, not one cut at a comma.
  EXPECT_FALSE(Exists("C/Kiv/SRC/001_002_a,b.txt"));
  EXPECT_FALSE(Exists("C/Kiv/SRC/001_002_a,b.hdr"));
  EXPECT_TRUE(Exists("C/Kiv/SRC/001_002_a.txt"));
  EXPECT_TRUE(Exists("C/Kiv/SRC/001_002_a.hdr"));
  EXPECT_FALSE(Exists("C/Kiv/SRC/001_002_lost.hdr"));
  EXPECT_TRUE(Exists("C/Kiv/SRC/001_003_lost.hdr"));
}

TEST_F(UploadChain, OneFolderForSrcAndDstIsRefusedAndKeepsTheUploads) {
  // Neither folder set: both are the program folder.
  MakeFile("C/Kiv/VUVUDUZ/KivLink.ini", "[COMMON]\r\nIF=NEW_ETHERNET\r\n[ETHERNET]\r\nMAX_IO=1\r\nPORTNO=" +
                                            std::to_string(kiv::testing::FreeLoopbackPort()) + "\r\n");
  MakeFile("C/Kiv/VUVUDUZ/001_002_a.txt", "row\r\n");
  MakeFile("C/Kiv/VUVUDUZ/001_002_a.hdr", "[DATA]\r\nEND=1\r\n");
  DataServerWindow server(root_ / "C/Kiv/VUVUDUZ", Utf16Ini(u"[RESULT]\r\n"));
  StartLink();
  EXPECT_EQ(Run("KivFLink", u"x /T"), kSameFolders);
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_TRUE(Exists("C/Kiv/VUVUDUZ/001_002_a.txt"));
  EXPECT_TRUE(Exists("C/Kiv/VUVUDUZ/001_002_a.hdr"));
}

TEST_F(UploadChain, NoWaitOutlivesThePeerAndAFailedStartIsNoSuccess) {
  StartLink();
  {
    // The data server takes the request and goes away without answering.
    DataServerWindow server(root_ / "C/WORK/PCOUT", "", false);
    const win::HANDLE flink = Start("KivFLink", u"x /T");
    for (win::DWORD waited = 0; server.Requests() == 0 && waited < kBoundMs; waited += 10) win::Sleep(10);
    ASSERT_EQ(server.Requests(), 1);
    server.Close();
    ASSERT_EQ(win::WaitForSingleObject(flink, kBoundMs), win::WAIT_OBJECT_0);
    win::DWORD code = 0;
    win::GetExitCodeProcess(flink, &code);
    win::CloseHandle(flink);
    EXPECT_EQ(code, 9002u);
  }
  fs::remove(root_ / "C/Kiv/VUVUDUZ/KivDBCmd");
  EXPECT_EQ(Run("KivFLink", u"x /T"), kDbCmdNotStarted);
}

TEST_F(UploadChain, OnlyTheUploadTriggerIsClosedByTheRelay) {
  StartLink();
  DataServerWindow server(root_ / "C/WORK/PCOUT", Utf16Ini(u"[RESULT]\r\n"));
  // A window of another title named as the sender stays open.
  kiv::windows::WindowOptions options;
  options.title = u"NOT_THE_TRIGGER";
  const win::HWND other = kiv::windows::Create(options);
  const win::HWND link = win::FindWindow(nullptr, u"NELVO_KIVLINK");
  ASSERT_TRUE(win::PostMessage(link, win::RegisterWindowMessage(u"KIVLINK_PC"), other, 1 << 16 | 2))
      << link << " " << win::GetLastError() << " " << other;
  for (win::DWORD waited = 0; server.Requests() == 0 && waited < kBoundMs; waited += 10) win::Sleep(10);
  ASSERT_EQ(server.Requests(), 1);
  // The relay has ended once KivFLink, asking behind it, is answered.
  EXPECT_EQ(Run("KivFLink", u"x /T"), 0u);
  win::MSG msg;
  bool closed = false;
  while (win::PeekMessage(&msg, other, 0, 0, win::PM_REMOVE)) closed = closed || msg.message == win::WM_CLOSE;
  EXPECT_FALSE(closed);
  EXPECT_TRUE(win::IsWindow(other));
  win::DestroyWindow(other);
}

}  // namespace
}  // namespace kiv::link
