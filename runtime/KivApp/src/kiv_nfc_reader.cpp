#include "kivapp/kiv_nfc_reader.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#include "kivapp/kiv_setting_crypt.h"
#include "kivapp/reader_library.h"
#include "nfc/nfc_api.h"
#include "platform/clock/clock.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "termsys/termsys.h"
#include "text_items.h"

namespace kiv::app {


namespace {

using namespace nfc_result;
constexpr win::UINT kScanMessage = 0x930;
constexpr long kNfcSource = 3;
constexpr std::size_t kBlockBytes = 16;

std::vector<std::u16string> Positions(const std::vector<std::u16string>& parts, std::size_t part) {
  return part < parts.size() ? SplitItems(parts[part], u',') : std::vector<std::u16string>{};
}

// "first-last", or "first" alone; nothing for text that is not a range.
std::optional<NfcBlockRange> RangeOf(std::u16string_view text) {
  const std::u16string trimmed(TrimSpace(text));
  if (trimmed.empty()) return std::nullopt;
  const std::size_t dash = trimmed.find(u'-');
  NfcBlockRange r;
  r.first = static_cast<std::uint16_t>(std::clamp<std::int32_t>(kiv::text::ParseLong(trimmed.substr(0, dash)), 0, 0xFFFF));
  r.last = r.first;
  if (dash != std::u16string::npos && !TrimSpace(std::u16string_view(trimmed).substr(dash + 1)).empty())
    r.last = static_cast<std::uint16_t>(
        std::clamp<std::int32_t>(kiv::text::ParseLong(trimmed.substr(dash + 1)), 0, 0xFFFF));
  return r;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Twelve hex digits, an optional leading 0x.
std::optional<std::array<std::uint8_t, 6>> KeyOf(std::u16string_view text) {
  text = TrimSpace(text);
  if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) text.remove_prefix(2);
  if (text.size() != 12) return std::nullopt;
  std::array<std::uint8_t, 6> key{};
  for (std::size_t i = 0; i < 12; ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0) return std::nullopt;
    key[i / 2] = static_cast<std::uint8_t>(key[i / 2] << 4 | d);
  }
  return key;
}

std::optional<std::uint16_t> HexWord(std::u16string_view text) {
  text = TrimSpace(text);
  if (text.empty() || text.size() > 4) return std::nullopt;
  std::uint16_t v = 0;
  for (char16_t c : text) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    v = static_cast<std::uint16_t>(v << 4 | d);
  }
  return v;
}

void StoreKey(std::vector<NfcMifareKey>& keys, std::uint16_t trailer, const std::array<std::uint8_t, 6>& key) {
  for (NfcMifareKey& k : keys)
    if (k.trailer == trailer) {
      k.key = key;
      return;
    }
  keys.push_back({trailer, key});
}

void WipeKeys(std::vector<NfcMifareKey>& keys) {
  if (!keys.empty()) OPENSSL_cleanse(keys.data(), keys.size() * sizeof(NfcMifareKey));
  keys.clear();
}

// Decrypts a protected setting and hands the clear text to take; false when it does not decrypt.
template <class Take>
bool WithClearText(std::u16string_view protectedText, Take take) {
  KivSettingCrypt crypt;
  std::u16string clear;
  const bool ok = crypt.Acquire() && crypt.Decrypt(protectedText, clear) == 1;
  if (ok) take(std::u16string_view(clear));
  WipeText(clear);
  return ok;
}

}  // namespace

std::uint16_t MifareTrailerOf(std::uint32_t block) {
  return static_cast<std::uint16_t>(block > 127 ? (block | 0xF) : (block | 0x3));
}

KivNfcSettings::~KivNfcSettings() {
  WipeKeys(keysA);
  WipeKeys(keysB);
}

void KivNfcSettings::ParseMifare(std::u16string_view clear) {
  const std::vector<std::u16string> parts = SplitItems(clear, u';');
  const std::vector<std::u16string> ranges = Positions(parts, 0);
  const std::vector<std::u16string> a = Positions(parts, 1);
  const std::vector<std::u16string> b = Positions(parts, 2);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const auto range = RangeOf(ranges[i]);
    if (!range) continue;
    mifareBlocks.push_back(*range);
    const auto keyA = i < a.size() ? KeyOf(a[i]) : std::nullopt;
    const auto keyB = i < b.size() ? KeyOf(b[i]) : std::nullopt;
    // One key entry per sector the range touches.
    for (std::uint32_t block = range->first; block <= range->last; block = MifareTrailerOf(block) + 1u) {
      if (keyA) StoreKey(keysA, MifareTrailerOf(block), *keyA);
      if (keyB) StoreKey(keysB, MifareTrailerOf(block), *keyB);
    }
  }
  cardTypes |= 0x1;
}

