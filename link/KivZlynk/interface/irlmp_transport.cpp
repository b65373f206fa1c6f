#include "irlmp_transport.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "irda32/irda32.h"
#include "platform/clock/clock.h"
#include "platform/process/module.h"

namespace kiv::zly {
namespace {

constexpr std::size_t kMaxData = 4048;
constexpr std::size_t kSendChunk = 2044;
constexpr std::uint64_t kTransferLimitMs = 60000;
// IAS names as counted strings.
constexpr std::uint8_t kIrcommClass[] = "\x0bIrDA:IrCOMM";
constexpr std::uint8_t kLsapSelAttribute[] = "\x13IrDA:TinyTP:LsapSel";

// The one transport the callbacks reach (irda32's callbacks carry no context).
std::atomic<IrlmpTransport*> g_current{nullptr};

template <int Slot>
std::uintptr_t Callback(std::uintptr_t a, std::uintptr_t b, std::uintptr_t c) {
  IrlmpTransport* t = g_current.load();
  if (t == nullptr) return 0;
  if constexpr (Slot == 2) t->OnDiscovered(static_cast<std::uint32_t>(a), reinterpret_cast<const void*>(b));
  if constexpr (Slot == 4) return c;
  if constexpr (Slot == 5) t->OnDisconnected();
  if constexpr (Slot == 11) t->OnReceived(reinterpret_cast<const std::uint8_t*>(a), b, c);
  if constexpr (Slot == 12) t->OnSent();
  if constexpr (Slot == 15) t->OnIasAnswer(reinterpret_cast<const std::int32_t*>(a), b);
  return 0;
}

std::uintptr_t Nothing(std::uintptr_t, std::uintptr_t, std::uintptr_t) { return 0; }

constexpr std::array<Irda32Slot, kIrda32Slots> kSlots{Nothing,      Callback<2>,  Nothing,     Callback<4>,
                                                      Callback<5>,  Nothing,      Nothing,     Nothing,
                                                      Nothing,      Nothing,      Callback<11>, Callback<12>,
                                                      Nothing,      Nothing,      Callback<15>};

}  // namespace

// The 16 entry points, resolved by name.
struct IrlmpTransport::Entries {
  decltype(&LMP_Initialize) initialize = nullptr;
  decltype(&LMP_Shutdown) shutdown = nullptr;
  decltype(&LMP_Request_LSAP) requestLsap = nullptr;
  decltype(&LMP_Release_LSAP) releaseLsap = nullptr;
  decltype(&LMP_Bind_LSAP) bindLsap = nullptr;
  decltype(&LMP_Unbind_LSAP) unbindLsap = nullptr;
  decltype(&LM_Discover_Devices) discover = nullptr;
  decltype(&LM_Connect_Request) connect = nullptr;
  decltype(&LM_Disconnect_Request) disconnect = nullptr;
  decltype(&LM_Data_Request) dataRequest = nullptr;
  decltype(&LM_Data_Consumed) dataConsumed = nullptr;
  decltype(&IAS_Add_Object) addObject = nullptr;
  decltype(&IAS_Add_Attribute) addAttribute = nullptr;
  decltype(&IAS_Delete_Object) deleteObject = nullptr;
  decltype(&IAS_Delete_Attribute) deleteAttribute = nullptr;
  decltype(&IAS_GVBC_Req) iasQuery = nullptr;
};

IrlmpTransport::IrlmpTransport() : entries_(std::make_unique<Entries>()), receiveArea_(kMaxData) {
  signal_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

IrlmpTransport::~IrlmpTransport() { Cleanup(); }

int IrlmpTransport::Init() {
  module_ = win::LoadLibrary(u"irda32.dll");
  if (module_ == 0) return -1;
  auto resolve = [this](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(win::GetProcAddress(module_, name));
    return entry != nullptr;
  };
  Entries& e = *entries_;
  const bool all = resolve(e.initialize, "LMP_Initialize") && resolve(e.shutdown, "LMP_Shutdown") &&
                   resolve(e.requestLsap, "LMP_Request_LSAP") && resolve(e.releaseLsap, "LMP_Release_LSAP") &&
                   resolve(e.bindLsap, "LMP_Bind_LSAP") && resolve(e.unbindLsap, "LMP_Unbind_LSAP") &&
                   resolve(e.discover, "LM_Discover_Devices") && resolve(e.connect, "LM_Connect_Request") &&
                   resolve(e.disconnect, "LM_Disconnect_Request") && resolve(e.dataRequest, "LM_Data_Request") &&
                   resolve(e.dataConsumed, "LM_Data_Consumed") && resolve(e.addObject, "IAS_Add_Object") &&
                   resolve(e.addAttribute, "IAS_Add_Attribute") && resolve(e.deleteObject, "IAS_Delete_Object") &&
                   resolve(e.deleteAttribute, "IAS_Delete_Attribute") && resolve(e.iasQuery, "IAS_GVBC_Req");
  if (!all) {
    win::FreeLibrary(module_);
    module_ = 0;
    return -1;
  }
  g_current = this;
  return 0;
}

int IrlmpTransport::Open() {
  if (module_ == 0) return -1;
  const Entries& e = *entries_;
  const std::uint16_t up = e.initialize();
  if (up != 0 && up != 9) return -1;
  initialised_ = true;
  const Irda32Binding binding{receiveArea_.data(), static_cast<std::uint32_t>(kMaxData), 2, kSlots.data()};
  if (e.requestLsap(&lsap_) != 0 || e.bindLsap(lsap_, &binding) != 0) {
    if (lsap_ != 0) e.releaseLsap(lsap_);
    lsap_ = 0;
    return -1;
  }
  if (e.addObject(kIrcommClass, &iasObject_) != 0 ||
      e.addAttribute(iasObject_, kLsapSelAttribute, 1, lsap_, &iasAttribute_) != 0) {
    if (iasObject_ != 0) e.deleteObject(iasObject_);
    iasObject_ = 0;
    e.unbindLsap(lsap_);
    e.releaseLsap(lsap_);
    lsap_ = 0;
    return -1;
  }
  return 0;
}

void IrlmpTransport::Signal() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = ::write(signal_.get(), &one, sizeof one);
}

void IrlmpTransport::WaitSignal(std::uint64_t deadline) {
  pollfd p{signal_.get(), POLLIN, 0};
  if (kiv::clock::Poll(&p, 1, deadline) > 0) {
    std::uint64_t v = 0;
    [[maybe_unused]] const ssize_t r = ::read(signal_.get(), &v, sizeof v);
  }
}

void IrlmpTransport::OnDiscovered(std::uint32_t count, const void* device) {
  if (count == 0 || device == nullptr) return;
  const auto* d = static_cast<const Irda32Device*>(device);
  std::lock_guard lock(mutex_);
  deviceCount_ = count;
  std::memcpy(address_, d->address, 4);
  deviceName_.assign(d->name, strnlen(d->name, 20));  // the first 20 characters
}

void IrlmpTransport::OnDisconnected() {
  disconnected_ = true;
  Signal();
}

void IrlmpTransport::OnReceived(const std::uint8_t* frame, std::size_t length, std::uintptr_t reference) {
  {
    std::lock_guard lock(mutex_);
    frame_.assign(frame, frame + std::min(length, kMaxData));
    position_ = 0;
    reference_ = reference;
    pending_ = true;
  }
  Signal();
}

void IrlmpTransport::OnSent() {
  sent_ = true;
  Signal();
}

void IrlmpTransport::OnIasAnswer(const std::int32_t* values, std::size_t count) {
  {
    std::lock_guard lock(mutex_);
    selectors_.clear();
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 3); ++i) selectors_.push_back(values[i]);
  }
  iasAnswered_ = true;
  Signal();
}

