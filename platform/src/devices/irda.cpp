#include "platform/devices/irda.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/machine/machine.h"

namespace kiv::irda {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNameSize = 22;
constexpr std::size_t kMaxService = 25;

// How long a device waits for the preamble of a PC that has connected.
constexpr std::uint64_t kPreambleWaitMs = 30000;

fs::path RangeFolder() {
  const fs::path run = kiv::machine::RunDir();
  return run.empty() ? fs::path() : run / "irda";
}

std::string IdText(std::uint32_t id) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", id);
  return text;
}

std::uint32_t IdOf(const std::uint8_t (&id)[4]) {
  return static_cast<std::uint32_t>(id[0]) << 24 | id[1] << 16 | id[2] << 8 | id[3];
}

std::optional<std::uint32_t> ParseId(const std::string& text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t id = 0;
  for (char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) return std::nullopt;
    id = id << 4 | static_cast<std::uint32_t>(v);
  }
  return id;
}

bool SocketAddress(const fs::path& path, sockaddr_un* address) {
  const std::string text = path.string();
  if (text.size() >= sizeof address->sun_path) return false;
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, bytes, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool ReadAll(int fd, std::uint8_t* bytes, std::size_t n, std::uint64_t deadline) {
  while (n > 0) {
    pollfd p{fd, POLLIN, 0};
    const int ready = kiv::clock::Poll(&p, 1, deadline);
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

}  // namespace

bool SetLinkState(LinkState state) {
  const fs::path folder = RangeFolder();
  if (folder.empty()) return false;
  std::error_code ec;
  if (state == LinkState::Up) {
    fs::remove(folder / "link", ec);
    return !ec;
  }
  fs::create_directories(folder, ec);
  std::ofstream out(folder / "link", std::ios::binary | std::ios::trunc);
  out << (state == LinkState::Down ? "down" : "enumerating");
  return static_cast<bool>(out);
}

int EnumerateDevices(std::span<std::uint8_t> buffer, std::size_t* length) {
  if (buffer.size() < kDeviceListHeader || length == nullptr) return WSAENETDOWN;
  if (std::ifstream link{RangeFolder() / "link"}) {
    std::string state;
    link >> state;
    if (state == "down") return WSAENETDOWN;
    if (state == "enumerating") return WSAEINPROGRESS;
  }
  std::vector<std::pair<std::uint32_t, fs::path>> devices;
  std::error_code ec;
  const fs::path folder = RangeFolder();
  if (!folder.empty() && fs::is_directory(folder, ec)) {
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const auto id = ParseId(entry.path().filename().string());
      if (id && fs::exists(entry.path() / "device", ec)) devices.emplace_back(*id, entry.path());
    }
  }
  std::sort(devices.begin(), devices.end());
  const std::size_t room = (buffer.size() - kDeviceListHeader) / sizeof(IRDA_DEVICE_INFO);
  const std::uint32_t count = static_cast<std::uint32_t>(std::min(room, devices.size()));
  std::memcpy(buffer.data(), &count, sizeof count);
  for (std::uint32_t i = 0; i < count; ++i) {
    IRDA_DEVICE_INFO info{};
    const std::uint32_t id = devices[i].first;
    info.irdaDeviceID[0] = static_cast<std::uint8_t>(id >> 24);
    info.irdaDeviceID[1] = static_cast<std::uint8_t>(id >> 16);
    info.irdaDeviceID[2] = static_cast<std::uint8_t>(id >> 8);
    info.irdaDeviceID[3] = static_cast<std::uint8_t>(id);
    std::ifstream in(devices[i].second / "device", std::ios::binary);
    std::array<char, kNameSize + 3> bytes{};
    in.read(bytes.data(), bytes.size());
    std::memcpy(info.irdaDeviceName, bytes.data(), kNameSize);
    info.irdaDeviceHints1 = static_cast<std::uint8_t>(bytes[kNameSize]);
    info.irdaDeviceHints2 = static_cast<std::uint8_t>(bytes[kNameSize + 1]);
    info.irdaCharSet = static_cast<std::uint8_t>(bytes[kNameSize + 2]);
    std::memcpy(buffer.data() + kDeviceListHeader + i * sizeof info, &info, sizeof info);
  }
  *length = kDeviceListHeader + count * sizeof(IRDA_DEVICE_INFO);
  return 0;
}

int QueryIas(IAS_QUERY* query) {
  if (query == nullptr) return WSAEHOSTUNREACH;
  const fs::path device = RangeFolder() / IdText(IdOf(query->irdaDeviceID));
  std::ifstream in(device / "ias");
  if (!in) return WSAEHOSTUNREACH;
  const std::string wantedClass(query->irdaClassName, strnlen(query->irdaClassName, sizeof query->irdaClassName));
  const std::string wantedAttribute(query->irdaAttribName, strnlen(query->irdaAttribName, sizeof query->irdaAttribName));
  query->irdaAttribType = IAS_ATTRIB_NO_ATTRIB;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string cls, attribute, type, value;
    if (!std::getline(fields, cls, '\t') || !std::getline(fields, attribute, '\t') || !std::getline(fields, type, '\t'))
      continue;
    std::getline(fields, value);
    if (cls != wantedClass || attribute != wantedAttribute) continue;
    query->irdaAttribType = static_cast<std::uint32_t>(std::atoi(type.c_str()));
    if (query->irdaAttribType == IAS_ATTRIB_INT) {
      query->irdaAttribute.irdaAttribInt = std::atoi(value.c_str());
    } else {
      const std::size_t n = std::min(value.size(), sizeof query->irdaAttribute.irdaAttribUsrStr.UsrStr);
      query->irdaAttribute.irdaAttribUsrStr.Len = static_cast<std::uint32_t>(n);
      query->irdaAttribute.irdaAttribUsrStr.CharSet = 0;
      std::memcpy(query->irdaAttribute.irdaAttribUsrStr.UsrStr, value.data(), n);
    }
    return 0;
  }
  return 0;
}

