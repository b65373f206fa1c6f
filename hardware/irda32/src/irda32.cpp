/*
 * Runs one IrLMP connection at a time over a device stream and reports through the callback slots
 * bound to an LSAP. A connect starts a reader thread that cuts the stream into frames and hands
 * them up one by one, waiting on an eventfd after each; sends, discovery and IAS queries run on
 * the caller's thread. One mutex guards the shared state. LMP_Initialize must come before an LSAP
 * can be requested or bound.
 */
#include "irda32/irda32.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/clock/clock.h"
#include "platform/devices/irda.h"

namespace {

constexpr std::uint16_t kOk = 0;
constexpr std::uint16_t kFailed = 1;
constexpr std::uint16_t kAlreadyUp = 9;
constexpr std::size_t kMaxFrame = 4096;

// Slot numbers as the callers count them.
enum Slot : int { kDiscovered = 2, kDisconnected = 5, kReceived = 11, kSent = 12, kIasAnswer = 15 };

struct State {
  std::mutex mutex;
  bool up = false;
  std::uint8_t nextLsap = 0x10;
  std::map<std::uint8_t, Irda32Binding> bound;
  std::map<std::uint32_t, std::string> objects;
  std::uint32_t nextId = 1;
  // The one connection.
  std::uint8_t connectedLsap = 0;
  kiv::UniqueFd stream;
  kiv::UniqueFd consumed;  // eventfd: the caller has taken the last frame
  std::thread reader;
};

State& Get() {
  static State state;
  return state;
}

// Copies the slot's pointer under the mutex and calls it after release, because the mutex is not
// recursive and a callback may call LM_Data_Consumed, which locks it. An unbound LSAP or an empty
// slot gives 0. Slots count from 1, so kReceived (11) is entry 10.
std::uintptr_t Call(std::uint8_t lsap, int slot, std::uintptr_t a = 0, std::uintptr_t b = 0, std::uintptr_t c = 0) {
  Irda32Slot fn = nullptr;
  {
    std::lock_guard lock(Get().mutex);
    const auto it = Get().bound.find(lsap);
    if (it != Get().bound.end() && it->second.callbacks != nullptr) fn = it->second.callbacks[slot - 1];
  }
  return fn != nullptr ? fn(a, b, c) : 0;
}

std::string Counted(const std::uint8_t* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Fills exactly n bytes or fails; end of stream, even halfway through, gives false. The waiting is
// done in the clock's poll and recv does not block, so EAGAIN just goes back to the poll.
bool ReadAll(int fd, std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    pollfd p{fd, POLLIN, 0};
    const int ready = kiv::clock::Poll(&p, 1, kiv::clock::kNever);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t r = ::recv(fd, bytes, n, MSG_DONTWAIT);
    if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (r <= 0) return false;
    bytes += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// Frames from the device, one at a time: each is handed to the caller and the next is read
// once the caller has consumed it.
void Read(std::uint8_t lsap, int fd, int consumed) {
  for (;;) {
    std::uint8_t head[2];
    if (!ReadAll(fd, head, 2)) break;
    const std::size_t n = head[0] | (head[1] << 8);
    if (n > kMaxFrame) break;
    std::vector<std::uint8_t> frame(n);
    if (!ReadAll(fd, frame.data(), n)) break;
    // The frame's memory lives until the eventfd is signalled, by LM_Data_Consumed or by
    // Disconnect. A callback may consume the frame before it returns: the count stays up and the
    // wait below ends at once.
    Call(lsap, kReceived, reinterpret_cast<std::uintptr_t>(frame.data()), n, 1);
    pollfd p[2] = {{consumed, POLLIN, 0}, {fd, POLLRDHUP, 0}};
    for (;;) {
      if (kiv::clock::Poll(p, 1, kiv::clock::kNever) > 0) break;
    }
    // Reading sets the eventfd's count back to 0, so the next frame waits for a signal of its own.
    std::uint64_t v = 0;
    [[maybe_unused]] const ssize_t r = ::read(consumed, &v, sizeof v);
  }
  Call(lsap, kDisconnected);
}

void Disconnect() {
  State& s = Get();
  std::thread reader;
  {
    std::lock_guard lock(s.mutex);
    // The reader may be waiting in either of two places: the shutdown ends a wait for stream data,
    // the eventfd write a wait for consumption.
    if (s.stream) ::shutdown(s.stream.get(), SHUT_RDWR);
    if (s.consumed) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t w = ::write(s.consumed.get(), &one, sizeof one);
    }
    reader = std::move(s.reader);
  }
  // Joined with the mutex free, since the reader locks it in Call for its last callback. The
  // descriptors are closed only afterwards, as the reader uses their plain numbers.
  if (reader.joinable()) reader.join();
  std::lock_guard lock(s.mutex);
  s.stream.reset();
  s.consumed.reset();
  s.connectedLsap = 0;
}

}  // namespace

extern "C" {

std::uint16_t LMP_Initialize() {
  std::lock_guard lock(Get().mutex);
  if (Get().up) return kAlreadyUp;
  Get().up = true;
  return kOk;
}

std::uint16_t LMP_Shutdown() {
  // Comes first, while the bindings still exist, so that the reader's disconnected callback finds
  // its slot; it also locks the mutex itself.
  Disconnect();
  std::lock_guard lock(Get().mutex);
  Get().up = false;
  Get().bound.clear();
  return kOk;
}

std::uint16_t LMP_Request_LSAP(std::uint8_t* lsap) {
  std::lock_guard lock(Get().mutex);
  if (!Get().up || lsap == nullptr) return kFailed;
  *lsap = Get().nextLsap++;
  // Numbers run from 0x10 to 0x6F, then start over.
  if (Get().nextLsap == 0x70) Get().nextLsap = 0x10;
  return kOk;
}

std::uint16_t LMP_Release_LSAP(std::uint8_t) { return kOk; }

std::uint16_t LMP_Bind_LSAP(std::uint8_t lsap, const Irda32Binding* binding) {
  std::lock_guard lock(Get().mutex);
  if (!Get().up || binding == nullptr) return kFailed;
  // The binding is copied but the array behind its callbacks pointer is not, so the caller's slots
  // must outlive the binding. Binding the same LSAP again replaces the entry.
  Get().bound[lsap] = *binding;
  return kOk;
}

std::uint16_t LMP_Unbind_LSAP(std::uint8_t lsap) {
  std::lock_guard lock(Get().mutex);
  Get().bound.erase(lsap);
  return kOk;
}

// Callbacks run before this returns, and each gets the total, not an index: with 3 devices found
// and maxDevices 2, two calls both pass 2. The record is a local, valid only during its callback.
std::uint16_t LM_Discover_Devices(std::uint8_t lsap, std::uint32_t maxDevices) {
  std::vector<std::uint8_t> buffer(kiv::irda::kDeviceListHeader + 8 * sizeof(kiv::irda::IRDA_DEVICE_INFO));
  std::size_t length = 0;
  if (kiv::irda::EnumerateDevices(buffer, &length) != 0) return kFailed;
  std::uint32_t count = 0;
  std::memcpy(&count, buffer.data(), sizeof count);
  count = std::min(count, maxDevices);
  for (std::uint32_t i = 0; i < count; ++i) {
    kiv::irda::IRDA_DEVICE_INFO info;
    std::memcpy(&info, buffer.data() + kiv::irda::kDeviceListHeader + i * sizeof info, sizeof info);
    Irda32Device d{};
    std::memcpy(d.address, info.irdaDeviceID, 4);
    d.hints[0] = info.irdaDeviceHints1;
    d.hints[1] = info.irdaDeviceHints2;
    std::memcpy(d.name, info.irdaDeviceName, sizeof info.irdaDeviceName);
    Call(lsap, kDiscovered, count, reinterpret_cast<std::uintptr_t>(&d));
  }
  return kOk;
}

std::uint16_t IAS_GVBC_Req(std::uint8_t lsap, const std::uint8_t* address, const std::uint8_t* className,
                           const std::uint8_t* attribute, std::uint8_t*, std::uint32_t) {
  if (address == nullptr) return kFailed;
  kiv::irda::IAS_QUERY q{};
  std::memcpy(q.irdaDeviceID, address, 4);
  const std::string cls = Counted(className), attr = Counted(attribute);
  std::strncpy(q.irdaClassName, cls.c_str(), sizeof q.irdaClassName - 1);
  std::strncpy(q.irdaAttribName, attr.c_str(), sizeof q.irdaAttribName - 1);
  if (kiv::irda::QueryIas(&q) != 0) return kFailed;
  const std::int32_t value = q.irdaAttribute.irdaAttribInt;
  const bool integer = q.irdaAttribType == kiv::irda::IAS_ATTRIB_INT;
  // An answer that is not an integer is reported with a count of 0, so the callback must check the
  // count before it reads the value, which lives only for the call.
  Call(lsap, kIasAnswer, reinterpret_cast<std::uintptr_t>(&value), integer ? 1 : 0);
  return kOk;
}

std::uint16_t LM_Connect_Request(std::uint8_t lsap, const std::uint8_t* address, std::uint8_t remoteLsap) {
  if (address == nullptr) return kFailed;
  // The old connection goes first, so a failed connect leaves none.
  Disconnect();
  std::uint8_t id[4];
  std::memcpy(id, address, 4);
  int error = 0;
  kiv::UniqueFd stream = kiv::irda::Connect(id, "IrLMP:LSAP-SEL" + std::to_string(remoteLsap), true, &error);
  kiv::UniqueFd consumed(::eventfd(0, EFD_CLOEXEC));
  if (!stream || !consumed) return kFailed;
  State& s = Get();
  std::lock_guard lock(s.mutex);
  s.connectedLsap = lsap;
  const int fd = stream.get(), ev = consumed.get();
  s.stream = std::move(stream);
  s.consumed = std::move(consumed);
  s.reader = std::thread([lsap, fd, ev, reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    Read(lsap, fd, ev);
  });
  return kOk;
}

std::uint16_t LM_Disconnect_Request(std::uint8_t, std::uint8_t, std::uint8_t) {
  Disconnect();
  return kOk;
}

std::uint16_t LM_Data_Request(std::uint8_t lsap, const std::uint8_t* block, std::uint32_t length) {
  if (block == nullptr || length == 0 || length > kMaxFrame) return kFailed;
  int fd = -1;
  {
    std::lock_guard lock(Get().mutex);
    if (!Get().stream) return kFailed;
    fd = Get().stream.get();
  }
  // The length goes low byte first: 300 is 0x012C and is sent as 0x2C, 0x01.
  std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)};
  frame.insert(frame.end(), block, block + length);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kFailed;
    sent += static_cast<std::size_t>(n);
  }
  Call(lsap, kSent);
  return kOk;
}