int IrlmpTransport::Discover() {
  if (lsap_ == 0) return -1;
  {
    std::lock_guard lock(mutex_);
    deviceCount_ = 0;
  }
  if (entries_->discover(lsap_, 8) != 0) return -1;
  win::Sleep(1000);
  std::lock_guard lock(mutex_);
  return deviceCount_ == 0 ? -8 : static_cast<int>(deviceCount_);
}

int IrlmpTransport::Connect() {
  std::uint8_t address[4];
  {
    std::lock_guard lock(mutex_);
    std::memcpy(address, address_, 4);
    selectors_.clear();
  }
  iasAnswered_ = false;
  if (entries_->iasQuery(lsap_, address, kIrcommClass, kLsapSelAttribute, receiveArea_.data(),
                         static_cast<std::uint32_t>(receiveArea_.size())) != 0)
    return -9;
  win::Sleep(100);
  for (int i = 0; i < 3 && !iasAnswered_.load(); ++i) WaitSignal(kiv::clock::DeadlineAfter(1000));
  std::int32_t remote = 0;
  {
    std::lock_guard lock(mutex_);
    if (selectors_.empty()) return -9;
    remote = selectors_.front();
  }
  disconnected_ = false;
  {
    std::lock_guard lock(mutex_);
    pending_ = false;
  }
  if (entries_->connect(lsap_, address, static_cast<std::uint8_t>(remote)) != 0) return -6;
  connected_ = true;
  return 0;
}

