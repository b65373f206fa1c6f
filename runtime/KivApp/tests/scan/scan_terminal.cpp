#include "scan_terminal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "hwjournal/journal.h"
#include "kivapp/terminal_folders.h"
#include "nfc/cards.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "scancore/imager.h"
#include "termsys/device.h"

namespace kiv::app::testing {

void ScanTerminal::SetUp() {
  LaserTerminal::SetUp();
  std::filesystem::create_directories(root_ / "device" / "KIV" / "BIN");
  std::filesystem::create_directories(root_ / "device" / "KIV" / "WORK");
  std::filesystem::remove(root_ / "protect.ini");
  SetProgramFolder(u"\\KIV\\BIN");
  kiv::nfc::Reset();
}

void ScanTerminal::TearDown() {
  kiv::nfc::Reset();
  SetProgramFolder(u"");
  LaserTerminal::TearDown();
}

void ScanTerminal::MakeImagerTerminal() {
  SetPlatform(u"ZK113", 1000);
  SetLaserWord(0x4);
  for (const char* engine : {"ScanCoreA.dll", "ScanCoreB.dll", "ScanCoreC.dll"}) InstallInWindows(engine, engine);
  kiv::termsys::Configure([](kiv::termsys::DeviceState& s) { s.model = {3, 0, 0}; });
  kiv::hwjournal::Clear();
}

void ScanTerminal::MakeLaserTerminal() {
  SetPlatform(u"ZK113");
  InstallInWindows("LzrLibP3.dll", "LzrLib.dll");
  kiv::hwjournal::Clear();
}

void ScanTerminal::SetPassPhrase(const std::string& passPhrase, int effectiveBits) {
  const std::filesystem::path file = root_ / "protect.ini";
  std::ofstream(file, std::ios::binary) << "[protect]\npassphrase=" << passPhrase << "\nrc2bits=" << effectiveBits << "\n";
  ::chmod(file.c_str(), 0600);
}

ScanWindow::ScanWindow() {
  kiv::windows::WindowOptions options;
  options.className = u"KivScanInputTest";
  options.proc = [this](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    if (message == 0x930) notes_.emplace_back(wParam, lParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
  };
  window_ = kiv::windows::Create(options);
}

ScanWindow::~ScanWindow() {
  if (window_ != 0) win::DestroyWindow(window_);
}

const std::vector<std::pair<win::WPARAM, win::LPARAM>>& ScanWindow::Drain() {
  win::MSG msg;
  while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
  return notes_;
}

const std::vector<std::pair<win::WPARAM, win::LPARAM>>& ScanWindow::WaitFor(std::size_t count) {
  kiv::lzr::testing::WaitUntil([&] { return Drain().size() >= count; });
  return notes_;
}

std::u16string OpensslProtected(const std::string& clearBytes, const std::string& passPhrase) {
  // The key: MD5 of the pass phrase's UTF-16LE bytes, as hex for openssl's -K.
  const std::string phrase = kiv::utf16le::ToBytes(kiv::text::Utf8ToUtf16(passPhrase));
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::filesystem::path phraseFile = dir / ("kiv-phrase-" + std::to_string(::getpid()));
  const std::filesystem::path clearFile = dir / ("kiv-clear-" + std::to_string(::getpid()));
  std::ofstream(phraseFile, std::ios::binary) << phrase;
  std::ofstream(clearFile, std::ios::binary) << clearBytes << std::string("\x2A\x01", 2);
  const auto run = [](const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[512];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  };
  std::string key = run("openssl dgst -md5 -r " + phraseFile.string());
  key = key.substr(0, key.find(' '));
  const std::string base64 = run("openssl enc -rc2-cbc -provider legacy -provider default -K " + key +
                                 " -iv 0000000000000000 -base64 -A -in " + clearFile.string());
  std::filesystem::remove(phraseFile);
  std::filesystem::remove(clearFile);
  return u"1" + kiv::text::Utf8ToUtf16(base64);
}

}  // namespace kiv::app::testing
