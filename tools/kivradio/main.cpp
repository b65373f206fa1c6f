// kivradio: a program that uses the terminal's Bluetooth through RadioLib, one step after the
// other, as an application would.
//
//   kivradio [--root DIR] STEP...
//
// Each step prints one line: the step, the result code, and what it read. Steps:
//   init  deinit  status  connection  local
//   inquiry:MS  devices:N  name:ADDR  services:ADDR
//   register:ADDR[:NAME]  delete:ADDR  search:KEY  default:PROFILE[:ADDR]  select:PROFILE[:ADDR]
//   trust:PROFILE[:ADDR]  passkey:KEY
//   serial:PORT:TIMEOUT:READTIMEOUT  send:TEXT  receive:N  disconnect
//   pan-status:0|1  pan:TIMEOUT  pan-off  headset  headset-off  gain:SPEAKER:MIC
//   obex-folder:FOLDER  push:FILE:TYPE
//   await:BITS          waits (up to 10 s) until the connection status has these bits (hex)
//   force-shutdown      the driver's force shutdown (not a RadioLib function)
//   code:HEX            a bare control code to "RWD1:", without arguments
//   mark:NAME  wait:NAME  a file $KIV_ROOT/kivradio/NAME made / waited for (up to 60 s)
// The machine is $KIV_ROOT unless --root names one. Exit codes: 0 done, 2 usage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/devices/device.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "radiolib/operations.h"
#include "radiolib/radiolib.h"