std::string IrlmpTransport::DeviceName() const {
  std::lock_guard lock(mutex_);
  return deviceName_;
}

int IrlmpTransport::Send(std::span<const std::uint8_t> bytes) {
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(kTransferLimitMs);
  std::vector<std::uint8_t> block;
  for (std::size_t sent = 0; sent < bytes.size();) {
    if (kiv::clock::NowMs() >= deadline) return kIrlmpTimeout;
    if (disconnected_.load()) return kIrlmpLost;
    const auto chunk = bytes.subspan(sent, std::min(kSendChunk, bytes.size() - sent));
    // IrCOMM's control-length byte (no control parameters), then the data.
    block.assign(1, 0);
    block.insert(block.end(), chunk.begin(), chunk.end());
    sent_ = false;
    const std::uint16_t r = entries_->dataRequest(lsap_, block.data(), static_cast<std::uint32_t>(block.size()));
    if (r == 5) {
      WaitSignal(kiv::clock::DeadlineAfter(100));
      continue;
    }
    if (r == 1) return kIrlmpLost;
    sent += chunk.size();
    while (!sent_.load()) {
      if (disconnected_.load() || Stopped()) return kIrlmpLost;
      if (kiv::clock::NowMs() >= deadline) return kIrlmpTimeout;
      WaitSignal(std::min(deadline, kiv::clock::DeadlineAfter(200)));
    }
  }
  return static_cast<int>(bytes.size());
}

int IrlmpTransport::Receive(std::span<std::uint8_t> dst, std::uint32_t limitMs) {
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(limitMs);
  std::size_t got = 0;
  while (got < dst.size()) {
    std::uintptr_t release = 0;
    bool consumed = false;
    {
      std::lock_guard lock(mutex_);
      if (pending_) {
        // The control-length byte goes first; a frame of nothing else carries no data.
        if (position_ == 0) {
          if (frame_.size() <= 1) return kIrlmpLost;
          position_ = 1;
        }
        const std::size_t n = std::min(dst.size() - got, frame_.size() - position_);
        std::memcpy(dst.data() + got, frame_.data() + position_, n);
        position_ += n;
        got += n;
        if (position_ == frame_.size()) {
          pending_ = false;
          release = reference_;
          consumed = true;
        }
      }
    }
    if (consumed) entries_->dataConsumed(lsap_, release);
    if (got == dst.size()) break;
    // Never a part: a receive cut by its limit is the time-out.
    if (kiv::clock::NowMs() >= deadline) return kIrlmpTimeout;
    if (disconnected_.load() || Stopped()) return kIrlmpLost;
    WaitSignal(std::min(deadline, kiv::clock::DeadlineAfter(200)));
  }
  return static_cast<int>(got);
}

void IrlmpTransport::Disconnect() {
  if (lsap_ != 0) {
    const Entries& e = *entries_;
    if (connected_.exchange(false)) {
      e.disconnect(lsap_, 0, 0);
      disconnected_ = true;
    }
    e.deleteObject(iasObject_);
    e.deleteAttribute(iasAttribute_);
    iasObject_ = iasAttribute_ = 0;
    e.unbindLsap(lsap_);
    e.releaseLsap(lsap_);
    lsap_ = 0;
  }
  if (initialised_) {
    entries_->shutdown();
    initialised_ = false;
  }
}

void IrlmpTransport::Cleanup() {
  if (module_ == 0) return;
  Disconnect();
  g_current = nullptr;
  win::FreeLibrary(module_);
  module_ = 0;
}

}  // namespace kiv::zly
