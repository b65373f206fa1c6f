// Virtual serial ports, bonding, PAN, headset and sound.
#include <cstring>
#include <string>

#include "platform/clock/clock.h"
#include "platform/devices/serial_ports.h"
#include "stack.h"

namespace kiv::rtapi {
namespace {

// Copies six bytes from any alignment, so it serves both plain address arguments and addresses
// inside raw records. The caller checks for null and makes sure six bytes are there.
Address AddressOf(const std::uint8_t* bytes) {
  Address address{};
  std::memcpy(address.data(), bytes, 6);
  return address;
}

// Lowest byte first: a record starting 06 00 00 00 gives 6, which PortOfType maps to COM6.
std::uint32_t Word(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The serial ports the stack offers, by port type and by the name a connection is dropped by.
struct Port {
  std::uint32_t type;
  const char16_t* device;
  const char16_t* dropName;
};
constexpr Port kPorts[] = {{6, u"COM6", u"Bluetooth Serial Port"},
                           {1, u"BTP1", u"BluetoothDUN"},
                           {2, u"BTP2", u"BluetoothLAN"},
                           {7, u"COM7", u"Shared Serial Port"}};

// Returns a pointer into the constant table, so it stays valid for the life of the program; null
// means the type is not offered.
const Port* PortOfType(std::uint32_t type) {
  for (const auto& port : kPorts)
    if (port.type == type) return &port;
  return nullptr;
}

// The match is exact, including case and spaces. These names are not the device names: COM6 is
// dropped as "Bluetooth Serial Port".
const Port* PortOfDropName(std::u16string_view name) {
  for (const auto& port : kPorts)
    if (name == port.dropName) return &port;
  return nullptr;
}

bool IsSerialProfile(std::uint16_t uuid) { return uuid == 0x1101 || uuid == 0x1102 || uuid == 0x1103; }

// Runs the routine set for an event, passing back the context stored with it, and gives 0 when
// none is set. Callers hand in their own copy of the headset and release the mutex first, so the
// routine can take its time or call the stack again without the lock being held.
int Call(Headset& headset, std::uint32_t event, int handle) {
  const auto it = headset.callbacks.find(event);
  return it == headset.callbacks.end() ? 0 : it->second.first(handle, event, it->second.second);
}

}  // namespace
}  // namespace kiv::rtapi

using namespace kiv::rtapi;

extern "C" {

// Channel 0 counts as no channel, so a service listed without one gives kRxErrNoService. The
// output is written only on success.
int rtFindRfcommChannel(std::uint16_t* channel, std::uint16_t service, const std::uint8_t address[6]) {
  if (channel == nullptr || address == nullptr) return kRxErrBadArgument;
  Record("rtFindRfcommChannel(" + Hex(service) + ", " + Utf8(AddressText(AddressOf(address))) + ")");
  const World world = LoadWorld();
  const WorldDevice* device = world.Find(AddressOf(address));
  if (device == nullptr) return kRxErrNoDevice;
  const Service* found = device->Find(service);
  if (found == nullptr || found->channel == 0) return kRxErrNoService;
  *channel = static_cast<std::uint16_t>(found->channel);
  return 0;
}

// Ties one of the fixed ports to the remote device's serial peer and then starts the link. The
// checks come first, so a bad port type, an unknown device or a missing service leaves the binding
// as it was. Error codes are cast because the result is unsigned.
std::uint32_t RT_AddVirtualPort(const std::uint8_t* record) {
  if (record == nullptr) return static_cast<std::uint32_t>(kRxErrBadArgument);
  const Address address = AddressOf(record + 782);
  const std::uint32_t channel = record[790] | (record[791] << 8);
  Record("RT_AddVirtualPort(" + std::to_string(Word(record)) + ", " + Hex(Word(record + 8)) + ", " +
         Utf8(AddressText(address)) + ", " + std::to_string(channel) + ")");
  const Port* port = PortOfType(Word(record));
  const World world = LoadWorld();
  const WorldDevice* device = world.Find(address);
  if (port == nullptr) return static_cast<std::uint32_t>(kRxErrBadArgument);
  if (device == nullptr) return static_cast<std::uint32_t>(kRxErrNoDevice);
  bool offered = false;
  // Channel and profile must match in the same service. With 0x1101 on channel 3 and 0x1105 on
  // channel 9, asking for 3 passes, while 9 fails because that service is not a serial one.
  for (const auto& service : device->services) offered |= IsSerialProfile(service.uuid) && service.channel == channel;
  if (!offered || device->serialPeer.empty()) return static_cast<std::uint32_t>(kRxErrNoService);

  const auto bound = kiv::serial::PortNode(port->device);
  std::error_code ec;
  // Compares the files themselves and not their path texts, so two paths to one node count as the
  // same. An unbound port or a failed comparison gives false, and the port is then bound anew.
  const bool same = bound && std::filesystem::equivalent(*bound, device->serialPeer, ec);
  if (!same && !kiv::serial::BindPort(port->device, device->serialPeer))
    return static_cast<std::uint32_t>(kRxErrNotReady);
  {
    Stack& s = Stack::Get();
    std::lock_guard lock(s.mutex);
    // Kept under the drop name, the key by which RT_ClearLastConnect erases it.
    s.lastConnected.insert(Utf8(port->dropName));
  }
  // Opening the port makes the radio link, which takes the device its time.
  if (device->serialConnectMs > 0) {
    kiv::serial::SetPeerAnswer(port->device, kiv::serial::PeerAnswer::Hold);
    // The delayed task outlives this call, so it gets its own copy of the name instead of a
    // reference to anything local.
    const std::u16string name = port->device;
    After(kiv::clock::DeadlineAfter(device->serialConnectMs), [name] {
      // Only a link still on hold is opened. If the device takes 2000 ms and RT_DropBtConnection
      // refuses the link at 500 ms, the task at 2000 ms finds Refuse and leaves it, so the drop
      // stands.
      if (kiv::serial::ReadLines(name).answer == kiv::serial::PeerAnswer::Hold)
        kiv::serial::SetPeerAnswer(name, kiv::serial::PeerAnswer::Open);
    });
  } else {
    kiv::serial::SetPeerAnswer(port->device, kiv::serial::PeerAnswer::Open);
  }
  // A port already bound to this peer gets its own result code, yet its link has been started
  // afresh just as for a new binding.
  return same ? kRxPortExists : 0;
}

// Forgets the record of a past connection and leaves the port's binding and link alone. A second
// call for the same name gives kRxNothingToClear, which differs from the error for an unknown
// name.
int RT_ClearLastConnect(const char16_t* portName) {
  Record("RT_ClearLastConnect(" + (portName == nullptr ? std::string() : Utf8(portName)) + ")");
  if (portName == nullptr || PortOfDropName(portName) == nullptr) return kRxErrBadArgument;
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  return s.lastConnected.erase(Utf8(portName)) == 1 ? 0 : static_cast<int>(kRxNothingToClear);
}

int RT_DropBtConnection(const char16_t* portName, std::uint32_t flags) {
  Record("RT_DropBtConnection(" + (portName == nullptr ? std::string() : Utf8(portName)) + ", " +
         std::to_string(flags) + ")");
  const Port* port = portName == nullptr ? nullptr : PortOfDropName(portName);
  if (port == nullptr) return kRxErrBadArgument;
  // Only a link still being made can be dropped; an open waiting for it then fails.
  if (kiv::serial::ReadLines(port->device).answer != kiv::serial::PeerAnswer::Hold) return kRxErrNotConnected;
  return kiv::serial::SetPeerAnswer(port->device, kiv::serial::PeerAnswer::Refuse) ? 0 : kRxErrNotReady;
}

// Bonding compares the fixed PIN held in the stack with the pass key from the world, so the PIN
// has to be set before this call. A device without a pass key cannot be bonded.
int rx_secur_bond(std::uint32_t flags, const std::uint8_t address[6]) {
  if (address == nullptr) return kRxErrBadArgument;
  Record("rx_secur_bond(" + std::to_string(flags) + ", " + Utf8(AddressText(AddressOf(address))) + ")");
  const World world = LoadWorld();
  const WorldDevice* device = world.Find(AddressOf(address));
  if (device == nullptr) return kRxErrNoDevice;
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  // Bonding takes the device's pass key as the fixed PIN; an empty PIN is none, and nothing
  // is accepted without one.
  if (!device->passKey || s.fixedPin.empty() || s.fixedPin != *device->passKey) return kRxErrAuthentication;
  s.bonded.insert(device->address);
  return 0;
}

int rx_secur_unbond(const std::uint8_t address[6]) {
  if (address == nullptr) return kRxErrBadArgument;
  Record("rx_secur_unbond(" + Utf8(AddressText(AddressOf(address))) + ")");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  return s.bonded.erase(AddressOf(address)) == 1 ? 0 : kRxErrNotConnected;
}

// Unlike its neighbours this query writes nothing to the journal, so polling it does not add
// lines.
int rx_is_pan_enabled() {
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  return s.panEnabled ? 1 : 0;
}

int rx_pan_enable() {
  Record("rx_pan_enable()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  if (!s.started) return kRxErrNotReady;
  s.panEnabled = true;
  return 0;
}

// Blocks new connects only. A link already made keeps its state until rx_pan_disconnect.
int rx_pan_disable() {
  Record("rx_pan_disable()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  s.panEnabled = false;
  return 0;
}

// Blocks the caller for the device's delay, then marks the link as made. The stack must be started
// and PAN enabled when the wait begins. There is one PAN link state, so a later connect replaces
// the stored peer.
int rx_pan_connect(const RxSockAddr* address) {
  if (address == nullptr) return kRxErrBadArgument;
  const Address peer = AddressOf(address->address);
  Record("rx_pan_connect(" + Utf8(AddressText(peer)) + ", " + std::to_string(address->kind) + ", " +
         Hex(address->service) + ")");
  const World world = LoadWorld();
  const WorldDevice* device = world.Find(peer);
  if (device == nullptr) return kRxErrNoDevice;
  if (device->Find(0x1116) == nullptr) return kRxErrNoService;
  Stack& s = Stack::Get();
  {
    std::unique_lock lock(s.mutex);
    if (!s.started || !s.panEnabled) return kRxErrNotReady;
    // A count tells this attempt's cancel from older ones: if it reads 4 here, a disconnect makes
    // it 5 and ends the wait, while cancels before this point have no effect. It is read under the
    // lock that the wait gives up, so no disconnect can slip in between unseen.
    const std::uint64_t cancels = s.panCancels;
    // The link takes the device's time; a disconnect meanwhile ends the attempt.
    kiv::clock::WaitUntil(lock, s.changed, kiv::clock::DeadlineAfter(device->panDelayMs),
                          [&] { return s.panCancels != cancels; });
    if (s.panCancels != cancels) return kRxErrRefused;
    s.panConnected = true;
    s.panPeer = peer;
  }
  Queue(MakeEvent(13, 11, RecordOf(*device)), true);
  return 0;
}

int rx_pan_disconnect() {
  Record("rx_pan_disconnect()");
  Stack& s = Stack::Get();
  RxRemoteDevice peer{};
  {
    std::lock_guard lock(s.mutex);
    // Raised before the connected test, because an attempt still waiting in rx_pan_connect has no
    // link yet and must be ended too. In that case the result is 0 and no event is queued.
    ++s.panCancels;
    s.changed.notify_all();
    if (!s.panConnected) return 0;
    s.panConnected = false;
    // The peer is copied while the lock is held, since a new connect may overwrite it as soon as
    // the lock is gone.
    std::memcpy(peer.address, s.panPeer.data(), 6);
  }
  Queue(MakeEvent(14, 11, peer), true);
  return 0;
}

// Handle and error code share the one return value, so callers must check for an error before
// using it as a handle.
int rx_hs_new() {
  Record("rx_hs_new()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  if (!s.started) return kRxErrNotReady;
  const int handle = s.NewHandle();
  s.headsets[handle] = Headset{};
  return handle;
}

int rx_hs_delete(int headset) {
  Record("rx_hs_delete()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  return s.headsets.erase(headset) == 1 ? 0 : kRxErrBadArgument;
}

// Takes events 2 and 3 alone, the ones raised by rx_hs_connect and rx_hs_disconnect. Setting an
// event again replaces its routine and context. The context is handed back untouched and must stay
// valid as long as the routine may run.
int rx_hs_set_callback(int headset, std::uint32_t event, RxHeadsetRoutine routine, void* context) {
  Record("rx_hs_set_callback(" + std::to_string(event) + ")");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.headsets.find(headset);
  if (it == s.headsets.end() || routine == nullptr || (event != 2 && event != 3)) return kRxErrBadArgument;
  it->second.callbacks[event] = {routine, context};
  return 0;
}

// The device's configured answer decides the outcome: Refuse fails at once, Silent blocks until
// the attempt is ended and then fails, and any other answer connects and runs callback 2. The last
// two arguments are only journalled.
int rx_hs_connect(int headset, const RxSockAddr* address, std::uint32_t a, std::uint32_t b) {
  if (address == nullptr) return kRxErrBadArgument;
  const Address peer = AddressOf(address->address);
  Record("rx_hs_connect(" + Utf8(AddressText(peer)) + ", " + std::to_string(address->channel) + ", " +
         std::to_string(a) + ", " + std::to_string(b) + ")");
  const World world = LoadWorld();
  const WorldDevice* device = world.Find(peer);
  if (device == nullptr) return kRxErrNoDevice;
  if (device->Find(0x1108) == nullptr) return kRxErrNoService;
  Stack& s = Stack::Get();
  // Filled under the lock and used after it, so the callback does not depend on an entry that
  // another thread may erase.
  Headset copy;
  {
    std::unique_lock lock(s.mutex);
    auto it = s.headsets.find(headset);
    if (it == s.headsets.end()) return kRxErrBadArgument;
    if (device->headset == HeadsetAnswer::Refuse) return kRxErrRefused;
    if (device->headset == HeadsetAnswer::Silent) {
      // No answer comes; only a disconnect (or the stack's end) ends the attempt.
      const std::uint64_t cancels = it->second.cancels;
      kiv::clock::WaitUntil(lock, s.changed, kiv::clock::kNever, [&] {
        // Looked up again on each check, because the wait releases the lock and rx_hs_delete may
        // erase the entry meanwhile, which would leave the earlier iterator dangling.
        auto now = s.headsets.find(headset);
        return !s.started || now == s.headsets.end() || now->second.cancels != cancels;
      });
      return kRxErrRefused;
    }
    it->second.connected = true;
    copy = it->second;
  }
  Call(copy, 2, headset);
  return 0;
}

int rx_hs_disconnect(int headset) {
  Record("rx_hs_disconnect()");
  Stack& s = Stack::Get();
  Headset copy;
  {
    std::lock_guard lock(s.mutex);
    auto it = s.headsets.find(headset);
    if (it == s.headsets.end()) return kRxErrBadArgument;
    // Comes before the connected test so that it also ends an rx_hs_connect still waiting on a
    // silent device. That disconnect itself then returns kRxErrNotConnected and runs no callback.
    ++it->second.cancels;
    s.changed.notify_all();
    if (!it->second.connected) return kRxErrNotConnected;
    it->second.connected = false;
    copy = it->second;
  }
  Call(copy, 3, headset);
  return 0;
}

// Marks the headset as serving and nothing more; the name and the two numbers are only journalled.
// Starting twice is no error.
int rx_hs_start_server(int headset, std::uint32_t a, const char16_t* name, std::uint32_t b) {
  Record("rx_hs_start_server(" + std::to_string(a) + ", " + (name == nullptr ? std::string() : Utf8(name)) + ", " +
         std::to_string(b) + ")");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.headsets.find(headset);
  if (it == s.headsets.end()) return kRxErrBadArgument;
  it->second.server = true;
  return 0;
}

int rx_hs_stop_server(int headset) {
  Record("rx_hs_stop_server()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.headsets.find(headset);
  if (it == s.headsets.end()) return kRxErrBadArgument;
  it->second.server = false;
  return 0;
}

// Reports the gains stored with the headset, connected or not. Both pointers are required, and
// neither output is written on failure.
int rx_hs_get_gain(int headset, std::uint32_t* speaker, std::uint32_t* microphone) {
  Record("rx_hs_get_gain()");
  if (speaker == nullptr || microphone == nullptr) return kRxErrBadArgument;
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.headsets.find(headset);
  if (it == s.headsets.end()) return kRxErrBadArgument;
  *speaker = it->second.speaker;
  *microphone = it->second.microphone;
  return 0;
}

// Stores both values as given, with no range check, so rx_hs_get_gain returns exactly what was
// set.
int rx_hs_set_gain(int headset, std::uint32_t speaker, std::uint32_t microphone) {
  Record("rx_hs_set_gain(" + std::to_string(speaker) + ", " + std::to_string(microphone) + ")");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.headsets.find(headset);
  if (it == s.headsets.end()) return kRxErrBadArgument;
  it->second.speaker = speaker;
  it->second.microphone = microphone;
  return 0;
}

int rx_get_sound_state(int device, std::uint32_t* state) {
  Record("rx_get_sound_state(" + std::to_string(device) + ")");
  if (state == nullptr) return kRxErrBadArgument;
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  *state = s.soundOn;
  return 0;
}

// There is one sound state for the whole stack: the device and service are journalled but select
// nothing.
int rx_sound_switch(int device, std::uint32_t on, std::uint16_t service) {
  Record("rx_sound_switch(" + std::to_string(device) + ", " + std::to_string(on) + ", " + Hex(service) + ")");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  // Any non-zero request is stored as 1, so switching with 5 makes rx_get_sound_state report 1.
  s.soundOn = on != 0 ? 1 : 0;
  return 0;
}

}  // extern "C"
