#include "devices/loaded_driver.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/process/module.h"
#include "platform/text/text.h"

namespace kiv::devices {
namespace {

constexpr win::DWORD kFailedTransfer = 0xFFFFFFFFu;

struct Table {
  std::mutex mutex;
  std::map<std::u16string, std::shared_ptr<LoadedDriver>> byKey;
  bool unloadAtExit = false;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: handles may close during static teardown
  return *t;
}

std::u16string UpperKey(std::u16string key) {
  for (auto& c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return key;
}

template <class Entry>
Entry Export(win::HMODULE module, const std::u16string& prefix, const char* name) {
  const std::string symbol = kiv::text::Utf16ToUtf8(prefix) + "_" + name;
  return reinterpret_cast<Entry>(win::GetProcAddress(module, symbol.c_str()));
}

}  // namespace

std::shared_ptr<LoadedDriver> LoadedDriver::Acquire(const DriverEntry& entry, win::DWORD* error) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  const std::u16string key = UpperKey(entry.key);
  if (auto it = t.byKey.find(key); it != t.byKey.end()) return it->second;

  std::shared_ptr<LoadedDriver> driver(new LoadedDriver);
  driver->module_ = win::LoadLibrary(entry.dll.c_str());
  if (driver->module_ == 0) {
    *error = win::ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  Entries& e = driver->entries_;
  e.init = Export<InitEntry>(driver->module_, entry.prefix, "Init");
  e.deinit = Export<DeinitEntry>(driver->module_, entry.prefix, "Deinit");
  e.open = Export<OpenEntry>(driver->module_, entry.prefix, "Open");
  e.close = Export<CloseEntry>(driver->module_, entry.prefix, "Close");
  e.read = Export<ReadEntry>(driver->module_, entry.prefix, "Read");
  e.write = Export<WriteEntry>(driver->module_, entry.prefix, "Write");
  e.ioControl = Export<IOControlEntry>(driver->module_, entry.prefix, "IOControl");
  e.powerUp = Export<PowerEntry>(driver->module_, entry.prefix, "PowerUp");
  e.powerDown = Export<PowerEntry>(driver->module_, entry.prefix, "PowerDown");
  if (e.init == nullptr || e.deinit == nullptr || e.open == nullptr || e.close == nullptr) {
    *error = win::ERROR_PROC_NOT_FOUND;
    return nullptr;  // the destructor frees the library without Deinit: Init never ran
  }
  driver->device_ = e.init(entry.key.c_str(), nullptr);
  if (driver->device_ == 0) {
    *error = win::ERROR_GEN_FAILURE;
    return nullptr;
  }
  if (!t.unloadAtExit) {
    // Drivers run threads; they are stopped by Deinit before the process's own teardown.
    std::atexit(UnloadLoaded);
    t.unloadAtExit = true;
  }
  t.byKey.emplace(key, driver);
  return driver;
}

LoadedDriver::~LoadedDriver() {
  if (device_ != 0) entries_.deinit(device_);
  if (module_ != 0) win::FreeLibrary(module_);
}

DriverContext LoadedDriver::Open(win::DWORD access, win::DWORD share) { return entries_.open(device_, access, share); }

void LoadedDriver::Close(DriverContext open) { entries_.close(open); }

namespace {

// A read or write through its entry point, which answers the bytes moved or kFailedTransfer.
template <class Entry, class Buffer>
win::BOOL Transfer(Entry entry, DriverContext open, Buffer buffer, win::DWORD size, win::DWORD* done,
                   win::DWORD fault) {
  *done = 0;
  if (entry == nullptr) {
    win::SetLastError(win::ERROR_INVALID_FUNCTION);
    return win::FALSE;
  }
  win::SetLastError(win::ERROR_SUCCESS);
  const win::DWORD n = entry(open, buffer, size);
  if (n == kFailedTransfer) {
    if (win::GetLastError() == win::ERROR_SUCCESS) win::SetLastError(fault);
    return win::FALSE;
  }
  *done = n < size ? n : size;
  return win::TRUE;
}

}  // namespace

win::BOOL LoadedDriver::Read(DriverContext open, void* buffer, win::DWORD size, win::DWORD* done) {
  return Transfer(entries_.read, open, buffer, size, done, win::ERROR_READ_FAULT);
}

win::BOOL LoadedDriver::Write(DriverContext open, const void* buffer, win::DWORD size, win::DWORD* done) {
  return Transfer(entries_.write, open, buffer, size, done, win::ERROR_WRITE_FAULT);
}

win::BOOL LoadedDriver::IoControl(DriverContext open, win::DWORD code, void* in, win::DWORD inSize, void* out,
                                  win::DWORD outSize, win::DWORD* returned, std::span<const CallerRegion> regions,
                                  std::span<bool> mapped) {
  *returned = 0;
  if (entries_.ioControl == nullptr) {
    win::SetLastError(win::ERROR_INVALID_FUNCTION);
    return win::FALSE;
  }
  ScopedCallerRegions scope(regions, mapped);
  win::DWORD reported = 0;
  const win::BOOL ok = entries_.ioControl(open, code, static_cast<win::BYTE*>(in), inSize,
                                          static_cast<win::BYTE*>(out), outSize, &reported);
  // A driver cannot report more than the caller's buffer holds.
  *returned = reported < outSize ? reported : outSize;
  return ok;
}

void LoadedDriver::Power(bool up) {
  const PowerEntry entry = up ? entries_.powerUp : entries_.powerDown;
  if (entry != nullptr) entry(device_);
}

std::unique_ptr<DriverOpen> OpenLoaded(const DriverEntry& entry, win::DWORD access, win::DWORD share,
                                       win::DWORD* error) {
  auto driver = LoadedDriver::Acquire(entry, error);
  if (!driver) return nullptr;
  win::SetLastError(win::ERROR_SUCCESS);
  const DriverContext context = driver->Open(access, share);
  if (context == 0) {
    // A driver that refuses an open (one open at a time, say) tells why, or is busy.
    *error = win::GetLastError() != win::ERROR_SUCCESS ? win::GetLastError() : win::ERROR_SHARING_VIOLATION;
    return nullptr;
  }
  return std::make_unique<DriverOpen>(std::move(driver), context);
}

void NotifyLoadedPower(bool up) {
  std::vector<std::shared_ptr<LoadedDriver>> drivers;
  {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& [key, driver] : t.byKey) drivers.push_back(driver);
  }
  for (const auto& driver : drivers) driver->Power(up);
}

void UnloadLoaded() {
  std::map<std::u16string, std::shared_ptr<LoadedDriver>> dying;  // Deinit runs outside the lock
  Table& t = table();
  std::lock_guard lock(t.mutex);
  dying.swap(t.byKey);
}

}  // namespace kiv::devices
