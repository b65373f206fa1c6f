// Start, shutdown, status, the stack's events and the re-initialisation watch.
#include <array>
#include <thread>

#include "library.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/clock/wait.h"
#include "platform/named/events.h"
#include "platform/named/mappings.h"
#include "platform/process/thread.h"
#include "platform/process/toolhelp.h"
#include "platform/windows/windows.h"
#include "store.h"

namespace radio {
namespace {

constexpr char16_t kWindowClass[] = u"STATIC";
constexpr char16_t kWindowCaption[] = u"NELVO Bluetooth Library";
constexpr std::array<const char16_t*, 3> kStackPorts{u"Bluetooth Serial Port", u"BluetoothDUN", u"BluetoothLAN"};

// The hidden window that tells other library instances that this one is up. It lives on a
// thread of its own, so it stays whichever caller's thread started or ends the library.
class HiddenWindow {
 public:
  bool Create() {
    quit_ = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    created_ = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    thread_ = win::CreateThread(nullptr, 0, &HiddenWindow::Run, this, 0, nullptr);
    if (quit_ == 0 || created_ == 0 || thread_ == 0) {
      Destroy();
      return false;
    }
    win::WaitForSingleObject(created_, win::INFINITE);
    if (window_ == 0) Destroy();
    return window_ != 0;
  }
  void Destroy() {
    if (thread_ != 0) {
      win::SetEvent(quit_);
      win::WaitForSingleObject(thread_, win::INFINITE);
      win::CloseHandle(thread_);
    }
    for (win::HANDLE h : {quit_, created_})
      if (h != 0) win::CloseHandle(h);
    thread_ = quit_ = created_ = 0;
    window_ = 0;
  }

 private:
  static win::HWND Make() {
    // Never shown: where it would stand does not matter.
    return win::CreateWindowEx(0, kWindowClass, kWindowCaption, win::WS_DISABLED, 0, 0, 0, 0, 0, 0, 0, nullptr);
  }

  static win::DWORD Run(void* self) {
    auto* w = static_cast<HiddenWindow*>(self);
    w->window_ = Make();
    if (w->window_ == 0 && win::GetLastError() == win::ERROR_CLASS_DOES_NOT_EXIST) {
      // A process without the system's control classes (the device process) gets a plain class
      // of that name: the window is only ever looked for, never drawn.
      win::WNDCLASS plain;
      plain.lpfnWndProc = &win::DefWindowProc;
      plain.lpszClassName = kWindowClass;
      win::RegisterClass(&plain);
      w->window_ = Make();
    }
    win::SetEvent(w->created_);
    if (w->window_ == 0) return 1;
    win::WaitForSingleObject(w->quit_, win::INFINITE);
    win::DestroyWindow(w->window_);
    return 0;
  }

