// RadioLib: the Bluetooth library as applications load it. Each of the 44 functions becomes one
// request to the wrapper driver "RWD1:", which holds the one library of the terminal; the
// caller's memory travels beside the request as regions the driver maps.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/devices/device.h"
#include "platform/files/files.h"
#include "platform/process/debug_output.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "radiolib/operations.h"
#include "radiolib/radiolib.h"

namespace radio::wrapper {
namespace {

using radio::ops::Arg;
using radio::ops::Operation;

// One argument as the caller passed it: a pointer or a 32-bit value.
struct Argument {
  // Both constructors are implicit so that the exported functions can hand Forward a plain braced
  // list such as {list, count}. Each sets one member and leaves the other at null or 0; the kind
  // in the operation's parameter table, not the argument itself, decides which of the two Build
  // reads.
  Argument(win::DWORD v) : value(v) {}
  Argument(const void* p) : pointer(p) {}
  const void* pointer = nullptr;
  win::DWORD value = 0;
};

// State shared by all callers in the process. Forward reads driver and initialised without taking
// the lock, which is why both are atomic; only Initialize and DeInitialize change them, under the
// lock.
struct Process {
  std::mutex lock;  // Initialize and DeInitialize of several threads
  std::atomic<win::HANDLE> driver{win::INVALID_HANDLE_VALUE};
  // Set once the driver has answered Initialize with kOk and cleared once it has answered
  // DeInitialize with kOk. An open driver handle alone does not imply it.
  std::atomic<bool> initialised{false};
  // Written once, before the object is handed out, so later reads need no lock.
  bool debug = false;
};

// Builds the state on first use, and the language lets only one thread run that initialiser. The
// debug switch is therefore read from the registry once per process: a later change to EnableDebug
// has no effect until the library is loaded afresh, and a missing value means no tracing.
Process& TheProcess() {
  static Process* process = [] {
    auto* p = new Process;  // never destroyed: the detach hook below runs during teardown
    const auto key = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\RWD", win::KEY_READ);
    p->debug = key.Dword(u"EnableDebug").value_or(0) != 0;
    return p;
  }();
  return *process;
}

// Checks the switch before converting, so the text conversion costs nothing when tracing is off.
// The line end is added here; callers pass the line without one.
void Trace(const std::string& line) {
  if (!TheProcess().debug) return;
  const std::u16string text = kiv::text::Utf8ToUtf16(line + "\r\n");
  win::OutputDebugString(text.c_str());
}

std::string Prefix(const Operation& op) { return op.newFamily ? "RadioLibNew" : "RadioWrapperLibrary"; }

// Units of a wide text with its terminator, at most kMaxTextUnits: a longer text goes without
// one, and the driver refuses it.
win::DWORD TextBytes(const char16_t* text) {
  // The terminator is counted too: "AB" gives n = 3 and so 6 bytes, and an empty text gives 2.
  win::DWORD n = 0;
  while (n < radio::ops::kMaxTextUnits) {
    if (text[n++] == u'\0') break;
  }
  return n * 2;
}

// The request's regions for the caller's pointers, and the words that name them.
bool Build(const Operation& op, const std::vector<Argument>& args, std::vector<win::DWORD>& words,
           std::vector<kiv::devices::CallerRegion>& regions) {
  // One word per parameter, all zero to begin with, so a skipped parameter or a null pointer needs
  // no further work.
  words.assign(radio::ops::WordCount(op), 0);
  for (std::size_t i = 0; i < op.params.size() && i < args.size(); ++i) {
    const auto& param = op.params[i];
    if (param.kind == Arg::None) continue;
    if (param.kind == Arg::Value) {
      words[i] = args[i].value;
      continue;
    }
    const void* p = args[i].pointer;
    if (p == nullptr) continue;  // word 0: a null pointer
    // Kept in 64 bits so that the multiplications below cannot wrap before the range check.
    std::uint64_t size = 0;
    // Size of a buffer whose length is another argument of the same call: param.size is that
    // argument's index, so the call has to pass it. A CountInOut is read through the caller's
    // pointer at this moment, before the driver changes it, and a null count pointer gives size 0.
    const auto sizeArg = [&] {
      const Argument& from = args[param.size];
      if (op.params[param.size].kind == Arg::CountInOut)
        return from.pointer == nullptr ? std::uint64_t{0} : *static_cast<const win::DWORD*>(from.pointer);
      return std::uint64_t{from.value};
    };
    switch (param.kind) {
      case Arg::Word:
      case Arg::CountInOut: size = 4; break;
      case Arg::LocalInfo: size = radio::ops::kLocalInfoBytes; break;
      case Arg::Device: size = radio::ops::kDeviceBytes; break;
      case Arg::Map: size = radio::ops::kMapBytes; break;
      case Arg::Text: size = TextBytes(static_cast<const char16_t*>(p)); break;
      // The count is in entries here, in 16-bit units for TextBuffer and in bytes for Data. A
      // count of 3 gives a region of 3 * kDeviceBytes, 6 bytes or 3 bytes.
      case Arg::DeviceList: size = sizeArg() * radio::ops::kDeviceBytes; break;
      case Arg::TextBuffer: size = sizeArg() * 2; break;
      case Arg::Data: size = sizeArg(); break;
      default: break;
    }
    // A region's size is a 32-bit field. A TextBuffer of 0x80000000 units comes to 0x100000000
    // bytes and is refused here; cut to 32 bits it would become 0.
    if (size > 0xFFFFFFFFu) return false;
    regions.push_back({const_cast<void*>(p), static_cast<win::DWORD>(size), param.direction});
    // Taken after the push, so regions are numbered from 1 and 0 stays free for null. With a value
    // first and two pointers after it, the words are the value, 1 and 2.
    words[i] = static_cast<win::DWORD>(regions.size());
  }
  return true;
}

// Does not look at initialised, which lets Initialize use it for the very first request. A request
// that cannot be built and one the driver call fails on both end as kGeneralFailure; otherwise the
// result is the word the driver wrote into answer.
win::DWORD Send(const Operation& op, const std::vector<Argument>& args) {
  std::vector<win::DWORD> words;
  std::vector<kiv::devices::CallerRegion> regions;
  win::DWORD answer = 0, returned = 0;
  if (!Build(op, args, words, regions) ||
      !kiv::devices::IoControl(TheProcess().driver, radio::ops::ControlCode(op.n), words.data(),
                               static_cast<win::DWORD>(words.size() * 4), &answer, sizeof answer, &returned,
                               regions)) {
    Trace("RadioWrapperLibrary: DeviceIoControl failed");
    return radio::kGeneralFailure;
  }
  return answer;
}

// Printed as a signed number, so 0xFFFFFFFF appears as -1.
std::string Returned(win::DWORD result) { return " ret=(" + std::to_string(static_cast<int>(result)) + ")"; }

// Every operation but Initialize: nothing goes out before Initialize has opened the driver.
win::DWORD Forward(win::DWORD n, std::vector<Argument> args) {
  // Operations are numbered from 1 and the table from 0. The number is not checked, so n must be
  // one the table holds.
  const Operation& op = radio::ops::kOperations[n - 1];
  const std::string name = "RadioLib_" + std::string(op.name);
  Trace(Prefix(op) + " --> " + name);
  // Takes no lock: DeInitialize calls this function while holding it, and a std::mutex must not be
  // locked twice by one thread.
  Process& process = TheProcess();
  win::DWORD result;
  if (!process.initialised || process.driver == win::INVALID_HANDLE_VALUE) {
    result = radio::kLibraryState;
    if (n == 3) {  // the status of a library not started here is "down"
      if (args[0].pointer != nullptr) *static_cast<win::DWORD*>(const_cast<void*>(args[0].pointer)) = 0;
      result = radio::kOk;
    }
  } else {
    result = Send(op, args);
  }
  Trace(Prefix(op) + " <-- " + name + (n == 2 || n == 3 ? Returned(result) : ""));
  return result;
}

// A handle that is already open is used again, so a repeated call sends the request again without
// opening the driver twice. If the driver answers with anything but kOk, the handle stays open for
// the next attempt while Forward keeps refusing.
win::DWORD Initialize() {
  const Operation& op = radio::ops::kOperations[0];
  Trace("RadioWrapperLibrary --> RadioLib_Initialize");
  Process& process = TheProcess();
  std::lock_guard lock(process.lock);
  win::DWORD result;
  if (process.driver == win::INVALID_HANDLE_VALUE) {
    process.driver = win::CreateFile(u"RWD1:", win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING,
                                     win::FILE_ATTRIBUTE_NORMAL, 0);
  }
  if (process.driver == win::INVALID_HANDLE_VALUE) {
    Trace("\tfailed to call CreateFile.");
    result = radio::kNoDriver;
  } else {
    Trace("\tInitialize succeeded!.");
    // Sent directly, since Forward would turn it away until initialised is set.
    result = Send(op, {});
    if (result == radio::kOk) process.initialised = true;
  }
  Trace("RadioWrapperLibrary <-- RadioLib_Initialize" + Returned(result));
  return result;
}

// State changes only after the driver has answered kOk; on any other result the handle and the
// flag stay as they were and the call can be repeated.
win::DWORD DeInitialize() {
  Process& process = TheProcess();
  std::lock_guard lock(process.lock);
  const win::DWORD result = Forward(2, {});
  if (result == radio::kOk) {
    // Cleared before the handle goes, so a Forward that starts from here on answers kLibraryState.
    // The exchange puts the invalid value in place before CloseHandle runs, so the closed handle
    // is no longer the stored one.
    process.initialised = false;
    win::CloseHandle(process.driver.exchange(win::INVALID_HANDLE_VALUE));
  }
  return result;
}

// Process detach: a program that did not shut its use down does so here.
struct DetachHook {
  ~DetachHook() {
    Trace("\t Process Detach");
    if (!TheProcess().initialised) return;
    Trace("\t Oops! You MUST call RadioLib_DeInitialize at the end!!!");
    DeInitialize();
  }
};
// Exists only for its destructor, which runs when the library is unloaded or the process exits
// normally.
const DetachHook g_detach;

}  // namespace
}  // namespace radio::wrapper

