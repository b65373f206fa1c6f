#include "laser_terminal.h"

#include <chrono>
#include <thread>

#include "corpus_file.h"
#include "eeprom/eeprom.h"
#include "hwjournal/journal.h"
#include "lzrhw/scene.h"
#include "scancore/imager.h"
#include "platform/clock/clock.h"
#include "platform/devices/device_manager.h"
#include "platform/files/files.h"
#include "platform/machine/hostpath.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "lzr/lzr_driver.h"
#include "termsys/device.h"

namespace kiv::lzr::testing {
namespace {

void SetText(win::HKEY key, const char16_t* name, std::u16string_view text) {
  const std::u16string value(text);
  win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.c_str()),
                     static_cast<win::DWORD>(2 * (value.size() + 1)));
}

win::HKEY CreateKey(const char16_t* path) {
  win::HKEY key = 0;
  win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

void RegisterDriver(const char16_t* keyPath, std::u16string_view prefix, std::u16string_view dll) {
  const win::HKEY key = CreateKey(keyPath);
  SetText(key, u"Prefix", prefix);
  SetText(key, u"Dll", dll);
  win::RegCloseKey(key);
}

}  // namespace

void LaserTerminal::SetUp() {
  root_ = kiv::testing::SharedMachineRoot();
  UseWithIni("[machine]\nkind=terminal\n");
  kiv::clock::UseScaled(kClockFactor);
  std::error_code ignored;
  std::filesystem::remove_all(root_ / "registry", ignored);
  std::filesystem::remove_all(root_ / "device", ignored);
  RegisterDriver(u"Drivers\\BuiltIn\\Laser", u"LSC", u"LzrMw.dll");
  RegisterDriver(u"Drivers\\BuiltIn\\SysDrv", u"SLD", u"TermSys.dll");
  std::filesystem::remove(kiv::eeprom::FixturePath(), ignored);
  SetLaserWord(1);
  std::filesystem::create_directories(root_ / "device" / "FlashDisk");
  win::SetFileAttributes(u"\\FlashDisk", win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_TEMPORARY);
  kiv::lzrhw::Reset();
  kiv::keyboard::Reset();
  kiv::termsys::Reset();
  kiv::hwjournal::Clear();
  kiv::scancore::Reset();
}

void LaserTerminal::TearDown() {
  kiv::devices::UnloadDrivers();
  kiv::lzrhw::Reset();
  kiv::keyboard::Reset();
  kiv::clock::UseReal();
}

void LaserTerminal::SetLaserValue(const char16_t* name, std::uint32_t value) {
  const win::HKEY key = CreateKey(u"Drivers\\NELVO\\Laser");
  win::RegSetValueEx(key, name, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value), sizeof value);
  win::RegCloseKey(key);
}

void LaserTerminal::SetLaserText(const char16_t* name, std::u16string_view text) {
  const win::HKEY key = CreateKey(u"Drivers\\NELVO\\Laser");
  SetText(key, name, text);
  win::RegCloseKey(key);
}

void LaserTerminal::SetLaserWord(std::uint32_t word) { ASSERT_TRUE(kiv::eeprom::WriteWord(106, word)); }

void LaserTerminal::SetPlatform(std::u16string_view name, std::optional<std::uint32_t> build) {
  const win::HKEY key = CreateKey(u"Platform");
  SetText(key, u"Name", name);
  if (build) win::RegSetValueEx(key, u"Build", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&*build), 4);
  else win::RegDeleteValue(key, u"Build");
  win::RegCloseKey(key);
}

void LaserTerminal::InstallInWindows(const std::string& built, const std::string& as) {
  const std::filesystem::path folder = root_ / "device" / "Windows";
  std::filesystem::create_directories(folder);
  // A copy, not a link: the device's paths never lead out of its file tree.
  std::filesystem::copy_file(kiv::process::ProgramFolder() / built, folder / as,
                             std::filesystem::copy_options::overwrite_existing);
}

std::filesystem::path LaserTerminal::Host(std::u16string_view windowsPath) const {
  return kiv::machine::ToHostPath(windowsPath).value_or(std::filesystem::path());
}

std::filesystem::path LaserTerminal::SettingsFolder() const { return root_ / "device" / "FlashDisk" / "System Settings"; }

std::vector<CorpusSymbol> CorpusFile(const std::string& file) {
  kiv::lzr::corpus::CorpusFile corpus;
  EXPECT_TRUE(kiv::lzr::corpus::Read(std::filesystem::path(KIV_DECODER_CORPUS) / file, &corpus)) << file;
  std::vector<CorpusSymbol> symbols;
  for (const auto& s : corpus.streams) symbols.push_back({s.widths, s.text, s.code});
  return symbols;
}

CorpusSymbol FromCorpus(const std::string& file, std::size_t index) {
  const auto symbols = CorpusFile(file);
  if (index >= symbols.size()) {
    ADD_FAILURE() << file << " has no stream " << index;
    return {};
  }
  return symbols[index];
}

Notifications::Notifications() {
  kiv::windows::WindowOptions options;
  options.className = u"KivScanTest";
  options.proc = [this](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    if (message == kReadMessage) statuses_.push_back(wParam);
    if (message == win::WM_KEYDOWN || message == win::WM_KEYUP || message == win::WM_CHAR) keys_.emplace_back(message, wParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
  };
  window_ = kiv::windows::Create(options);
}

Notifications::~Notifications() {
  if (window_ != 0) win::DestroyWindow(window_);
}

const std::vector<std::uint32_t>& Notifications::Drain() {
  win::MSG msg;
  while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
  return statuses_;
}

const std::vector<std::uint32_t>& Notifications::WaitFor(std::size_t count) {
  WaitUntil([&] { return Drain().size() >= count; });
  return statuses_;
}

bool WaitUntil(const std::function<bool()>& cond, int limitMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (std::chrono::steady_clock::now() < until) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

}  // namespace kiv::lzr::testing