UniqueFd Connect(const std::uint8_t (&id)[4], std::string_view service, bool nineWire, int* error) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  sockaddr_un address;
  const std::string_view selector = service.starts_with("IrLMP:") ? service.substr(6) : service;
  const bool known = service == "IrDA:IrCOMM" || (selector.starts_with("LSAP-SEL") && selector.size() > 8);
  if (!known || service.size() > kMaxService ||
      !SocketAddress(RangeFolder() / IdText(IdOf(id)) / "service", &address)) {
    *error = WSAECONNREFUSED;
    return UniqueFd();
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = WSAECONNREFUSED;
    return UniqueFd();
  }
  // The platform's preamble: 9-wire mode, the service name's length and the name.
  std::vector<std::uint8_t> preamble{static_cast<std::uint8_t>(nineWire ? 1 : 0),
                                     static_cast<std::uint8_t>(service.size())};
  preamble.insert(preamble.end(), service.begin(), service.end());
  if (!WriteAll(fd.get(), preamble.data(), preamble.size())) {
    *error = WSAECONNREFUSED;
    return UniqueFd();
  }
  *error = 0;
  return fd;
}

DeviceInRange::DeviceInRange(std::uint32_t id, std::string_view name, std::uint8_t hints1, std::uint8_t hints2,
                             IasEntry ias) {
  const fs::path range = RangeFolder();
  if (range.empty()) return;
  const fs::path folder = range / IdText(id);
  std::error_code ec;
  fs::create_directories(folder, ec);
  sockaddr_un address;
  if (!SocketAddress(folder / "service", &address)) return;
  fs::remove(folder / "service", ec);
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 8) != 0)
    return;
  {
    std::ofstream out(folder / "ias");
    out << ias.className << '\t' << ias.attribute << '\t' << ias.type << '\t' << ias.value << '\n';
  }
  // The device file last: enumeration sees a device only once it can be reached.
  std::array<char, kNameSize + 3> bytes{};
  std::memcpy(bytes.data(), name.data(), std::min(name.size(), kNameSize));
  bytes[kNameSize] = static_cast<char>(hints1);
  bytes[kNameSize + 1] = static_cast<char>(hints2);
  bytes[kNameSize + 2] = 0;
  std::ofstream(folder / "device.tmp", std::ios::binary).write(bytes.data(), bytes.size());
  fs::rename(folder / "device.tmp", folder / "device", ec);
  folder_ = folder.string();
  listener_ = std::move(listener);
}

DeviceInRange::~DeviceInRange() { Leave(); }

void DeviceInRange::Leave() {
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove_all(folder_, ec);
  folder_.clear();
  listener_.reset();
}

std::optional<DeviceInRange::Accepted> DeviceInRange::Accept(std::uint64_t deadline) {
  while (listener_) {
    pollfd p{listener_.get(), POLLIN, 0};
    const int ready = kiv::clock::Poll(&p, 1, deadline);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    UniqueFd stream(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!stream) continue;
    // The PC writes its preamble just after its connect: a connection taken is given the time to
    // bring it whatever the caller's deadline (with a deadline of now, a PC a moment late was
    // dropped after its connect had succeeded, and its session ended as it began).
    const std::uint64_t preambleDeadline = std::max(deadline, kiv::clock::DeadlineAfter(kPreambleWaitMs));
    std::uint8_t head[2];
    if (!ReadAll(stream.get(), head, 2, preambleDeadline)) continue;
    std::string service(head[1], '\0');
    if (!ReadAll(stream.get(), reinterpret_cast<std::uint8_t*>(service.data()), service.size(), preambleDeadline))
      continue;
    Accepted a;
    a.stream = std::move(stream);
    a.service = std::move(service);
    a.nineWire = head[0] != 0;
    return a;
  }
  return std::nullopt;
}

}  // namespace kiv::irda