using radio::wrapper::Forward;

extern "C" {

// In the functions below, the number selects the table entry and the braces must list the
// arguments in the order of that entry's params, because Build pairs them by position.
win::DWORD RadioLib_Initialize() { return radio::wrapper::Initialize(); }
win::DWORD RadioLib_DeInitialize() { return radio::wrapper::DeInitialize(); }
// Can be called before RadioLib_Initialize: Forward then stores 0 in a status that is not null and
// returns kOk without a request.
win::DWORD RadioLib_GetLibraryStatus(win::DWORD* status) { return Forward(3, {status}); }
win::DWORD RadioLib_GetLocalInfo(RadioLocalInfo* info) { return Forward(4, {info}); }
win::DWORD RadioLib_SetLocalInfo(const RadioLocalInfo* info) { return Forward(5, {info}); }
win::DWORD RadioLib_Inquiry(win::DWORD* count, win::DWORD timeMs) { return Forward(6, {count, timeMs}); }
// The count goes in by value here, whereas RadioLib_SearchDeviceInfo passes a pointer to it.
win::DWORD RadioLib_GetDeviceInfo(RadioDeviceInfo* list, win::DWORD count) { return Forward(7, {list, count}); }
win::DWORD RadioLib_GetDeviceName(RadioDeviceInfo* info, const char16_t* address) {
  return Forward(8, {info, address});
}
win::DWORD RadioLib_GetServiceInfo(RadioDeviceInfo* info) { return Forward(9, {info}); }
win::DWORD RadioLib_SelectDevice(const RadioDeviceInfo* info, const char16_t* profile) {
  return Forward(10, {info, profile});
}
win::DWORD RadioLib_SetPassKey(const char16_t* passKey) { return Forward(11, {passKey}); }
win::DWORD RadioLib_TrustDevice(const RadioDeviceInfo* info, const char16_t* profile) {
  return Forward(12, {info, profile});
}
win::DWORD RadioLib_GetWakeOnStatus(win::DWORD* wake) { return Forward(13, {wake}); }
win::DWORD RadioLib_SetWakeOnStatus(win::DWORD wake) { return Forward(14, {wake}); }
win::DWORD RadioLib_GetConnectionStatus(win::DWORD* status) { return Forward(15, {status}); }
win::DWORD RadioLib_GetConnectionParameter(win::DWORD* pageScanRepMode, win::DWORD* interlaced) {
  return Forward(16, {pageScanRepMode, interlaced});
}
win::DWORD RadioLib_SetConnectionParameter(win::DWORD pageScanRepMode, win::DWORD interlaced) {
  return Forward(17, {pageScanRepMode, interlaced});
}
win::DWORD RadioLib_GetAFHStatus(win::DWORD* status, std::uint8_t* map) { return Forward(18, {status, map}); }
win::DWORD RadioLib_SetAFHStatus(win::DWORD mode, const std::uint8_t* map) { return Forward(19, {mode, map}); }
win::DWORD RadioLib_RegisterLocalInfo() { return Forward(20, {}); }
win::DWORD RadioLib_RegisterDeviceInfo(const RadioDeviceInfo* info) { return Forward(21, {info}); }
win::DWORD RadioLib_SearchDeviceInfo(RadioDeviceInfo* list, win::DWORD* count, const char16_t* key) {
  return Forward(22, {list, count, key});
}
win::DWORD RadioLib_DeleteDeviceInfo(const RadioDeviceInfo* info) { return Forward(23, {info}); }
win::DWORD RadioLib_GetDefaultDeviceInfo(RadioDeviceInfo* info, const char16_t* profile) {
  return Forward(24, {info, profile});
}
win::DWORD RadioLib_SetDefaultDevice(const RadioDeviceInfo* info, const char16_t* profile) {
  return Forward(25, {info, profile});
}
win::DWORD RadioLib_ConnectSerial(win::DWORD port, win::DWORD timeoutMs, win::DWORD readTimeoutMs) {
  return Forward(26, {port, timeoutMs, readTimeoutMs});
}
win::DWORD RadioLib_SendSerialData(const std::uint8_t* data, win::DWORD length, win::DWORD* written) {
  return Forward(27, {data, length, written});
}
win::DWORD RadioLib_ReceiveSerialData(std::uint8_t* buffer, win::DWORD length, win::DWORD* read) {
  return Forward(28, {buffer, length, read});
}
win::DWORD RadioLib_DisconnectSerial() { return Forward(29, {}); }
win::DWORD RadioLib_GetPANStatus(win::DWORD* on) { return Forward(30, {on}); }
win::DWORD RadioLib_SetPANStatus(win::DWORD on) { return Forward(31, {on}); }
win::DWORD RadioLib_ConnectPAN(win::DWORD timeoutMs) { return Forward(32, {timeoutMs}); }
win::DWORD RadioLib_DisconnectPAN() { return Forward(33, {}); }
win::DWORD RadioLib_ConnectHeadset() { return Forward(34, {}); }
win::DWORD RadioLib_DisconnectHeadset() { return Forward(35, {}); }
win::DWORD RadioLib_GetSoundPath(win::DWORD* path) { return Forward(36, {path}); }
win::DWORD RadioLib_SetSoundPath(win::DWORD path) { return Forward(37, {path}); }
win::DWORD RadioLib_GetHeadsetGain(win::DWORD* speaker, win::DWORD* microphone) {
  return Forward(38, {speaker, microphone});
}
win::DWORD RadioLib_SetHeadsetGain(win::DWORD speaker, win::DWORD microphone) {
  return Forward(39, {speaker, microphone});
}
win::DWORD RadioLib_GetHeadsetServerStatus(win::DWORD* on) { return Forward(40, {on}); }
win::DWORD RadioLib_SetHeadsetServerStatus(win::DWORD on) { return Forward(41, {on}); }
win::DWORD RadioLib_GetOBEXFolder(char16_t* buffer, win::DWORD length) { return Forward(42, {buffer, length}); }
win::DWORD RadioLib_SetOBEXFolder(const char16_t* folder) { return Forward(43, {folder}); }
win::DWORD RadioLib_SendOBEXFile(const char16_t* file, win::DWORD type) { return Forward(44, {file, type}); }

}  // extern "C"
