#include "devices/device_wire.h"

#include <poll.h>
#include <string.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "base/byte_codec.h"

namespace kiv::devices::wire {
namespace {

std::vector<std::uint8_t> Framed(Type type, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> frame;
  frame.reserve(kHeaderBytes + body.size());
  kiv::bytes::Writer w(frame);
  w.U32(type);
  w.U32(static_cast<std::uint32_t>(body.size()));
  w.Raw(body.data(), body.size());
  return frame;
}

bool Known(std::uint32_t d) { return d >= 1 && d <= 3; }

// n bytes, at most `limit`, after their 32-bit count.
bool ReadBlock(kiv::bytes::Reader& r, std::uint64_t limit, std::vector<std::uint8_t>& out) {
  const std::uint32_t n = r.U32();
  return r.ok() && n <= limit && r.Raw(n, out);
}

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return static_cast<int>(left < 0 ? 0 : left);
}

// Reads exactly n bytes before `until`; Closed when the stream ends before the first of them.
// Bytes already there are taken at once; the wait is only for those still to come.
Received ReadExactly(int fd, std::uint8_t* p, std::size_t n, Clock::time_point until) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::recv(fd, p + done, n - done, MSG_DONTWAIT);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
      continue;
    }
    if (got == 0) return done == 0 ? Received::Closed : Received::Failed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Received::Failed;
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, MsUntil(until));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Received::Failed;
  }
  return Received::Frame;
}

}  // namespace

std::vector<std::uint8_t> EncodeOpen(std::u16string_view key, win::DWORD access, win::DWORD share) {
  std::vector<std::uint8_t> body;
  kiv::bytes::Writer w(body);
  w.Text(key);
  w.U32(access);
  w.U32(share);
  return Framed(kOpen, body);
}

bool EncodeIoControl(win::DWORD code, const void* in, win::DWORD inSize, const void* out, win::DWORD outSize,
                     std::span<const CallerRegion> regions, std::vector<std::uint8_t>& frame) {
  if (inSize > kMaxBlock || outSize > kMaxBlock || regions.size() > kMaxRegions) return false;
  std::uint64_t total = 0;
  for (const auto& region : regions) total += region.size;
  if (total > kMaxRegionBytes) return false;
  std::vector<std::uint8_t> body;
  body.reserve(24 + inSize + outSize + total + 8 * regions.size());
  kiv::bytes::Writer w(body);
  w.U32(code);
  w.U32(inSize);
  w.Raw(in, inSize);
  w.U32(outSize);
  w.Raw(out, outSize);
  w.U32(static_cast<std::uint32_t>(regions.size()));
  for (const auto& region : regions) {
    w.U32(region.size);
    w.U32(static_cast<std::uint32_t>(region.direction));
    w.Raw(region.address, region.size);
  }
  frame = Framed(kIoControl, body);
  Wipe(body);
  return true;
}

std::vector<std::uint8_t> EncodeRead(win::DWORD size) {
  std::vector<std::uint8_t> body;
  kiv::bytes::Writer(body).U32(size);
  return Framed(kRead, body);
}

std::vector<std::uint8_t> EncodeWrite(const void* data, win::DWORD size) {
  std::vector<std::uint8_t> body;
  kiv::bytes::Writer w(body);
  w.U32(size);
  w.Raw(data, size);
  return Framed(kWrite, body);
}

void Wipe(std::vector<std::uint8_t>& bytes) {
  if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
}

void Wipe(Request& request) {
  Wipe(request.data);
  for (auto& region : request.regions) Wipe(region.bytes);
}

std::vector<std::uint8_t> EncodeStop() { return Framed(kStop, {}); }

std::vector<std::uint8_t> EncodeReply(const Reply& reply) {
  std::vector<std::uint8_t> body;
  kiv::bytes::Writer w(body);
  w.U32(static_cast<std::uint32_t>(reply.ok));
  w.U32(reply.error);
  w.U32(reply.count);
  w.U32(static_cast<std::uint32_t>(reply.data.size()));
  w.Raw(reply.data.data(), reply.data.size());
  w.U32(static_cast<std::uint32_t>(reply.regions.size()));
  for (const auto& region : reply.regions) {
    w.U32(static_cast<std::uint32_t>(region.size()));
    w.Raw(region.data(), region.size());
  }
  return Framed(kReply, body);
}

std::optional<Request> DecodeRequest(std::uint32_t type, std::span<const std::uint8_t> body) {
  kiv::bytes::Reader r(body.data(), body.size());
  Request request;
  switch (type) {
    case kOpen:
      request.key = r.Text(kMaxKeyUnits);
      request.access = r.U32();
      request.share = r.U32();
      break;
    case kIoControl: {
      request.code = r.U32();
      if (!ReadBlock(r, kMaxBlock, request.data) || !ReadBlock(r, kMaxBlock, request.out)) return std::nullopt;
      const std::uint32_t count = r.U32();
      if (!r.ok() || count > kMaxRegions) return std::nullopt;
      std::uint64_t total = 0;
      request.regions.resize(count);
      for (auto& region : request.regions) {
        region.size = r.U32();
        const std::uint32_t direction = r.U32();
        total += region.size;
        if (!r.ok() || !Known(direction) || total > kMaxRegionBytes) return std::nullopt;
        region.direction = static_cast<Direction>(direction);
        if (!r.Raw(region.size, region.bytes)) return std::nullopt;
      }
      break;
    }
    case kRead:
      request.size = r.U32();
      if (request.size > kMaxBlock) return std::nullopt;
      break;
    case kWrite:
      if (!ReadBlock(r, kMaxBlock, request.data)) return std::nullopt;
      break;
    case kStop:
      break;
    default:
      return std::nullopt;
  }
  if (!r.ok() || r.left() != 0) return std::nullopt;
  request.type = static_cast<Type>(type);
  return request;
}

std::optional<Reply> DecodeReply(std::span<const std::uint8_t> body) {
  kiv::bytes::Reader r(body.data(), body.size());
  Reply reply;
  reply.ok = static_cast<win::BOOL>(r.U32());
  reply.error = r.U32();
  reply.count = r.U32();
  if (!ReadBlock(r, kMaxBlock, reply.data)) return std::nullopt;
  const std::uint32_t count = r.U32();
  if (!r.ok() || count > kMaxRegions) return std::nullopt;
  reply.regions.resize(count);
  for (auto& region : reply.regions)
    if (!ReadBlock(r, kMaxRegionBytes, region)) return std::nullopt;
  if (r.left() != 0) return std::nullopt;
  return reply;
}

bool SendFrame(int fd, const std::vector<std::uint8_t>& frame) {
  std::size_t done = 0;
  while (done < frame.size()) {
    const ssize_t n = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

Received ReceiveFrame(int fd, int idleMs, int guardMs, std::uint32_t& type, std::vector<std::uint8_t>& body) {
  // Until a frame begins the connection may idle; once it has begun, it must be whole in time.
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, idleMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Received::Failed;
    break;
  }
  const auto until = Clock::now() + std::chrono::milliseconds(guardMs);
  std::uint8_t header[kHeaderBytes];
  if (const Received got = ReadExactly(fd, header, kHeaderBytes, until); got != Received::Frame) return got;
  kiv::bytes::Reader r(header, kHeaderBytes);
  type = r.U32();
  const std::uint32_t length = r.U32();
  if (length > kMaxBody) return Received::Failed;
  body.resize(length);
  if (length > 0 && ReadExactly(fd, body.data(), length, until) != Received::Frame) return Received::Failed;
  return Received::Frame;
}

}  // namespace kiv::devices::wire
