// The requests a program sends to the device process and the replies it gets, one frame each
// on the program's connection for one open handle: a type and a body length (32-bit
// little-endian) and the body. Every size is bounded before anything is allocated, so a short
// or hostile frame is only refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/devices/device.h"

namespace kiv::devices::wire {

enum Type : std::uint32_t { kOpen = 1, kIoControl = 2, kRead = 3, kWrite = 4, kStop = 5, kReply = 6 };

inline constexpr std::size_t kHeaderBytes = 8;
inline constexpr win::DWORD kMaxBlock = 1u << 20;          // an input or output block, a read or write
inline constexpr std::size_t kMaxRegions = 64;
inline constexpr std::uint64_t kMaxRegionBytes = 16u << 20;  // all regions of one request
inline constexpr std::uint32_t kMaxBody = kMaxRegionBytes + 2 * kMaxBlock + 4096;
inline constexpr std::size_t kMaxKeyUnits = 512;

struct Region {
  win::DWORD size = 0;
  Direction direction = Direction::In;
  std::vector<std::uint8_t> bytes;  // the caller's bytes
};

struct Request {
  Type type = kStop;
  std::u16string key;  // kOpen: the driver's registry key
  win::DWORD access = 0, share = 0;
  win::DWORD code = 0;                // kIoControl
  win::DWORD size = 0;                // kRead: bytes wanted
  std::vector<std::uint8_t> data;     // kIoControl: input block; kWrite: the bytes
  std::vector<std::uint8_t> out;      // kIoControl: the output block as the caller holds it
  std::vector<Region> regions;        // kIoControl
};

struct Reply {
  win::BOOL ok = win::FALSE;
  win::DWORD error = 0;
  win::DWORD count = 0;                           // bytes returned, read or written
  std::vector<std::uint8_t> data;                 // the whole output block, or the bytes read
  std::vector<std::vector<std::uint8_t>> regions; // Out and InOut regions, in request order
};

std::vector<std::uint8_t> EncodeOpen(std::u16string_view key, win::DWORD access, win::DWORD share);
// The output block travels both ways: a driver may leave parts of it (or all) as they were.
// False when a size passes the limits above.
bool EncodeIoControl(win::DWORD code, const void* in, win::DWORD inSize, const void* out, win::DWORD outSize,
                     std::span<const CallerRegion> regions, std::vector<std::uint8_t>& frame);
std::vector<std::uint8_t> EncodeRead(win::DWORD size);
std::vector<std::uint8_t> EncodeWrite(const void* data, win::DWORD size);
std::vector<std::uint8_t> EncodeStop();
std::vector<std::uint8_t> EncodeReply(const Reply& reply);

// Clears bytes that may have carried a caller's secret (a pass key in a request's region) before
// their memory is reused or freed.
void Wipe(std::vector<std::uint8_t>& bytes);
void Wipe(Request& request);

// Bodies of frames of the given type.
std::optional<Request> DecodeRequest(std::uint32_t type, std::span<const std::uint8_t> body);
std::optional<Reply> DecodeReply(std::span<const std::uint8_t> body);

// Whole frames on a blocking socket. SendFrame writes the complete frame (MSG_NOSIGNAL).
bool SendFrame(int fd, const std::vector<std::uint8_t>& frame);
enum class Received { Frame, Closed, Failed };
// Waits up to idleMs (-1: for ever) for a frame to begin; once it has begun, the rest must come
// within guardMs. A length past kMaxBody fails.
Received ReceiveFrame(int fd, int idleMs, int guardMs, std::uint32_t& type, std::vector<std::uint8_t>& body);

}  // namespace kiv::devices::wire
