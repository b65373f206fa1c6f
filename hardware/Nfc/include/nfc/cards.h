// The cards the NFC stand-ins present: a test or tool puts one card into the field and takes it
// away again; the four libraries answer from it and journal every call (keys masked) in
// hwjournal under "NfcKit", "NfcMifareKit", "NfcFelicaKit" and "NfcHFTagKit". Polls wait on the
// platform clock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace kiv::nfc {

using Block = std::array<std::uint8_t, 16>;
using Key = std::array<std::uint8_t, 6>;

// MIFARE Classic (4- or 7-byte identification) or, with a 7-byte identification, a card read
// by pages of 4 bytes (blocks hold 4 pages each).
struct MifareCard {
  std::vector<std::uint8_t> uid;
  std::map<std::uint16_t, Block> blocks;  // absent blocks read as zeros
  // Per sector trailer: its keys. A sector without an entry needs no authentication.
  struct Keys {
    std::optional<Key> a;
    std::optional<Key> b;
  };
  std::map<std::uint16_t, Keys> keys;
};

struct FelicaService {
  std::uint16_t code = 0;
  std::vector<Block> blocks;
};
struct FelicaSystem {
  std::uint16_t code = 0;
  std::vector<FelicaService> services;
};
struct FelicaCard {
  std::array<std::uint8_t, 8> idm{};
  std::array<std::uint8_t, 8> pmm{};
  std::vector<FelicaSystem> systems;
  std::uint32_t type = 0x4;  // 0x4 (212 kbit/s) or 0x8 (424 kbit/s)
};

struct TagCard {
  std::array<std::uint8_t, 8> uid{};
  std::vector<std::array<std::uint8_t, 4>> blocks;
};

using Card = std::variant<MifareCard, FelicaCard, TagCard>;

// The card enters the field (replacing any card there) / leaves it.
void PutInField(const Card& card);
void TakeAway();
// No card, hardware usable, not open, nothing pending.
void Reset();
// NFCGetEventNotification answers kUnusable while set.
void SetUnusable(bool unusable);
// Whether NFCOpen has been called more recently than NFCClose.
bool IsOpen();

// Frames of the FeliCa commands the stand-in answers (first byte: the frame's length).
std::vector<std::uint8_t> FelicaReply(const FelicaCard& card, const std::uint8_t* command, std::size_t length);

}  // namespace kiv::nfc