std::uint16_t LM_Data_Consumed(std::uint8_t, std::uintptr_t) {
  std::lock_guard lock(Get().mutex);
  if (!Get().consumed) return kFailed;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = ::write(Get().consumed.get(), &one, sizeof one);
  return kOk;
}

std::uint16_t IAS_Add_Object(const std::uint8_t* className, std::uint32_t* object) {
  std::lock_guard lock(Get().mutex);
  if (object == nullptr) return kFailed;
  *object = Get().nextId++;
  Get().objects[*object] = Counted(className);
  return kOk;
}

std::uint16_t IAS_Add_Attribute(std::uint32_t object, const std::uint8_t*, std::uint32_t, std::int32_t,
                                std::uint32_t* id) {
  std::lock_guard lock(Get().mutex);
  // Attributes draw ids from the same counter as objects: if the first object gets 1, an attribute
  // added next gets 2. An unknown or deleted object fails without using up an id.
  if (id == nullptr || Get().objects.count(object) == 0) return kFailed;
  *id = Get().nextId++;
  return kOk;
}

std::uint16_t IAS_Delete_Object(std::uint32_t object) {
  std::lock_guard lock(Get().mutex);
  Get().objects.erase(object);
  return kOk;
}

std::uint16_t IAS_Delete_Attribute(std::uint32_t) { return kOk; }

}  // extern "C"
