/*
 * Holds one simulated card in a single state shared by the whole process and answers the NFC entry
 * points from it. PutInField, TakeAway, Reset and StopPolling change that state under its lock and
 * then signal, which lets a waiting PollingCard look again. The other card calls look at the card
 * as it is at that moment and fail if it is of another kind. Only MIFARE reads depend on an
 * earlier call: MifareAuthentication remembers one sector, and a card change, a new detection or
 * RadioOff forgets it. Each entry point writes its journal record before it takes the lock.
 */
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>

#include "entries.h"
#include "hwjournal/journal.h"
#include "nfc/cards.h"
#include "platform/clock/clock.h"

namespace kiv::nfc {
namespace {

// A poll that finds a card still takes one frame of the reader's field, as the radio does.
constexpr std::uint64_t kFrameMs = 20;

// Every field below is read and written with lock held. changed goes with card and stop, the two
// things a poll waits for; a change to either without a notify could leave a poll asleep until its
// deadline.
struct State {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<Card> card;
  bool open = false;
  bool unusable = false;
  bool stop = false;
  // At most one sector is open at a time, as a new authentication replaces the last.
  std::optional<std::uint16_t> authenticated;  // trailer of the sector last authenticated
};

// Built on first use, which the language makes safe when several threads arrive together.
State& S() {
  static State s;
  return s;
}

// Gives one bit that PollingCard tests against the caller's mask. A FeliCa card brings its own, so
// one of type 0x8 is not seen by a poll that asks for 0x4 alone.
std::uint32_t TypeOf(const Card& card) {
  if (std::holds_alternative<MifareCard>(card)) return kMifare;
  if (const auto* f = std::get_if<FelicaCard>(&card)) return f->type;
  return kHFTag;
}

// Journals only whether a pointer was given; the address itself would differ from run to run.
const char* Pointer(const void* p) { return p == nullptr ? "null" : "&"; }

// Trailer block of a classic card's block: 16-block sectors above 127, 4-block ones below.
std::uint16_t TrailerOf(std::uint32_t block) {
  // Setting the low bits gives the last block of the sector: 5 | 3 is 7, and 130 | 15 is 143.
  return static_cast<std::uint16_t>(block > 127 ? (block | 0xF) : (block | 0x3));
}

void Put(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

void PutInField(const Card& card) {
  State& s = S();
  {
    std::lock_guard guard(s.lock);
    s.card = card;
    // The new card has accepted no key yet, even if it equals the one it replaces.
    s.authenticated.reset();
  }
  // Signalled after the lock is released, so that a woken poll need not wait for it again.
  s.changed.notify_all();
}

void TakeAway() {
  State& s = S();
  {
    std::lock_guard guard(s.lock);
    s.card.reset();
    s.authenticated.reset();
  }
  s.changed.notify_all();
}

void Reset() {
  State& s = S();
  {
    std::lock_guard guard(s.lock);
    s.card.reset();
    s.open = false;
    s.unusable = false;
    s.stop = false;
    s.authenticated.reset();
  }
  s.changed.notify_all();
}

void SetUnusable(bool unusable) {
  std::lock_guard guard(S().lock);
  S().unusable = unusable;
}

bool IsOpen() {
  std::lock_guard guard(S().lock);
  return S().open;
}

// Builds the reply frame, or returns an empty vector when the card would stay silent: a null or
// short command, a first byte that differs from the length, or a command not handled here.
// ExchangeData turns empty into kFailed.
std::vector<std::uint8_t> FelicaReply(const FelicaCard& card, const std::uint8_t* command, std::size_t length) {
  std::vector<std::uint8_t> reply;
  if (command == nullptr || length < 2 || command[0] != length) return reply;
  if (command[1] == 0x00 && length == 6 && command[5] == 0) {  // Polling, one time slot
    const std::uint16_t wanted = static_cast<std::uint16_t>(command[2] | command[3] << 8);
    // 0xFFFF asks for any system, so the first one listed answers.
    const auto system = std::find_if(card.systems.begin(), card.systems.end(),
                                     [&](const FelicaSystem& sys) { return wanted == 0xFFFF || sys.code == wanted; });
    if (system == card.systems.end()) return reply;
    const bool withCode = command[4] == 1;
    // Length byte, reply code, 8 bytes of idm and 8 of pmm make 18; the system code adds 2. This
    // must agree with what is appended below.
    reply.push_back(withCode ? 20 : 18);
    reply.push_back(0x01);
    reply.insert(reply.end(), card.idm.begin(), card.idm.end());
    reply.insert(reply.end(), card.pmm.begin(), card.pmm.end());
    if (withCode) Put(reply, {static_cast<std::uint8_t>(system->code & 0xFF), static_cast<std::uint8_t>(system->code >> 8)});
    return reply;
  }
  // Read Without Encryption of one block of one service.
  if (command[1] == 0x06 && length == 16 && std::equal(card.idm.begin(), card.idm.end(), command + 2) &&
      command[10] == 1 && command[13] == 1 && command[14] == 0x80) {
    // The low byte comes first: 0x0F, 0x09 is service 0x090F.
    const std::uint16_t code = static_cast<std::uint16_t>(command[11] | command[12] << 8);
    const FelicaService* found = nullptr;
    // Looks through all systems, whichever one a Polling command matched. If a code occurs twice,
    // the last one found is used.
    for (const FelicaSystem& sys : card.systems)
      for (const FelicaService& service : sys.services)
        if (service.code == code) found = &service;
    const std::uint8_t block = command[15];
    const bool ok = found != nullptr && block < found->blocks.size();
    // Both lengths start from 10 bytes: length, reply code and idm. Two status bytes make 12; two
    // status bytes, a block count and 16 bytes of data make 29.
    reply.push_back(ok ? 29 : 12);
    reply.push_back(0x07);
    reply.insert(reply.end(), card.idm.begin(), card.idm.end());
    if (!ok) {
      // The second status byte tells an unknown service (0xA6) from a block past the service's end
      // (0xA8).
      Put(reply, {0x01, static_cast<std::uint8_t>(found == nullptr ? 0xA6 : 0xA8)});
      return reply;
    }
    Put(reply, {0x00, 0x00, 0x01});
    reply.insert(reply.end(), found->blocks[block].begin(), found->blocks[block].end());
  }
  return reply;
}

namespace entry {

// The window is only journaled. The open flag feeds IsOpen and nothing else: the other calls
// answer without looking at it.
NfcResult Open(win::HWND window) {
  hwjournal::Record("NfcKit", "NFCOpen", {static_cast<std::int64_t>(window)});
  std::lock_guard guard(S().lock);
  S().open = true;
  return 0;
}

NfcResult Close() {
  hwjournal::Record("NfcKit", "NFCClose");
  std::lock_guard guard(S().lock);
  S().open = false;
  return 0;
}

// Waits in two steps against one deadline, so the first frame counts towards timeMs. With timeMs
// 100 and a card arriving at 50 ms, the first wait ends at 20 and the second at 50; a card already
// present is reported at 20. The call is journaled before the wait, so it shows while the poll is
// still running.
NfcResult PollingCard(win::DWORD types, win::DWORD timeMs, win::DWORD* detected) {
  hwjournal::Record("NfcKit", "NFCPollingCard", {types, timeMs, Pointer(detected)});
  State& s = S();
  std::unique_lock lock(s.lock);
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(timeMs);
  const auto matches = [&] { return s.card.has_value() && (TypeOf(*s.card) & types) != 0; };
  // Only a stop ends this wait early, not a card. A timeout shorter than a frame cuts it short.
  kiv::clock::WaitUntil(lock, s.changed, std::min(deadline, kiv::clock::DeadlineAfter(kFrameMs)), [&] { return s.stop; });
  if (!s.stop && !matches()) kiv::clock::WaitUntil(lock, s.changed, deadline, [&] { return s.stop || matches(); });
  // A stop wins over a card that is also there, and is used up here so that the next poll runs
  // normally.
  if (s.stop) {
    s.stop = false;
    return kStopped;
  }
  if (!matches()) return kNoCard;
  if (detected != nullptr) *detected = TypeOf(*s.card);
  // A fresh detection starts with no sector open, even if the same card stayed in the field.
  s.authenticated.reset();
  return 0;
}

NfcResult StopPolling() {
  hwjournal::Record("NfcKit", "NFCStopPolling");
  {
    std::lock_guard guard(S().lock);
    // Set under the lock, so a poll cannot check the flag, miss the change and then fall asleep.
    S().stop = true;
  }
  S().changed.notify_all();
  return 0;
}

// Serves all three kinds of card; just one of the get_if calls below succeeds. length is output
// only, so response must have room for the whole identification: 8 bytes for FeliCa and HF tags,
// the uid's own size for MIFARE.
NfcResult GetCardResponse(win::BYTE* response, win::DWORD* length) {
  hwjournal::Record("NfcKit", "NFCGetCardResponse", {Pointer(response), Pointer(length)});
  std::lock_guard guard(S().lock);
  if (!S().card || response == nullptr || length == nullptr) return kFailed;
  std::vector<std::uint8_t> id;
  if (const auto* m = std::get_if<MifareCard>(&*S().card)) id = m->uid;
  if (const auto* f = std::get_if<FelicaCard>(&*S().card)) id.assign(f->idm.begin(), f->idm.end());
  if (const auto* t = std::get_if<TagCard>(&*S().card)) id.assign(t->uid.begin(), t->uid.end());
  std::copy(id.begin(), id.end(), response);
  *length = static_cast<win::DWORD>(id.size());
  return 0;
}

// The card stays in the field, so a later poll can find it again.
NfcResult RadioOff() {
  hwjournal::Record("NfcKit", "NFCRadioOff");
  std::lock_guard guard(S().lock);
  S().stop = false;  // a stop that no poll took is forgotten with the field
  S().authenticated.reset();
  return 0;
}

NfcResult GetEventNotification(win::DWORD* events) {
  hwjournal::Record("NfcKit", "NFCGetEventNotification", {Pointer(events)});
  std::lock_guard guard(S().lock);
  // Cleared even when the answer is kUnusable.
  if (events != nullptr) *events = 0;
  return S().unusable ? kUnusable : 0;
}

NfcResult SetAutoRadioOff(win::DWORD timeMs, win::DWORD flags) {
  hwjournal::Record("NfcKit", "NFCSetAutoRadioOff", {timeMs, flags});
  return 0;
}

// Journals the whole command in hex, then passes it to FelicaReply. Only a FeliCa card answers; on
// failure neither reply nor *replyLength is written.
NfcResult ExchangeData(const win::BYTE* command, win::DWORD commandLength, win::BYTE* reply, win::DWORD room,
                       win::DWORD* replyLength) {
  std::string frame;
  for (win::DWORD i = 0; command != nullptr && i < commandLength; ++i) {
    // Two digits and the terminating zero need three characters.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", command[i]);
    frame += hex;
  }
  hwjournal::Record("NfcKit", "NFCExchangeData", {std::string_view(frame), room});
  std::lock_guard guard(S().lock);
  const auto* card = S().card ? std::get_if<FelicaCard>(&*S().card) : nullptr;
  if (card == nullptr || replyLength == nullptr) return kFailed;
  const std::vector<std::uint8_t> out = FelicaReply(*card, command, commandLength);
  if (out.empty()) return kFailed;
  if (reply == nullptr || out.size() > room) return kBufferTooSmall;
  std::copy(out.begin(), out.end(), reply);
  *replyLength = static_cast<win::DWORD>(out.size());
  return 0;
}

NfcResult MifareGetCardResponse(win::BYTE* uid, win::BYTE* uidLength) {
  hwjournal::Record("NfcMifareKit", "NFCMifareGetCardResponse", {Pointer(uid), Pointer(uidLength)});
  std::lock_guard guard(S().lock);
  const auto* card = S().card ? std::get_if<MifareCard>(&*S().card) : nullptr;
  // An identification longer than the caller's 10 bytes fails instead of being cut.
  if (card == nullptr || uid == nullptr || uidLength == nullptr || card->uid.size() > 10) return kFailed;
  std::copy(card->uid.begin(), card->uid.end(), uid);
  *uidLength = static_cast<win::BYTE>(card->uid.size());
  return 0;
}

NfcResult MifareAuthentication(win::DWORD keyType, const win::BYTE* key, win::DWORD trailer) {
  // Keys are secrets: the journal shows that one was given, never which.
  hwjournal::Record("NfcMifareKit", "NFCMifareAuthentication", {keyType, key == nullptr ? "null" : "******", trailer});
  std::lock_guard guard(S().lock);
  State& s = S();
  const auto* card = s.card ? std::get_if<MifareCard>(&*s.card) : nullptr;
  if (card == nullptr || key == nullptr || (keyType != 1 && keyType != 2)) return kFailed;
  // Dropped before the key is compared, so a refused key also closes the sector that was open.
  // Calls rejected above for bad arguments leave it open.
  s.authenticated.reset();
  // Without an entry for this trailer, any key is accepted.
  const auto keys = card->keys.find(static_cast<std::uint16_t>(trailer));
  if (keys != card->keys.end()) {
    const std::optional<Key>& wanted = keyType == 1 ? keys->second.a : keys->second.b;
    // A key the sector does not have is refused like a wrong one: with only key A set, keyType 2
    // fails.
    if (!wanted || std::memcmp(wanted->data(), key, wanted->size()) != 0) return kAuthFailed;
  }
  // Kept exactly as given, and MifareRead compares it with the real trailer. Authenticating with 4
  // instead of 7 does not open a sector whose keys are stored under 7.
  s.authenticated = static_cast<std::uint16_t>(trailer);
  return 0;
}

NfcResult MifareRead(win::DWORD block, win::BYTE* data) {
  hwjournal::Record("NfcMifareKit", "NFCMifareRead", {block, Pointer(data)});
  std::lock_guard guard(S().lock);
  State& s = S();
  const auto* card = s.card ? std::get_if<MifareCard>(&*s.card) : nullptr;
  if (card == nullptr || data == nullptr) return kFailed;
  const auto blockBytes = [&](std::uint32_t b) {
    const auto it = card->blocks.find(static_cast<std::uint16_t>(b));
    return it != card->blocks.end() ? it->second : Block{};
  };
  // No key is checked on this path. Reading from page 6 takes pages 6 and 7 from block 1, at
  // offsets 8 and 12, then pages 8 and 9 from the start of block 2.
  if (card->uid.size() == 7) {  // pages of 4 bytes, four from the one asked for
    for (std::uint32_t i = 0; i < 16; ++i) {
      const std::uint32_t page = block + i / 4;
      data[i] = blockBytes(page / 4)[(page % 4) * 4 + i % 4];
    }
    return 0;
  }
  const std::uint16_t trailer = TrailerOf(block);
  // An empty authenticated differs from any trailer, so a sector with keys stays locked until its
  // own trailer was authenticated.
  if (card->keys.count(trailer) != 0 && s.authenticated != trailer) return kAuthFailed;
  const Block b = blockBytes(block);
  std::copy(b.begin(), b.end(), data);
  return 0;
}

NfcResult FelicaGetCardResponse(win::BYTE* idm, win::BYTE* pmm) {
  hwjournal::Record("NfcFelicaKit", "NFCFelicaGetCardResponse", {Pointer(idm), Pointer(pmm)});
  std::lock_guard guard(S().lock);
  const auto* card = S().card ? std::get_if<FelicaCard>(&*S().card) : nullptr;
  if (card == nullptr || idm == nullptr) return kFailed;
  std::copy(card->idm.begin(), card->idm.end(), idm);
  // pmm is optional, unlike idm.
  if (pmm != nullptr) std::copy(card->pmm.begin(), card->pmm.end(), pmm);
  return 0;
}

NfcResult FelicaRead(win::DWORD service, win::DWORD block, win::BYTE* data) {
  hwjournal::Record("NfcFelicaKit", "NFCFelicaRead", {service, block, Pointer(data)});
  std::lock_guard guard(S().lock);
  const auto* card = S().card ? std::get_if<FelicaCard>(&*S().card) : nullptr;
  if (card == nullptr || data == nullptr) return kFailed;
  // Searches on past a service with the right code but too few blocks, so a later one with the
  // same code can still answer. An unknown service and a block out of range both end in kFailed.
  for (const FelicaSystem& sys : card->systems)
    for (const FelicaService& s : sys.services)
      if (s.code == service && block < s.blocks.size()) {
        std::copy(s.blocks[block].begin(), s.blocks[block].end(), data);
        return 0;
      }
  return kFailed;
}

NfcResult HFTagGetCardResponse(win::BYTE* uid) {
  hwjournal::Record("NfcHFTagKit", "NFCHFTagGetCardResponse", {Pointer(uid)});
  std::lock_guard guard(S().lock);
  const auto* card = S().card ? std::get_if<TagCard>(&*S().card) : nullptr;
  if (card == nullptr || uid == nullptr) return kFailed;
  std::copy(card->uid.begin(), card->uid.end(), uid);
  return 0;
}

NfcResult HFTagReadMulti(win::DWORD first, win::DWORD count, win::BYTE* data, win::DWORD room, win::DWORD* length) {
  hwjournal::Record("NfcHFTagKit", "NFCHFTagReadMulti", {first, count, Pointer(data), room, Pointer(length)});
  std::lock_guard guard(S().lock);
  const auto* card = S().card ? std::get_if<TagCard>(&*S().card) : nullptr;
  // The sum is made in 64 bits: in 32, first 0xFFFFFFFF with count 2 would wrap to 1 and pass the
  // check.
  if (card == nullptr || data == nullptr || length == nullptr || count == 0 ||
      static_cast<std::uint64_t>(first) + count > card->blocks.size())
    return kFailed;
  if (static_cast<std::uint64_t>(count) * 4 > room) return kBufferTooSmall;
  // Output starts at data whatever first is: with first 5 and count 3, blocks 5, 6 and 7 land at
  // offsets 0, 4 and 8, 12 bytes in all.
  for (win::DWORD i = 0; i < count; ++i) std::copy_n(card->blocks[first + i].begin(), 4, data + 4 * i);
  *length = count * 4;
  return 0;
}

}  // namespace entry
}  // namespace kiv::nfc