void KivNfcSettings::ParseFelica(std::u16string_view clear) {
  const std::vector<std::u16string> parts = SplitItems(clear, u';');
  const std::vector<std::u16string> services = Positions(parts, 0);
  const std::vector<std::u16string> ranges = Positions(parts, 1);
  const std::vector<std::u16string> systems = Positions(parts, 2);
  for (std::size_t i = 0; i < services.size() && i < ranges.size(); ++i) {
    const auto service = HexWord(services[i]);
    if (TrimSpace(services[i]).empty() || !service) break;
    const auto range = RangeOf(ranges[i]);
    if (!range) break;
    const auto system = i < systems.size() ? HexWord(systems[i]) : std::nullopt;
    felica.push_back({*service, range->first, range->last, system.value_or(0xFFFF)});
  }
  cardTypes |= 0xC;
}

int KivNfcSettings::TakeMifare(std::u16string_view protectedText) {
  return WithClearText(protectedText, [&](std::u16string_view clear) { ParseMifare(clear); }) ? 0 : kNotDecrypted;
}

int KivNfcSettings::TakeFelica(std::u16string_view protectedText) {
  return WithClearText(protectedText, [&](std::u16string_view clear) { ParseFelica(clear); }) ? 0 : kNotDecrypted;
}

int KivNfcSettings::TakeTag(std::u16string_view text) {
  const std::vector<std::u16string> parts = SplitItems(text, u';');
  for (const std::u16string& item : Positions(parts, 0))
    if (const auto range = RangeOf(item)) tagBlocks.push_back(*range);
  cardTypes |= 0x10;
  return 0;
}

KivNfcReader::KivNfcReader() {
  libraries_ = {std::make_unique<ReaderLibrary>(u"NfcKit.dll"), std::make_unique<ReaderLibrary>(u"NfcMifareKit.dll"),
                std::make_unique<ReaderLibrary>(u"NfcFelicaKit.dll"), std::make_unique<ReaderLibrary>(u"NfcHFTagKit.dll")};
#define KIV_BIND(library, field, name) f_.field = libraries_[library]->ByName<decltype(f_.field)>(#name)
  KIV_BIND(0, open, NFCOpen);
  KIV_BIND(0, close, NFCClose);
  KIV_BIND(0, pollingCard, NFCPollingCard);
  KIV_BIND(0, stopPolling, NFCStopPolling);
  KIV_BIND(0, radioOff, NFCRadioOff);
  KIV_BIND(0, getEventNotification, NFCGetEventNotification);
  KIV_BIND(0, setAutoRadioOff, NFCSetAutoRadioOff);
  KIV_BIND(0, exchangeData, NFCExchangeData);
  KIV_BIND(1, mifareGetCardResponse, NFCMifareGetCardResponse);
  KIV_BIND(1, mifareAuthentication, NFCMifareAuthentication);
  KIV_BIND(1, mifareRead, NFCMifareRead);
  KIV_BIND(2, felicaGetCardResponse, NFCFelicaGetCardResponse);
  KIV_BIND(3, hfTagGetCardResponse, NFCHFTagGetCardResponse);
  KIV_BIND(3, hfTagReadMulti, NFCHFTagReadMulti);
#undef KIV_BIND
}

KivNfcReader::KivNfcReader(const NfcFunctions& functions) : f_(functions) {}

KivNfcReader::~KivNfcReader() {
  StopPolling();
  if (f_.radioOff != nullptr) f_.radioOff();
}

bool KivNfcReader::Available() const {
  // Without NfcKit nothing is bound.
  if (f_.getEventNotification == nullptr) return false;
  win::DWORD events = 0;
  return f_.getEventNotification(&events) != kiv::nfc::kUnusable;
}

int KivNfcReader::SetWindow(win::HWND window) {
  window_ = window;
  return 0;
}

int KivNfcReader::OpenLibrary() { return f_.open != nullptr ? f_.open(window_) : 0; }

