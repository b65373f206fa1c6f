#include "kivzlynk/link_answers.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/devices/irda.h"

namespace kiv::zly {

UsbChunkAnswer::Step UsbChunkAnswer::Feed(std::uint8_t byte) {
  switch (state_) {
    case State::Answer:
      if (byte == 'R') {
        taken_ = chunk_;
        state_ = State::Done;
        return Step::Taken;
      }
      if (byte == 'M') {
        state_ = State::CountLow;
        return Step::SendGo;
      }
      return Step::More;
    case State::CountLow:
      count_ = byte;
      state_ = State::CountHigh;
      return Step::More;
    case State::CountHigh:
      count_ = static_cast<std::uint16_t>(count_ | (byte << 8));
      state_ = State::Done;
      // A terminal cannot have left more than the chunk untaken.
      if (count_ > chunk_) return Step::ProtocolError;
      taken_ = chunk_ - count_;
      return Step::Taken;
    case State::Done: break;
  }
  return Step::ProtocolError;
}

std::vector<IrdaDevice> ParseDeviceList(std::span<const std::uint8_t> answer) {
  std::vector<IrdaDevice> devices;
  if (answer.size() < kiv::irda::kDeviceListHeader) return devices;
  std::uint32_t count = 0;
  std::memcpy(&count, answer.data(), sizeof count);
  const std::size_t held = (answer.size() - kiv::irda::kDeviceListHeader) / sizeof(kiv::irda::IRDA_DEVICE_INFO);
  const std::size_t n = std::min<std::size_t>({count, held, kMaxIrdaDevices});
  for (std::size_t i = 0; i < n; ++i) {
    kiv::irda::IRDA_DEVICE_INFO info;
    std::memcpy(&info, answer.data() + kiv::irda::kDeviceListHeader + i * sizeof info, sizeof info);
    IrdaDevice d;
    std::copy_n(info.irdaDeviceID, 4, d.id.begin());
    // A name of 22 characters has no terminator: it ends with its field.
    d.name.assign(info.irdaDeviceName, strnlen(info.irdaDeviceName, kIrdaNameSize));
    d.hints1 = info.irdaDeviceHints1;
    d.hints2 = info.irdaDeviceHints2;
    devices.push_back(std::move(d));
  }
  return devices;
}

std::optional<std::int32_t> ParseIasAnswer(std::span<const std::uint8_t> answer) {
  constexpr std::size_t kValueEnd = offsetof(kiv::irda::IAS_QUERY, irdaAttribute) + sizeof(std::int32_t);
  if (answer.size() < kValueEnd) return std::nullopt;
  std::uint32_t type = 0;
  std::memcpy(&type, answer.data() + offsetof(kiv::irda::IAS_QUERY, irdaAttribType), sizeof type);
  if (type != kiv::irda::IAS_ATTRIB_INT) return std::nullopt;
  std::int32_t value = 0;
  std::memcpy(&value, answer.data() + offsetof(kiv::irda::IAS_QUERY, irdaAttribute), sizeof value);
  return value;
}

}  // namespace kiv::zly