namespace {

// Runs a list of radio steps in one process, in the order given, so each step works on the library
// state the earlier ones left. main takes off a leading --root, then hands each step to Run, which
// splits it at its colons, picks the call by the first part and returns the text to print. A
// RadioLib error code is part of that text and does not stop the list; an unknown verb does. The
// mark and wait steps let separate runs on the same machine root keep in step through files.
constexpr int kUsage = 2;

// Gives at least one part, even for empty text, so Run can read parts[0] unchecked. Empty parts
// are kept, so the positions of later ones hold.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // An address holds colons: the parts after a profile or a verb that take one are joined again.
  for (;;) {
    const std::size_t colon = text.find(':', start);
    // For the last part colon is npos, and the huge count this gives makes substr take the rest of
    // the text.
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return parts;
}

std::u16string Wide(const std::string& text) { return kiv::text::Utf8ToUtf16(text); }
std::string Narrow(const char16_t* text) { return kiv::text::Utf16ToUtf8(text); }
// Reads as far as the digits go and gives 0 when there are none, so an omitted argument counts as
// 0. Base 16 accepts a leading 0x.
win::DWORD Number(const std::string& text, int base = 10) {
  return static_cast<win::DWORD>(std::strtoul(text.c_str(), nullptr, base));
}

// The address that starts at part `from` ("00:11:22:33:44:55" splits into six parts).
std::string AddressAt(const std::vector<std::string>& parts, std::size_t from) {
  std::string address;
  // Stops after six parts, so a name that follows the address stays out of it. Starting past the
  // end gives an empty address.
  for (std::size_t i = from; i < parts.size() && i < from + 6; ++i) address += (i > from ? ":" : "") + parts[i];
  return address;
}

// The copies write no terminator; the zeroed record supplies it. The limit of 17 is the length of
// a full address: six pairs of digits and five colons.
RadioDeviceInfo Record(const std::string& address, const std::string& name = "") {
  RadioDeviceInfo info{};
  const std::u16string a = Wide(address), n = Wide(name);
  a.copy(info.address, std::min<std::size_t>(a.size(), 17));
  n.copy(info.name, std::min<std::size_t>(n.size(), 81));
  return info;
}

std::string Hex(win::DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// A request straight to the driver, as only the system's own tools send it.
std::string RawRequest(win::DWORD code) {
  // This goes around RadioLib, so the driver's device must be open for the request and is closed
  // again before the answer is returned.
  const win::HANDLE driver = win::CreateFile(u"RWD1:", win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                                             win::OPEN_EXISTING, 0, 0);
  if (driver == win::INVALID_HANDLE_VALUE) return "open-failed " + std::to_string(win::GetLastError());
  win::DWORD word = 0, answer = 0, returned = 0;
  // The driver gets one zero word as input and four bytes for its answer. The answer starts at 0,
  // and it is printed even when the request fails, with "failed" after it.
  const win::BOOL ok = win::DeviceIoControl(driver, code, &word, 4, &answer, 4, &returned, nullptr);
  win::CloseHandle(driver);
  return std::to_string(static_cast<int>(answer)) + (ok ? "" : " failed");
}

// The path lies under the machine's root, so two processses with the same root see the same marks.
std::filesystem::path MarkFile(const std::string& name) { return kiv::machine::Current().root / "kivradio" / name; }

// Returns the result code and what was read, without the step's name. An empty string means an
// unknown verb to main, so a new step must return some text even when it has nothing to report.
std::string Run(const std::string& step) {
  const auto parts = Split(step);
  const std::string& verb = parts[0];
  auto arg = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
  auto code = [](win::DWORD result) { return std::to_string(result); };
  // These receive the calls' output values. Starting at 0 gives them a defined value to print if a
  // call fails without writing them.
  win::DWORD a = 0, b = 0;
  if (verb == "init") return code(RadioLib_Initialize());
  if (verb == "deinit") return code(RadioLib_DeInitialize());
  if (verb == "status") {
    const win::DWORD r = RadioLib_GetLibraryStatus(&a);
    return code(r) + " " + std::to_string(a);
  }
  if (verb == "connection") {
    const win::DWORD r = RadioLib_GetConnectionStatus(&a);
    return code(r) + " " + Hex(a);
  }
  if (verb == "local") {
    RadioLocalInfo info{};
    const win::DWORD r = RadioLib_GetLocalInfo(&info);
    return code(r) + " " + Narrow(info.address) + " " + Narrow(info.name);
  }
  if (verb == "inquiry") {
    const win::DWORD r = RadioLib_Inquiry(&a, Number(arg(1)));
    return code(r) + " " + std::to_string(a);
  }
  if (verb == "devices") {
    // All N records are printed, not just those filled in: a record left zeroed shows as a bare
    // "=".
    std::vector<RadioDeviceInfo> list(Number(arg(1)));
    const win::DWORD r = RadioLib_GetDeviceInfo(list.data(), static_cast<win::DWORD>(list.size()));
    std::string out = code(r);
    for (const auto& d : list) out += " " + Narrow(d.address) + "=" + Narrow(d.name);
    return out;
  }
  if (verb == "name" || verb == "services") {
    RadioDeviceInfo info = Record(AddressAt(parts, 1));
    const std::u16string address = Wide(AddressAt(parts, 1));
    const win::DWORD r = verb == "name" ? RadioLib_GetDeviceName(&info, address.c_str()) : RadioLib_GetServiceInfo(&info);
    std::string out = code(r) + " " + Narrow(info.name);
    // The bound of 16 keeps the loop within limits whatever count the record holds.
    for (win::DWORD i = 0; i < info.profileCount && i < 16; ++i) out += " " + Hex(info.profiles[i]);
    return out;
  }
  if (verb == "register" || verb == "delete") {
    // The verb is part 0 and the address parts 1 to 6, so the name is part 7:
    // register:00:11:22:33:44:55:Printer gives "Printer". A colon inside the name would end it
    // there.
    const RadioDeviceInfo info = Record(AddressAt(parts, 1), arg(7));
    return code(verb == "register" ? RadioLib_RegisterDeviceInfo(&info) : RadioLib_DeleteDeviceInfo(&info));
  }
  if (verb == "search") {
    RadioDeviceInfo list[8]{};
    // Carries the list's capacity into the call and the number found out of it.
    win::DWORD count = 8;
    // The key is cut from the whole step after the seven characters of "search:", so colons inside
    // it survive.
    const std::u16string key = Wide(step.substr(7));
    const win::DWORD r = RadioLib_SearchDeviceInfo(list, &count, key.c_str());
    // A failed search leaves the count and the list as they were: nothing was found.
    if (r != 0) return code(r);
    std::string out = code(r) + " " + std::to_string(count);
    for (win::DWORD i = 0; i < count && i < 8; ++i) out += " " + Narrow(list[i].name);
    return out;
  }
  if (verb == "default" || verb == "select" || verb == "trust") {
    const std::u16string profile = Wide(arg(1));
    // With a profile alone there are two parts and the call gets a null record; a third part means
    // an address was given.
    const bool named = parts.size() > 2;
    const RadioDeviceInfo info = Record(AddressAt(parts, 2));
    const RadioDeviceInfo* record = named ? &info : nullptr;
    if (verb == "default") return code(RadioLib_SetDefaultDevice(record, profile.c_str()));
    if (verb == "select") return code(RadioLib_SelectDevice(record, profile.c_str()));
    return code(RadioLib_TrustDevice(record, profile.c_str()));
  }
  if (verb == "passkey") return code(RadioLib_SetPassKey(Wide(arg(1)).c_str()));
  if (verb == "serial") return code(RadioLib_ConnectSerial(Number(arg(1)), Number(arg(2)), Number(arg(3))));
  if (verb == "send") {
    // Taken from the step itself, past "send:", so the text may hold colons. It is sent without a
    // terminator.
    const std::string text = step.substr(5);
    const win::DWORD r = RadioLib_SendSerialData(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                 static_cast<win::DWORD>(text.size()), &a);
    return code(r) + " " + std::to_string(a);
  }
  if (verb == "receive") {
    std::string buffer(Number(arg(1)), '\0');
    const win::DWORD r = RadioLib_ReceiveSerialData(reinterpret_cast<std::uint8_t*>(buffer.data()),
                                                    static_cast<win::DWORD>(buffer.size()), &a);
    // Cuts the buffer to the count the call reported, so the unused zero bytes are not printed.
    return code(r) + " " + buffer.substr(0, a);
  }
  if (verb == "disconnect") return code(RadioLib_DisconnectSerial());
  if (verb == "pan-status") return code(RadioLib_SetPANStatus(Number(arg(1))));
  if (verb == "pan") return code(RadioLib_ConnectPAN(Number(arg(1))));
  if (verb == "pan-off") return code(RadioLib_DisconnectPAN());
  if (verb == "headset") return code(RadioLib_ConnectHeadset());
  if (verb == "headset-off") return code(RadioLib_DisconnectHeadset());
  if (verb == "gain") {
    const win::DWORD r = RadioLib_SetHeadsetGain(Number(arg(1)), Number(arg(2)));
    // The gains are read back even if setting them failed; the printed code is that of the setting
    // call.
    RadioLib_GetHeadsetGain(&a, &b);
    return code(r) + " " + std::to_string(a) + " " + std::to_string(b);
  }
  if (verb == "obex-folder") return code(RadioLib_SetOBEXFolder(Wide(step.substr(12)).c_str()));
  if (verb == "push") {
    // The last colon separates the type, so the file name may hold colons. In push:\Temp\a.txt:2
    // it is at index 16, and the name is the 11 characters from index 5.
    const std::size_t last = step.rfind(':');
    return code(RadioLib_SendOBEXFile(Wide(step.substr(5, last - 5)).c_str(), Number(step.substr(last + 1))));
  }
  if (verb == "await") {
    const win::DWORD bits = Number(arg(1), 16);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    win::DWORD r = 0;
    do {
      r = RadioLib_GetConnectionStatus(&a);
      // All the wanted bits must be set, while others are ignored: a status of 0x5 satisfies
      // await:4. An error code ends the wait too. After ten seconds the last status is printed
      // with its code and no word of a timeout, so the reader must check the bits.
      if (r != 0 || (a & bits) == bits) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < until);
    return code(r) + " " + Hex(a);
  }
  if (verb == "force-shutdown") return RawRequest(radio::ops::kForceShutdown);
  if (verb == "code") return RawRequest(Number(arg(1), 16));
  if (verb == "mark") {
    // The folder must exist before the stream can create the file in it. Its content does not
    // matter, since wait tests for existence alone.
    std::filesystem::create_directories(MarkFile(arg(1)).parent_path());
    std::ofstream(MarkFile(arg(1))) << "1";
    return "0";
  }
  if (verb == "wait") {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A mark made before the wait began ends it at once. No step removes marks, so a name used
    // again on the same root is already satisfied.
    while (!std::filesystem::exists(MarkFile(arg(1))) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::filesystem::exists(MarkFile(arg(1))) ? "0" : "timeout";
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> steps(argv + 1, argv + argc);
  // The option is recognised only in first place, and the machine is chosen before any step runs
  // because the steps and the mark files depend on it.
  if (steps.size() >= 2 && steps[0] == "--root") {
    kiv::machine::Use(steps[1]);
    steps.erase(steps.begin(), steps.begin() + 2);
  }
  if (steps.empty()) {
    std::fprintf(stderr, "usage: kivradio [--root DIR] STEP...\n");
    return kUsage;
  }
  for (const auto& step : steps) {
    const std::string result = Run(step);
    // Ends the run here: earlier steps have taken effect and been printed, later ones are not
    // tried.
    if (result.empty()) {
      std::fprintf(stderr, "kivradio: unknown step %s\n", step.c_str());
      return kUsage;
    }
    std::printf("%s %s\n", step.c_str(), result.c_str());
    // Output to a pipe or file is buffered in blocks; flushing lets a watching program see each
    // result before the next step, which may wait for up to a minute.
    std::fflush(stdout);
  }
  return 0;
}