int KivNfcReader::CloseLibrary() { return f_.close != nullptr ? f_.close() : 0; }

int KivNfcReader::StartPolling(const KivNfcSettings* settings) {
  StopPolling();
  settings_ = settings;
  if (settings_ == nullptr) return 1;
  stop_ = false;
  try {
    thread_ = std::thread([this, reservation = kiv::clock::Participant::Reserve()]() mutable {
      kiv::clock::Participant participant(std::move(reservation));
      PollLoop();
    });
  } catch (const std::system_error&) {
    return 2;
  }
  return 0;
}

int KivNfcReader::StopPolling() {
  if (thread_.joinable()) {
    stop_ = true;
    if (f_.stopPolling != nullptr) f_.stopPolling();
    thread_.join();
    if (f_.radioOff != nullptr) f_.radioOff();
  }
  settings_ = nullptr;
  return 0;
}

void KivNfcReader::PollLoop() {
  if (f_.pollingCard == nullptr) return;
  while (!stop_) {
    if (f_.setAutoRadioOff != nullptr) f_.setAutoRadioOff(static_cast<win::DWORD>(2 * settings_->pollingTime), 0);
    win::DWORD type = 0;
    const std::int32_t polled = f_.pollingCard(settings_->cardTypes, static_cast<win::DWORD>(settings_->pollingTime), &type);
    if (stop_) return;
    if (polled == kiv::nfc::kNoCard) {
      lastMifare_.reset();
      lastFelica_.reset();
      lastTag_.reset();
      continue;
    }
    if (polled != 0) return;
    if (ReadCard(type, *settings_) != 0) continue;
    SysPlayBuzzer(3, 0, 0);
    win::PostMessage(window_, kScanMessage, 0, kNfcSource);
    return;
  }
}

int KivNfcReader::ReadCard(std::uint32_t type, const KivNfcSettings& settings) {
  const KivNfcSettings* polled = settings_;
  settings_ = &settings;
  int read = -1;
  if (type == kiv::nfc::kMifare) read = ReadMifare();
  if (type == kiv::nfc::kFelica212 || type == kiv::nfc::kFelica424) read = ReadFelica();
  if (type == kiv::nfc::kHFTag) read = ReadTag();
  settings_ = polled;
  return read;
}

void KivNfcReader::ClearData() {
  data_.fill(0);
  length_ = 0;
}

bool KivNfcReader::Append(const std::uint8_t* bytes, std::size_t n) {
  if (n > kDataBytes - length_) return false;
  std::memcpy(data_.data() + length_, bytes, n);
  length_ = static_cast<std::uint16_t>(length_ + n);
  return true;
}

int KivNfcReader::ReadMifare() {
  ClearData();
  if (settings_ == nullptr) return kNoSettings;
  std::array<std::uint8_t, 10> uid{};
  win::BYTE uidLength = 0;
  if (f_.mifareGetCardResponse == nullptr || f_.mifareGetCardResponse(uid.data(), &uidLength) != 0)
    return kNoCardResponse;
  const std::vector<std::uint8_t> card(uid.begin(), uid.begin() + std::min<std::size_t>(uidLength, uid.size()));
  if (lastMifare_ == card) return kSameCard;
  lastMifare_ = card;

  std::array<win::BYTE, kBlockBytes> block{};
  const auto readAt = [&](win::DWORD address) {
    if (f_.mifareRead == nullptr || f_.mifareRead(address, block.data()) != 0 || !Append(block.data(), block.size())) {
      ClearData();
      return false;
    }
    return true;
  };
  if (uidLength == 7) {
    // Cards with a 7-byte identification are read by pages without keys.
    if (!settings_->keysA.empty() || !settings_->keysB.empty()) return kAuthentication;
    for (const NfcBlockRange& range : settings_->mifareBlocks)
      for (std::uint32_t b = range.first; b <= range.last; ++b)
        if (!readAt(4 * b)) return kReadFailed;
    return 0;
  }
  bool first = true;
  std::uint16_t previous = 0;
  for (const NfcBlockRange& range : settings_->mifareBlocks) {
    for (std::uint32_t b = range.first; b <= range.last; ++b) {
      const std::uint16_t trailer = MifareTrailerOf(b);
      if (first || trailer != previous) {
        for (const NfcMifareKey& k : settings_->keysA)
          if (k.trailer == trailer && (f_.mifareAuthentication == nullptr || f_.mifareAuthentication(1, k.key.data(), trailer) != 0))
            return kAuthentication;
        for (const NfcMifareKey& k : settings_->keysB)
          if (k.trailer == trailer && (f_.mifareAuthentication == nullptr || f_.mifareAuthentication(2, k.key.data(), trailer) != 0))
            return kAuthentication;
      }
      first = false;
      previous = trailer;
      if (!readAt(b)) return kReadFailed;
    }
  }
  return 0;
}

