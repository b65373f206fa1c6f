// Start-up, stop and the power handlers.
#include <algorithm>
#include <cstring>
#include <future>
#include <memory>

#include "lzrdecode/lzrdecode.h"
#include "lzrhw/lzrhw.h"
#include "option_tables.h"
#include "parts.h"
#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/named/events.h"
#include "platform/named/mappings.h"
#include "platform/process/debug_output.h"
#include "platform/process/module.h"
#include "platform/windows/messages.h"
#include "registry_values.h"

namespace kiv::lzrmw {
namespace {

std::unique_ptr<Driver> g_driver;

constexpr win::DWORD kLaserPresenceAddress = 106;
constexpr win::DWORD kSwingPresetAddress = 54;
constexpr const char16_t* kMappingName = u"LZRFileMapping";

enum class EepromRead { Ok, ReadFailed, NoEntry, NoLibrary };

// eeprom.dll is loaded for each read and freed after it.
EepromRead ReadEeprom(win::DWORD address, void* buffer, win::DWORD size) {
  const win::HMODULE library = win::LoadLibrary(u"eeprom.dll");
  if (library == 0) return EepromRead::NoLibrary;
  using E2pRead = win::BOOL (*)(win::DWORD, win::BYTE*, win::DWORD);
  const auto read = reinterpret_cast<E2pRead>(win::GetProcAddress(library, "E2pRead"));
  EepromRead result = EepromRead::NoEntry;
  if (read != nullptr) result = read(address, static_cast<win::BYTE*>(buffer), size) ? EepromRead::Ok : EepromRead::ReadFailed;
  win::FreeLibrary(library);
  return result;
}

bool LaserFitted() {
  std::uint32_t word = 0;
  return ReadEeprom(kLaserPresenceAddress, &word, sizeof word) == EepromRead::Ok && (word & 0xFF) == 1;
}

// All twelve from the registry, else all twelve from the EEPROM.
bool ReadSwingPresets(Driver& d) {
  std::array<std::uint32_t, 12> presets{};
  bool complete = true;
  for (std::size_t i = 0; i < presets.size() && complete; ++i) {
    const auto value = ReadRegistryWord(kSwingNames[i]);
    complete = value.has_value();
    presets[i] = value.value_or(0);
  }
  if (!complete) {
    Log(25);
    std::array<std::uint32_t, 16> eeprom{};
    const EepromRead r = ReadEeprom(kSwingPresetAddress, eeprom.data(), 64);
    Log(26, static_cast<std::uint32_t>(r));
    if (r == EepromRead::Ok) std::copy_n(eeprom.begin(), 12, presets.begin());
    complete = r == EepromRead::Ok;
  }
  d.swingPresets = presets;
  return complete;
}

void ReadRegistrySettings(Driver& d) {
  d.margins.marginCount = static_cast<std::uint16_t>(ReadRegistryWord(u"MARGECNT").value_or(50));
  d.margins.filterWidth = static_cast<std::uint16_t>(ReadRegistryWord(u"FILTERMARGE").value_or(80));
  d.scanBlink = ReadRegistryWord(u"ScnBlk").value_or(0);
  d.cmpChkFlag = ReadRegistryWord(u"CmpChkFlag").value_or(0) == 1;
  for (std::size_t i = 0; i < kLimitNames.size(); ++i) d.limits[i] = ReadRegistryWord(kLimitNames[i]).value_or(kDefaultLimits[i]);
}

// The mapping holds the defaults, published once; nothing reads it back.
void PublishDefaults(Driver& d) {
  d.mapping = win::CreateFileMapping(win::INVALID_HANDLE_VALUE, nullptr, win::PAGE_READWRITE, 0,
                                     sizeof(lzr::LzrSettingsImage), kMappingName);
  if (d.mapping == 0) return;
  d.mappingView = win::MapViewOfFile(d.mapping, win::FILE_MAP_WRITE, 0, 0, sizeof(lzr::LzrSettingsImage));
  if (d.mappingView != nullptr) {
    const lzr::LzrSettingsImage defaults = DefaultImage();
    std::memcpy(d.mappingView, &defaults, sizeof defaults);
  }
}

template <class Main>
std::thread StartThread(Main main) {
  return std::thread(
      [main](kiv::clock::Participant::Reservation r) {
        kiv::clock::Participant participant(std::move(r));
        main();
      },
      kiv::clock::Participant::Reserve());
}

void CloseHandles(Driver& d) {
  if (d.mappingView != nullptr) win::UnmapViewOfFile(d.mappingView);
  for (win::HANDLE h : {d.mapping, d.startEvent, d.idleEvent, d.notifyEvent})
    if (h != 0) win::CloseHandle(h);
  d.mappingView = nullptr;
  d.mapping = d.startEvent = d.idleEvent = d.notifyEvent = 0;
  d.systemDeviceObject.reset();
  if (d.systemDevice != win::INVALID_HANDLE_VALUE) win::CloseHandle(d.systemDevice);
  d.systemDevice = win::INVALID_HANDLE_VALUE;
}

}  // namespace

Driver& D() { return *g_driver; }
void CreateDriver() { g_driver = std::make_unique<Driver>(); }
void DestroyDriver() { g_driver.reset(); }

void Log(std::uint32_t event, std::uint32_t v1, std::uint32_t v2, std::uint32_t v3, std::uint32_t v4, std::uint32_t v5,
         std::uint32_t v6) {
  LSCHwWriteLog(event, win::GetTickCount(), v1, v2, v3, v4, v5, v6);
}

LzrOptions CurrentOptions() {
  Driver& d = D();
  kiv::MutexLock guard(d.settingsLock);
  return d.options;
}

bool Start(win::HINSTANCE instance) {
  Driver& d = D();
  d.instance = instance;
  Log(1);
  if (!LaserFitted()) return false;
  if (LSCHwInit() != 0) {
    Log(2, 1);
    return false;
  }
  d.startEvent = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
  // Manual reset: a stop and a close may wait for the same scan's end.
  d.idleEvent = win::CreateEvent(nullptr, win::TRUE, win::TRUE, nullptr);
  const std::u16string eventName = ReadRegistryText(u"EventName").value_or(u"");
  d.notifyEvent = win::CreateEvent(nullptr, win::FALSE, win::FALSE,
                                   eventName.empty() ? lzr::kDefaultEventName : eventName.c_str());
  for (auto& r : d.released) r = true;

  std::promise<bool> keyWindowMade;
  std::future<bool> keyWindow = keyWindowMade.get_future();
  d.keyThread = StartThread([&keyWindowMade] { KeyThreadMain(&keyWindowMade); });
  if (!keyWindow.get()) {
    d.keyThread.join();
    CloseHandles(d);
    Log(2, 2);
    return false;
  }
  d.scanThread = StartThread([] { ScanThreadMain(); });

  const bool presets = ReadSwingPresets(d);
  if (!presets) Log(2, 4);
  ReadRegistrySettings(d);
  d.lastStatus = 0;
  lzr::LzrSettingsImage image = DefaultImage();
  {
    kiv::MutexLock request(d.requestLock);
    LoadSettings(d, image);
  }
  {
    // The decoder gets the settings now as well, not only when a session opens: code 29
    // decodes widths without a session.
    kiv::MutexLock guard(d.settingsLock);
    d.options = image.options;
    d.customise = image.customise;
    ApplySettingsToDecoder(d);
  }
  PublishDefaults(d);
  {
    kiv::MutexLock guard(d.settingsLock);
    LoadDecoderSettings(d);
    Decode_LoadDecoder();
  }
  Log(2, 0, 1);
  Log(2, 0, 2);
  Log(2, 0, 3);
  return true;
}

// Before the library goes, both threads are stopped and joined: nothing of the driver may run
// once its code is unmapped.
void Stop() {
  Driver& d = D();
  {
    kiv::MutexLock guard(d.scanLock);
    d.exitRequest = true;
    d.stopRequest = true;
  }
  win::SetEvent(d.startEvent);
  if (d.scanThread.joinable()) d.scanThread.join();
  if (d.keyThread.joinable()) {
    win::PostThreadMessage(d.keyThreadId, win::WM_QUIT, 0, 0);
    d.keyThread.join();
  }
  CloseHandles(d);
}

void PowerDown() {
  Driver& d = D();
  win::OutputDebugString(u"Excep@K,1,[LZR],PowerDown,I\r\n");
  Log(11);
  if (d.programScan) d.resume = 1;
  LSCHwLaserResumeOff();
  LSCHwGetSwing(d.savedSwing.data());
  Log(12);
}

void PowerUp() {
  Driver& d = D();
  win::OutputDebugString(u"Excep@K,1,[LZR],PowerUp,I\r\n");
  Log(9);
  LSCHwPowerUp();
  LSCHwSetSwing(d.savedSwing[0], d.savedSwing[1], d.savedSwing[2], d.savedSwing[3], d.savedSwing[4]);
  LSCHwSetBarRecControl(1);
  LSCHwSetGainControl(CurrentOptions().gain);
  if (d.resume.exchange(0) != 0) LSCHwLaserResumeOn();
  Log(10);
}

}  // namespace kiv::lzrmw
