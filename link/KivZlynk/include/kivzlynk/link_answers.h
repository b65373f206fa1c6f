// Parsers of what a terminal's transport answers outside the frames: the USB terminal's answer
// to each chunk the PC writes, and the IrDA system's device list and IAS answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kiv::zly {

// The answer to one written chunk, fed a byte at a time: "R" (the whole chunk taken), or "M",
// to which the PC replies "0", then the 16-bit little-endian count of bytes the terminal did
// not take. Other bytes before the answer are passed over.
class UsbChunkAnswer {
 public:
  enum class Step { More, SendGo, Taken, ProtocolError };
  explicit UsbChunkAnswer(std::size_t chunk) : chunk_(chunk) {}
  Step Feed(std::uint8_t byte);
  // Bytes the terminal took, once Feed said Taken.
  std::size_t Taken() const { return taken_; }

 private:
  enum class State { Answer, CountLow, CountHigh, Done };
  std::size_t chunk_;
  State state_ = State::Answer;
  std::uint16_t count_ = 0;
  std::size_t taken_ = 0;
};

inline constexpr std::size_t kMaxIrdaDevices = 8;
inline constexpr std::size_t kIrdaNameSize = 22;

struct IrdaDevice {
  std::array<std::uint8_t, 4> id{};
  std::string name;  // up to its NUL, at most 22 bytes
  std::uint8_t hints1 = 0, hints2 = 0;
};

// The devices of an enumeration answer (the count, then 29-byte entries): at most 8 and at most
// as many as the answer holds.
std::vector<IrdaDevice> ParseDeviceList(std::span<const std::uint8_t> answer);
// The value of an IAS answer (the system's IAS_QUERY record) when it is of the integer type.
std::optional<std::int32_t> ParseIasAnswer(std::span<const std::uint8_t> answer);

}  // namespace kiv::zly