  win::HANDLE quit_ = 0, created_ = 0, thread_ = 0;
  win::HWND window_ = 0;
};

HiddenWindow& TheWindow() {
  static HiddenWindow* window = new HiddenWindow;
  return *window;
}

// Another library instance, or the stack's own user interface, holds the stack: 257; 12 when
// the process list cannot be taken.
win::DWORD OtherInstance() {
  const win::HANDLE snapshot = win::CreateToolhelp32Snapshot(win::TH32CS_SNAPPROCESS, 0);
  if (snapshot == win::INVALID_HANDLE_VALUE) return kGeneralFailure;
  win::PROCESSENTRY32 entry;
  bool found = false;
  for (win::BOOL more = win::Process32First(snapshot, &entry); more && !found;
       more = win::Process32Next(snapshot, &entry))
    found = std::u16string_view(entry.szExeFile).find(u"rxbtui.exe") != std::u16string_view::npos;
  win::CloseToolhelp32Snapshot(snapshot);
  if (found || win::FindWindow(kWindowClass, kWindowCaption) != 0) return kOtherInstance;
  return kOk;
}

win::DWORD ClearLastConnects() {
  for (const char16_t* port : kStackPorts) {
    const int result = RT_ClearLastConnect(port);
    if (result != 0 && (static_cast<win::DWORD>(result) & 0xFFFF) != kRxNothingToClear)
      return static_cast<win::DWORD>(result);
  }
  return kOk;
}

bool MapSharedPage(Library& lib) {
  lib.pageMapping = win::CreateFileMapping(win::INVALID_HANDLE_VALUE, nullptr, win::PAGE_READWRITE, 0,
                                           kRxSharedPageSize, kRxSharedPageName);
  if (lib.pageMapping == 0) return false;
  lib.pageView = win::MapViewOfFile(lib.pageMapping, win::FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (lib.pageView == nullptr) return false;
  lib.sharedWord = reinterpret_cast<std::atomic<std::uint32_t>*>(static_cast<std::uint8_t*>(lib.pageView) +
                                                                 kRxReinitWordOffset);
  return true;
}

void UnmapSharedPage(Library& lib) {
  lib.sharedWord = nullptr;
  if (lib.pageView != nullptr) win::UnmapViewOfFile(lib.pageView);
  if (lib.pageMapping != 0) win::CloseHandle(lib.pageMapping);
  lib.pageView = nullptr;
  lib.pageMapping = 0;
}

// Shutdown steps 4 to 6: what the state word says is set up goes, each bit with its part. A
// failing stack call makes the result 12.
win::DWORD Release(Library& lib) {
  win::DWORD failure = kOk;
  DeleteHeadsetObject(failure);
  EndObjectExchange(failure);
  if ((lib.state & kPinReplaced) != 0) {
    rx_set_fixed_pin(lib.savedPin.data());
    lib.savedPin.fill(u'\0');
    lib.state &= ~kPinReplaced;
  }
  if ((lib.state & kPowerOff) != 0) {
    if (rx_switch_bt_power_off() < 0) failure = kGeneralFailure;
    lib.state &= ~kPowerOff;
  }
  if ((lib.state & kStack) != 0) {
    if (rx_sdk_deinit() < 0) failure = kGeneralFailure;
    lib.state &= ~kStack;
  }
  if ((lib.state & kEvent) != 0) {
    win::CloseHandle(lib.reinitEvent);
    lib.reinitEvent = 0;
    lib.state &= ~kEvent;
  }
  UnmapSharedPage(lib);
  if ((lib.state & kWindow) != 0) {
    TheWindow().Destroy();
    lib.state &= ~kWindow;
  }
  return failure;
}

win::DWORD Watch(void*) {
  Library& lib = Library::Get();
  if (win::WaitForSingleObject(lib.reinitEvent, lib.reinitTimeoutMs) == win::WAIT_OBJECT_0) {
    win::Sleep(3000);  // the stack settles before it is used again
    lib.SetSharedWord(0);
    lib.watcherRunning = 0;
  } else {
    lib.watcherRunning = 0;
    lib.usable = 0;
  }
  return 0;
}

void OnStackEvent(const RxStackEvent* event) {
  Library& lib = Library::Get();
  switch (event->type) {
    case 5: {
      win::DWORD idle = 0;
      if (!lib.watcherRunning.compare_exchange_strong(idle, 1)) break;
      // Reset here, before the watcher runs, so that a quick "back" event is not lost.
      win::ResetEvent(lib.reinitEvent);
      const win::HANDLE thread = win::CreateThread(nullptr, 0, &Watch, nullptr, 0, nullptr);
      if (thread == 0) {
        lib.watcherRunning = 0;
        break;
      }
      win::CloseHandle(thread);
      break;
    }
    case 7:
      if (lib.Reinitialising()) win::SetEvent(lib.reinitEvent);
      break;
    case 13:
    case 14: OnConnectionEvent(*event); break;
    default: break;
  }
}

win::DWORD Start(Library& lib) {
  if (!TheWindow().Create()) return kGeneralFailure;
  lib.state |= kWindow;
  if (!MapSharedPage(lib)) return kGeneralFailure;
  lib.SetSharedWord(0);
  lib.reinitEvent = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
  if (lib.reinitEvent == 0) return kGeneralFailure;
  lib.state |= kEvent;

  int result = rx_sdk_init_internal(0);
  if (result < 0) return MapStackResult(result);
  win::Sleep(1000);
  result = rx_sdk_init();
  if (result < 0) return MapStackResult(result);
  // Set at once, so that a later failing step shuts the started stack down again.
  lib.state |= kStack | kPowerOff;
  if (StartObjectExchange() != kOk) return kGeneralFailure;
  if (CreateHeadsetObject() != kOk) return kGeneralFailure;
  if (const win::DWORD cleared = ClearLastConnects(); cleared != kOk) return cleared;

  rx_register_stack_event(&OnStackEvent);
  rx_get_fixed_pin(lib.savedPin.data(), 16);
  lib.savedPin[16] = u'\0';
  rx_set_fixed_pin(u"");
  lib.state |= kPinReplaced;

  if (RestoreSelections() != kOk) return kGeneralFailure;
  RadioLocalInfo local;
  bool present = false;
  if (const win::DWORD read = store::ReadLocalInfo(local, present); read != kOk) return read;
  if (present)
    if (const win::DWORD applied = SetLocalInfoUnchecked(local); applied != kOk) return applied;
  lib.SetSharedWord(0);
  return kOk;
}

}  // namespace
}  // namespace radio

using radio::Library;

extern "C" {

win::DWORD RadioLib_Initialize() {
  Library& lib = Library::Get();
  if (lib.state == radio::kUp) return radio::kLibraryState;
  lib.state = 0;
  lib.watcherRunning = 0;
  lib.usable = 1;
  lib.inquiryDone = 0;
  lib.savedPin.fill(u'\0');
  lib.reinitTimeoutMs = radio::store::ReadSetting(u"ReInitializeTimeout", 10000);
  lib.autoRegister = radio::store::ReadSetting(u"AutoRegisterMode", 0);
  lib.ClearConnections();
  lib.ClearSelections();
  if (const win::DWORD other = radio::OtherInstance(); other != radio::kOk) return other;
  const win::DWORD result = radio::Start(lib);
  if (result != radio::kOk) radio::Release(lib);
  return result;
}

win::DWORD RadioLib_DeInitialize() {
  Library& lib = Library::Get();
  if (lib.state == 0) return radio::kLibraryState;
  const std::uint64_t until = kiv::clock::DeadlineAfter(10000);
  while (lib.Reinitialising()) {
    if (kiv::clock::NowMs() >= until) return radio::kGeneralFailure;
    win::Sleep(1000);
  }
  if (const win::DWORD cleared = radio::ClearLastConnects(); cleared != radio::kOk) return cleared;
  const win::DWORD released = radio::Release(lib);
  return released;
}

win::DWORD RadioLib_GetLibraryStatus(win::DWORD* status) {
  if (status == nullptr) return radio::kInvalidArgument;
  const Library& lib = Library::Get();
  if (lib.state != radio::kUp) *status = radio::kStatusDown;
  else if (lib.usable == 0) *status = radio::kStatusUnusable;
  else if (lib.Reinitialising()) *status = radio::kStatusReinitialising;
  else *status = radio::kStatusUp;
  return radio::kOk;
}

}  // extern "C"
