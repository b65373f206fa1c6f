// The world file (rtapi/world.h) as the stack reads it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kiv::rtapi {

using Address = std::array<std::uint8_t, 6>;

enum class HeadsetAnswer { Accept, Refuse, Silent };

struct Service {
  std::uint16_t uuid = 0;
  std::uint32_t channel = 0;  // 0: no RFCOMM channel
};

struct WorldDevice {
  Address address{};
  std::u16string name;
  std::uint32_t classOfDevice = 0;
  std::optional<std::u16string> passKey;
  std::vector<Service> services;
  std::filesystem::path serialPeer;
  std::uint32_t serialConnectMs = 0;
  std::uint32_t panDelayMs = 0;
  HeadsetAnswer headset = HeadsetAnswer::Accept;
  std::uint32_t inquiryMs = 0;
  bool nameLookup = true;
  std::filesystem::path inbox;

  const Service* Find(std::uint16_t uuid) const;
};

struct World {
  Address localAddress{0x00, 0x80, 0xC8, 0x00, 0x00, 0x01};
  std::string localName = "KIV-TERMINAL";
  std::vector<WorldDevice> devices;
  std::map<std::string, std::filesystem::path> ports;  // "COM7" -> host pty

  const WorldDevice* Find(const Address& address) const;
};

// The world as the file says now; defaults where it says nothing.
World LoadWorld();

// "00:11:22:33:44:55" <-> bytes; nothing for any other text.
std::optional<Address> ParseAddress(std::u16string_view text);
std::u16string AddressText(const Address& address);

}  // namespace kiv::rtapi
