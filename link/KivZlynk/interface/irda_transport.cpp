#include "irda_transport.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/devices/irda.h"

namespace kiv::zly {
namespace {

constexpr std::size_t kSendChunk = 2044;

}  // namespace

int EnumerateIrda(std::vector<IrdaDevice>* devices) {
  std::array<std::uint8_t, kiv::irda::kDeviceListHeader + kMaxIrdaDevices * sizeof(kiv::irda::IRDA_DEVICE_INFO)> buffer{};
  std::size_t length = 0;
  const int error = kiv::irda::EnumerateDevices(buffer, &length);
  if (error == kiv::irda::WSAEINPROGRESS) return kIrdaNoDevice;
  if (error == kiv::irda::WSAENETDOWN) return kIrdaQueryFailed;
  if (error != 0) return kIrdaFailed;
  *devices = ParseDeviceList(std::span(buffer).first(length));
  return devices->empty() ? kIrdaNoDevice : 0;
}

int QueryIrcommLsap(const std::array<std::uint8_t, 4>& id, std::int32_t* lsap) {
  kiv::irda::IAS_QUERY query;
  std::memset(&query, 0, sizeof query);
  std::copy(id.begin(), id.end(), query.irdaDeviceID);
  std::strcpy(query.irdaClassName, "IrDA:IrCOMM");
  std::strcpy(query.irdaAttribName, "IrDA:TinyTP:LsapSel");
  if (kiv::irda::QueryIas(&query) != 0) return kIrdaQueryFailed;
  const auto value = ParseIasAnswer(std::span(reinterpret_cast<const std::uint8_t*>(&query), sizeof query));
  if (!value) return kIrdaNoDevice;
  *lsap = *value;
  return 0;
}

int ConnectIrda(IrdaEndpoint& endpoint) {
  std::uint8_t id[4];
  std::copy(endpoint.id.begin(), endpoint.id.end(), id);
  int error = 0;
  endpoint.stream = kiv::irda::Connect(id, endpoint.service, endpoint.nineWire, &error);
  return endpoint.stream ? 0 : error;
}

int SingleDeviceIrda::Discover(IrdaEndpoint& endpoint) {
  std::vector<IrdaDevice> devices;
  if (const int r = EnumerateIrda(&devices); r != 0) return r;
  const IrdaDevice& first = devices.front();
  endpoint.id = first.id;
  endpoint.deviceName = first.name;
  endpoint.slow = first.hints1 == 0x84 && first.hints2 == 0x04;
  std::int32_t lsap = 0;
  if (const int r = QueryIrcommLsap(first.id, &lsap); r != 0) return r;
  // Windows 98 and Me connect by the service name; the others by the selector.
  if (osClass_ != 3 && osClass_ != 4) service_ = "LSAP-SEL" + std::to_string(lsap);
  endpoint.service = service_;
  endpoint.nineWire = osClass_ != 3;
  return 1;
}

bool SeveralDeviceIrda::InTable(const std::array<std::uint8_t, 4>& id) {
  const std::uint64_t now = kiv::clock::NowMs();
  return std::any_of(table_.begin(), table_.end(),
                     [&](const Entry& e) { return e.id == id && (e.connected || e.heldUntil > now); });
}

int SeveralDeviceIrda::Discover(IrdaEndpoint& endpoint) {
  std::lock_guard lock(mutex_);
  if (list_.empty()) {
    if (const int r = EnumerateIrda(&list_); r != 0) {
      list_.clear();
      return r;
    }
  }
  std::optional<IrdaDevice> chosen;
  while (!list_.empty() && !chosen) {
    IrdaDevice d = std::move(list_.front());
    list_.erase(list_.begin());
    if (d.name.empty() || InTable(d.id)) continue;
    if (const auto port = choosePort_(d.name)) {
      endpoint.port = *port;
      chosen = std::move(d);
    }
  }
  if (!chosen) {
    list_.clear();
    return kIrdaNoDevice;
  }
  endpoint.id = chosen->id;
  endpoint.deviceName = chosen->name;
  endpoint.service = "IrDA:IrCOMM";
  std::int32_t lsap = 0;
  if (const int r = QueryIrcommLsap(chosen->id, &lsap); r != 0) {
    if (r == kIrdaQueryFailed) list_.clear();
    return r;
  }
  endpoint.nineWire = true;
  return 1;
}

int SeveralDeviceIrda::Connect(IrdaEndpoint& endpoint) {
  if (const int r = ConnectIrda(endpoint); r != 0) {
    std::lock_guard lock(mutex_);
    list_.clear();
    return r;
  }
  std::lock_guard lock(mutex_);
  const std::uint64_t now = kiv::clock::NowMs();
  for (Entry& e : table_) {
    if (e.connected || e.heldUntil > now) continue;
    e = Entry{endpoint.id, true, 0, endpoint.port};
    return 0;
  }
  endpoint.stream.reset();
  return kIrdaFailed;
}

void SeveralDeviceIrda::Release(const IrdaEndpoint& endpoint, bool stopping) {
  std::lock_guard lock(mutex_);
  for (Entry& e : table_) {
    if (!e.connected || e.id != endpoint.id) continue;
    e.connected = false;
    e.port = 0;
    // Held for the multiple-wait time and 1 s; a stopping library keeps the id until its next start.
    e.heldUntil = stopping ? UINT64_MAX : kiv::clock::NowMs() + holdMs_;
    return;
  }
}

int IrdaTransport::Send(std::span<const std::uint8_t> bytes) {
  if (!rules_.slow && !rules_.windows98) return StreamTransport::Send(bytes);
  if (rules_.windows98 && !socketUsable_) {
    // The send after a cut-off reports the lost socket once.
    socketUsable_ = true;
    return kIrdaSocketFailed;
  }
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(60000);
  for (std::size_t sent = 0; sent < bytes.size();) {
    if (kiv::clock::NowMs() >= deadline) return kTransportTimeout;
    const auto chunk = bytes.subspan(sent, std::min(kSendChunk, bytes.size() - sent));
    const int r = rules_.windows98 ? SendOnSender(chunk) : StreamTransport::Send(chunk);
    if (r < 0) return r;
    sent += chunk.size();
    if (rules_.slow) win::Sleep(50);
  }
  return static_cast<int>(bytes.size());
}

namespace {

// The sender's blocking send: until the chunk is out, the socket fails, or the wake.
int SendUntilWoken(int fd, std::span<const std::uint8_t> chunk, int wake) {
  std::size_t sent = 0;
  while (sent < chunk.size()) {
    const ssize_t n = ::send(fd, chunk.data() + sent, chunk.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kIrdaSocketFailed;
    pollfd p[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
    if (kiv::clock::Poll(p, 2, kiv::clock::kNever) < 0 && errno != EINTR) return kIrdaSocketFailed;
    if (p[1].revents != 0) return kIrdaSocketFailed;
  }
  return static_cast<int>(sent);
}

}  // namespace

int IrdaTransport::SendOnSender(std::span<const std::uint8_t> chunk) {
  const UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake || fd() < 0) return kIrdaSocketFailed;
  // The sender's end raises the stop's signal (or one of its own), so one wait sees either.
  ChangeSignal ownSignal;
  Watched<bool> done{rules_.stop != nullptr ? rules_.stop->signal() : ownSignal, false};
  int result = 0;  // written before done is set
  std::thread sender;
  try {
    sender = std::thread([&, reservation = kiv::clock::Participant::Reserve()]() mutable {
      kiv::clock::Participant participant(std::move(reservation));
      result = SendUntilWoken(fd(), chunk, wake.get());
      done = true;
    });
  } catch (const std::system_error&) {
    return kIrdaSenderNotStarted;
  }
  // Until the sender ends, the stop, or the cut-off.
  done.signal().WaitUntil(kiv::clock::DeadlineAfter(kWin98SendCutOffMs),
                          [&] { return done.load() || (rules_.stop != nullptr && rules_.stop->load()); });
  const bool finished = done.load();
  if (!finished) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = ::write(wake.get(), &one, sizeof one);
  }
  sender.join();
  if (finished) return result;
  Close();
  socketUsable_ = false;
  return kIrdaSocketFailed;
}

void IrdaTransport::AfterReceivedPiece() {
  if (rules_.windows98) win::Sleep(50);
}

}  // namespace kiv::zly
