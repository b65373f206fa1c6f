// NFC card input. A field's scan definition may ask for MIFARE blocks, FeliCa service blocks or
// HF tag blocks (KivNfcSettings, from MIFARE, FELICA and TAG; the first two are protected
// setting texts). While such a field has the focus, KivNfcReader polls for a card on a thread
// of its own through the terminal's NFC libraries (bound by name), reads the configured blocks
// of the first new card into its 1024-byte buffer, beeps and posts the scan notification 0x930
// (wParam 0, lParam 3), then ends; the screen restarts it once it has taken the read.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "kivapp/message_numbers.h"
#include "nfc/nfc_api.h"
#include "platform/base/types.h"

namespace kiv::app {

class ReaderLibrary;

// Results of a card read inside the polling thread, and of taking a protected setting.
namespace nfc_result {
inline constexpr int kNoSettings = 11130;
inline constexpr int kNoCardResponse = 11131;
inline constexpr int kSameCard = 11132;
inline constexpr int kAuthentication = 11133;
inline constexpr int kReadFailed = 11134;
inline constexpr int kFelicaExchange = 11135;
inline constexpr int kNotDecrypted = 11136;
static_assert(message_numbers::AllShown(kNoSettings, kNoCardResponse, kSameCard, kAuthentication, kReadFailed,
                                        kFelicaExchange, kNotDecrypted));
}  // namespace nfc_result

struct NfcBlockRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  bool operator==(const NfcBlockRange&) const = default;
};

struct NfcMifareKey {
  std::uint16_t trailer = 0;
  std::array<std::uint8_t, 6> key{};
  bool operator==(const NfcMifareKey&) const = default;
};

struct NfcFelicaService {
  std::uint16_t service = 0;
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  std::uint16_t system = 0xFFFF;  // 0xFFFF: any system
  bool operator==(const NfcFelicaService&) const = default;
};

class KivNfcSettings {
 public:
  KivNfcSettings() = default;
  virtual ~KivNfcSettings();
  KivNfcSettings(const KivNfcSettings&) = delete;
  KivNfcSettings& operator=(const KivNfcSettings&) = delete;

  // Protected texts (MIFARE, FELICA) and the plain TAG text; 0, or 11136 when the text does not
  // decrypt (the card kind then stays off).
  int TakeMifare(std::u16string_view protectedText);
  int TakeFelica(std::u16string_view protectedText);
  int TakeTag(std::u16string_view text);
  // The same from clear texts.
  void ParseMifare(std::u16string_view clear);
  void ParseFelica(std::u16string_view clear);

  std::uint32_t cardTypes = 0;
  std::int32_t pollingTime = 1000;
  std::vector<NfcMifareKey> keysA;
  std::vector<NfcMifareKey> keysB;
  std::vector<NfcBlockRange> mifareBlocks;
  std::vector<NfcFelicaService> felica;
  std::vector<NfcBlockRange> tagBlocks;
};

// The sector trailer of a MIFARE Classic block: 16-block sectors above block 127, 4-block ones
// below.
std::uint16_t MifareTrailerOf(std::uint32_t block);

// The NFC libraries' functions the reader calls; null when not bound.
struct NfcFunctions {
  decltype(&NFCOpen) open = nullptr;
  decltype(&NFCClose) close = nullptr;
  decltype(&NFCPollingCard) pollingCard = nullptr;
  decltype(&NFCStopPolling) stopPolling = nullptr;
  decltype(&NFCRadioOff) radioOff = nullptr;
  decltype(&NFCGetEventNotification) getEventNotification = nullptr;
  decltype(&NFCSetAutoRadioOff) setAutoRadioOff = nullptr;
  decltype(&NFCExchangeData) exchangeData = nullptr;
  decltype(&NFCMifareGetCardResponse) mifareGetCardResponse = nullptr;
  decltype(&NFCMifareAuthentication) mifareAuthentication = nullptr;
  decltype(&NFCMifareRead) mifareRead = nullptr;
  decltype(&NFCFelicaGetCardResponse) felicaGetCardResponse = nullptr;
  decltype(&NFCHFTagGetCardResponse) hfTagGetCardResponse = nullptr;
  decltype(&NFCHFTagReadMulti) hfTagReadMulti = nullptr;
};

class KivNfcReader {
 public:
  static constexpr std::size_t kDataBytes = 1024;

  // Loads the four NFC libraries and binds their functions.
  KivNfcReader();
  // Calls the given functions instead (fuzzing and tests).
  explicit KivNfcReader(const NfcFunctions& functions);
  virtual ~KivNfcReader();
  KivNfcReader(const KivNfcReader&) = delete;
  KivNfcReader& operator=(const KivNfcReader&) = delete;

  // NfcKit is loaded and the hardware answers usable.
  bool Available() const;
  int SetWindow(win::HWND window);
  int OpenLibrary();
  int CloseLibrary();
  // Stops a running poll and, with settings, starts a new one: 0 started, 1 no settings, 2 the
  // thread could not start.
  int StartPolling(const KivNfcSettings* settings);
  int Restart() { return StartPolling(settings_); }
  // Ends the poll and waits for the thread; forgets the settings.
  int StopPolling();

  const std::uint8_t* Data() const { return data_.data(); }
  std::uint16_t Length() const { return length_; }

  // One read of a card of the polled type with the settings (the polling thread's step): 0, or
  // one of the nfc_result codes.
  int ReadCard(std::uint32_t type, const KivNfcSettings& settings);

 private:
  void PollLoop();
  int ReadMifare();
  int ReadFelica();
  int ReadTag();
  // Appends n bytes, or fails when they would not fit the buffer.
  bool Append(const std::uint8_t* bytes, std::size_t n);
  void ClearData();

  std::array<std::unique_ptr<ReaderLibrary>, 4> libraries_;
  NfcFunctions f_;
  const KivNfcSettings* settings_ = nullptr;
  win::HWND window_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  // The cards read last; none until a card was read, and again after a poll found no card.
  std::optional<std::vector<std::uint8_t>> lastMifare_;
  std::optional<std::array<std::uint8_t, 8>> lastFelica_;
  std::optional<std::array<std::uint8_t, 8>> lastTag_;
  std::array<std::uint8_t, kDataBytes> data_{};
  std::uint16_t length_ = 0;
};

}  // namespace kiv::app
