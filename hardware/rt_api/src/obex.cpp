// Object exchange: the terminal's object-push server and pushes to remote devices, which land
// in the device's inbox folder.
#include <cstring>
#include <string>
#include <system_error>

#include "platform/files/files.h"
#include "platform/machine/hostpath.h"
#include "stack.h"

namespace kiv::rtapi {
namespace {

// Reads four bytes, lowest first, at any alignment: 03 00 00 00 gives 3. The top byte is widened
// to unsigned before its shift, because a byte of 128 or more shifted by 24 would not fit a signed
// int.
std::uint32_t Word(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace
}  // namespace kiv::rtapi

using namespace kiv::rtapi;

extern "C" {

int rx_obex_initialize() {
  Record("rx_obex_initialize()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  if (!s.started) return kRxErrNotReady;
  s.obexUp = true;
  return 0;
}

// Forgets all server and client handles along with the flag, so a handle from before fails in
// later calls, even after rx_obex_initialize runs again. It succeeds whether or not the server was
// up.
int rx_obex_deinitialize() {
  Record("rx_obex_deinitialize()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  s.obexUp = false;
  s.obexServers.clear();
  s.obexClients.clear();
  return 0;
}

// Reads its fields from the raw record by byte offset. The caller must supply a record that
// reaches past the three pointers at 2340, with a zero-terminated UTF-16 folder name at 292, since
// neither length can be checked here.
int rx_obex_register_service(const std::uint8_t* record, int* server) {
  if (record == nullptr || server == nullptr) return kRxErrBadArgument;
  const auto* folder = reinterpret_cast<const char16_t*>(record + 292);
  Record("rx_obex_register_service(" + std::to_string(Word(record + 276)) + ", " + std::to_string(record[286]) + ", " +
         Utf8(std::u16string(folder, std::char_traits<char16_t>::length(folder))) + ")");
  void* routines[3];
  // Copied rather than read in place, because 2340 is not a multiple of 8 and so does not suit
  // 8-byte pointers.
  std::memcpy(routines, record + 2340, sizeof routines);
  if (Word(record + 276) != 3 || record[286] != 21 || routines[0] == nullptr || routines[1] == nullptr ||
      routines[2] == nullptr)
    return kRxErrBadArgument;
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  if (!s.obexUp) return kRxErrNotReady;
  *server = s.NewHandle();
  // The handle is valid from here on but has no routine until rx_obex_service_set_user_data stores
  // one. That call finds its server by this entry.
  s.obexServers[*server] = nullptr;
  return 0;
}

int rx_obex_deregister_service(int server) {
  Record("rx_obex_deregister_service()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  return s.obexServers.erase(server) == 1 ? 0 : kRxErrBadArgument;
}

int rx_obex_service_set_user_data(int server, RxObexServerRoutine routine) {
  Record("rx_obex_service_set_user_data()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.obexServers.find(server);
  if (it == s.obexServers.end()) return kRxErrBadArgument;
  it->second = routine;
  return 0;
}

// Checks the device and its service before the stack's own state, so an unknown device gives
// kRxErrNoDevice even while the server is down. No handle is made on a failed path.
int rx_obex_connect(const std::uint8_t* record, int* client) {
  if (record == nullptr || client == nullptr) return kRxErrBadArgument;
  Address address{};
  std::memcpy(address.data(), record + 4, 6);
  Record("rx_obex_connect(" + Utf8(AddressText(address)) + ", " + std::to_string(record[10]) + ")");
  if (Word(record) != 3) return kRxErrBadArgument;
  const World world = LoadWorld();
  const WorldDevice* device = world.Find(address);
  if (device == nullptr) return kRxErrNoDevice;
  const Service* push = device->Find(0x1105);
  // The caller must already know the channel: if the device offers the service on channel 9 and
  // the record says 8, the answer is kRxErrNoService.
  if (push == nullptr || push->channel != record[10]) return kRxErrNoService;
  {
    Stack& s = Stack::Get();
    std::lock_guard lock(s.mutex);
    if (!s.obexUp) return kRxErrNotReady;
    *client = s.NewHandle();
    s.obexClients[*client] = address;
  }
  // Queued once the client is stored and the lock released, so whoever acts on the event can
  // already use the handle.
  Queue(MakeEvent(13, 12, RecordOf(*device)), true);
  return 0;
}

int rx_obex_disconnect(int client) {
  Record("rx_obex_disconnect()");
  Address address{};
  {
    Stack& s = Stack::Get();
    std::lock_guard lock(s.mutex);
    const auto it = s.obexClients.find(client);
    if (it == s.obexClients.end()) return kRxErrBadArgument;
    // Taken before the erase, which destroys the entry; the event below still has to name the
    // peer.
    address = it->second;
    s.obexClients.erase(it);
  }
  RxRemoteDevice peer{};
  std::memcpy(peer.address, address.data(), 6);
  Queue(MakeEvent(14, 12, peer), true);
  return 0;
}

// A push is a file copy: the source is read whole and written to the inbox under its last path
// component. The type and flags go into the journal but do not change the result.
int rx_obex_opp_object_push(int client, std::uint32_t type, const char16_t* path, std::uint32_t flags) {
  Record("rx_obex_opp_object_push(" + std::to_string(type) + ", " + (path == nullptr ? std::string() : Utf8(path)) +
         ", " + std::to_string(flags) + ")");
  if (path == nullptr) return kRxErrBadArgument;
  Address address{};
  {
    Stack& s = Stack::Get();
    std::lock_guard lock(s.mutex);
    const auto it = s.obexClients.find(client);
    if (it == s.obexClients.end()) return kRxErrNotConnected;
    address = it->second;
  }
  // From here on the work uses the copied address and no lock, so slow file access does not hold
  // up other calls.
  const World world = LoadWorld();
  const WorldDevice* device = world.Find(address);
  const auto source = kiv::machine::ToHostPath(path);
  std::string bytes;
  if (device == nullptr) return kRxErrNoDevice;
  if (!source || !kiv::files::ReadAll(*source, bytes)) return kRxErrFile;
  // The error code overload keeps a failure from throwing. A folder that could not be made shows
  // up as kRxErrFile from the write below.
  std::error_code ec;
  std::filesystem::create_directories(device->inbox, ec);
  return kiv::files::WriteAllAtomic(device->inbox / source->filename(), bytes) ? 0 : kRxErrFile;
}

int rx_obex_opp_default_add_sdp(int) { return 0; }
int rx_obex_opp_default_service(int) { return 0; }
int rx_obex_opp_default_del_sdp(int) { return 0; }

}  // extern "C"