int KivNfcReader::ReadFelica() {
  ClearData();
  if (settings_ == nullptr) return kNoSettings;
  std::array<win::BYTE, 8> idm{};
  std::array<win::BYTE, 8> pmm{};
  if (f_.felicaGetCardResponse == nullptr || f_.felicaGetCardResponse(idm.data(), pmm.data()) != 0) return kNoCardResponse;
  if (lastFelica_ == idm) return kSameCard;
  lastFelica_ = idm;
  if (f_.exchangeData == nullptr) return kFelicaExchange;
  std::array<win::BYTE, 64> reply{};
  for (const NfcFelicaService& s : settings_->felica) {
    const std::array<win::BYTE, 6> polling{6, 0x00, static_cast<win::BYTE>(s.system & 0xFF), static_cast<win::BYTE>(s.system >> 8), 1, 0};
    win::DWORD length = 0;
    // A Polling reply: length, 0x01, IDm, PMm, system code (low byte first).
    if (f_.exchangeData(polling.data(), polling.size(), reply.data(), reply.size(), &length) != 0 || length < 20 ||
        length > reply.size() || reply[0] != length || reply[1] != 0x01)
      return kFelicaExchange;
    const std::uint16_t cardSystem = static_cast<std::uint16_t>(reply[18] | reply[19] << 8);
    if (s.system != 0xFFFF && s.system != cardSystem) return kFelicaExchange;
    std::array<win::BYTE, 8> pollIdm{};
    std::copy_n(reply.begin() + 2, 8, pollIdm.begin());
    for (std::uint32_t b = s.first; b <= s.last; ++b) {
      if (b > 0xFF) return kFelicaExchange;  // one-byte block list element
      std::array<win::BYTE, 16> read{16, 0x06};
      std::copy(pollIdm.begin(), pollIdm.end(), read.begin() + 2);
      read[10] = 1;
      read[11] = static_cast<win::BYTE>(s.service & 0xFF);
      read[12] = static_cast<win::BYTE>(s.service >> 8);
      read[13] = 1;
      read[14] = 0x80;
      read[15] = static_cast<win::BYTE>(b);
      // A Read Without Encryption reply: length, 0x07, IDm, two status flags, then the
      // number of blocks and their data when the flags are 0.
      if (f_.exchangeData(read.data(), read.size(), reply.data(), reply.size(), &length) != 0 || length < 12 ||
          length > reply.size() || reply[0] != length || reply[1] != 0x07 || reply[10] != 0 || reply[11] != 0 ||
          length < 13 + kBlockBytes || reply[12] != 1)
        return kFelicaExchange;
      if (!Append(reply.data() + 13, kBlockBytes)) {
        ClearData();
        return kReadFailed;
      }
    }
  }
  return 0;
}

int KivNfcReader::ReadTag() {
  ClearData();
  if (settings_ == nullptr) return kNoSettings;
  std::array<win::BYTE, 8> uid{};
  if (f_.hfTagGetCardResponse == nullptr || f_.hfTagGetCardResponse(uid.data()) != 0) return kNoCardResponse;
  if (lastTag_ == uid) return kSameCard;
  lastTag_ = uid;
  for (const NfcBlockRange& range : settings_->tagBlocks) {
    const win::DWORD room = static_cast<win::DWORD>(kDataBytes - length_);
    win::DWORD got = 0;
    const win::DWORD count = range.last >= range.first ? range.last - range.first + 1u : 0u;
    if (f_.hfTagReadMulti == nullptr || count == 0 ||
        f_.hfTagReadMulti(range.first, count, data_.data() + length_, room, &got) != 0 || got > room) {
      ClearData();
      return kReadFailed;
    }
    length_ = static_cast<std::uint16_t>(length_ + got);
  }
  return 0;
}

}  // namespace kiv::app
