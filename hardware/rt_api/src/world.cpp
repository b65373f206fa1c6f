/*
 * Reads a text file of bracketed sections and key=value lines into a World, and converts device
 * addresses between text and bytes. LoadWorld goes through the lines, remembers which device
 * section is open and hands its keys to Apply; default inbox folders are filled in at the end,
 * once the addresses are known. Nothing is cached, so each load shows the file as it is then.
 * Lines without an equals sign, unknown keys and addresses that do not parse are skipped without
 * an error.
 */
#include "world.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "rtapi/world.h"

namespace kiv::rtapi {
namespace {

std::string Trim(std::string text) {
  // Carriage returns count as blanks, so files with Windows line ends read the same.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  // Changes ASCII letters only, so the bytes of other UTF-8 characters stay intact.
  for (auto& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// Base 0 lets the text choose: 0x1F gives 31, 010 is octal and gives 8. Text without digits gives
// 0.
std::uint32_t Number(const std::string& text, int base = 0) {
  return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, base));
}

// "1101:1,1105:2,1116"
std::vector<Service> ParseServices(const std::string& text) {
  std::vector<Service> services;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    item = Trim(item);
    if (item.empty()) continue;
    Service service;
    const auto colon = item.find(':');
    // Without a colon, find returns npos and substr takes the whole item. So 1101:1 gives uuid
    // 0x1101 with channel 1, and 1116 gives uuid 0x1116 with channel 0.
    service.uuid = static_cast<std::uint16_t>(Number(item.substr(0, colon), 16));
    if (colon != std::string::npos) service.channel = Number(item.substr(colon + 1), 10);
    services.push_back(service);
  }
  return services;
}

// Expects the key in lower case, as LoadWorld passes it. A key given twice keeps the last value.
void Apply(WorldDevice& device, const std::string& key, const std::string& value) {
  const std::u16string wide = kiv::text::Utf8ToUtf16(value);
  if (key == "address") {
    if (auto address = ParseAddress(wide)) device.address = *address;
  } else if (key == "name") {
    device.name = wide;
  } else if (key == "class") {
    device.classOfDevice = Number(value) & 0xFFFFFF;
  } else if (key == "passkey") {
    // An empty value still sets the optional, so an empty passkey differs from one that was not
    // given.
    device.passKey = wide;
  } else if (key == "services") {
    device.services = ParseServices(value);
  } else if (key == "serialpeer") {
    device.serialPeer = value;
  } else if (key == "serialconnectms") {
    device.serialConnectMs = Number(value);
  } else if (key == "pandelayms") {
    device.panDelayMs = Number(value);
  } else if (key == "headset") {
    const std::string answer = Lower(value);
    // Any other word, misspelt ones included, means Accept.
    device.headset = answer == "refuse"   ? HeadsetAnswer::Refuse
                     : answer == "silent" ? HeadsetAnswer::Silent
                                          : HeadsetAnswer::Accept;
  } else if (key == "inquiryms") {
    device.inquiryMs = Number(value);
  } else if (key == "namelookup") {
    device.nameLookup = Number(value) != 0;
  } else if (key == "inbox") {
    device.inbox = value;
  }
}

}  // namespace

// The first match wins. The pointer goes into the services vector and holds only while that is
// unchanged.
const Service* WorldDevice::Find(std::uint16_t uuid) const {
  for (const auto& service : services)
    if (service.uuid == uuid) return &service;
  return nullptr;
}

// The result points into this World, so the World must outlive it.
const WorldDevice* World::Find(const Address& address) const {
  for (const auto& device : devices)
    if (device.address == address) return &device;
  return nullptr;
}

std::filesystem::path WorldFile() { return kiv::machine::Current().root / "rt_api" / "world.ini"; }

World LoadWorld() {
  World world;
  std::ifstream in(WorldFile());
  std::string line, section;
  WorldDevice* device = nullptr;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // Passing both tests takes at least two characters, so size() - 2 cannot wrap below zero.
    if (line.front() == '[' && line.back() == ']') {
      section = Lower(Trim(line.substr(1, line.size() - 2)));
      device = nullptr;
      // Each such heading adds a device, even if the title repeats. emplace_back may move the
      // earlier devices, but the pointer is replaced in the same step and so stays valid.
      if (section.rfind("device", 0) == 0) device = &world.devices.emplace_back();
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Split at the first equals sign, so a value may contain more of them.
    const std::string key = Lower(Trim(line.substr(0, equals))), value = Trim(line.substr(equals + 1));
    if (device != nullptr) {
      Apply(*device, key, value);
    } else if (section == "local" && key == "address") {
      if (auto address = ParseAddress(kiv::text::Utf8ToUtf16(value))) world.localAddress = *address;
    } else if (section == "local" && key == "name") {
      world.localName = value;
    } else if (section == "ports") {
      std::string port = key;
      // The key was lowered above; port names are stored in capitals, so com7 becomes COM7.
      for (auto& c : port) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      world.ports[port] = value;
    }
  }
  // Done after the loop because the address line may follow anything else in its section. The
  // folder is the address without colons, such as 001122334455.
  for (auto& d : world.devices) {
    if (d.inbox.empty()) {
      std::string plain = kiv::text::Utf16ToUtf8(AddressText(d.address));
      std::erase(plain, ':');
      d.inbox = kiv::machine::Current().root / "rt_api" / "inbox" / plain;
    }
  }
  return world;
}

std::optional<Address> ParseAddress(std::u16string_view text) {
  // Six pairs of digits and five colons make 17 characters. For i = 1 the colon is at index 2 and
  // the digits at 3 and 4.
  if (text.size() != 17) return std::nullopt;
  Address address{};
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0 && text[3 * i - 1] != u':') return std::nullopt;
    int value = 0;
    for (std::size_t j = 0; j < 2; ++j) {
      const char16_t c = text[3 * i + j];
      int digit = -1;
      if (c >= u'0' && c <= u'9') digit = c - u'0';
      if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
      if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    address[i] = static_cast<std::uint8_t>(value);
  }
  return address;
}

// Writes capitals, so an address read in small letters comes back in capitals.
std::u16string AddressText(const Address& address) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0) text += u':';
    text += kHex[address[i] >> 4];
    text += kHex[address[i] & 0xF];
  }
  return text;
}

}  // namespace kiv::rtapi
