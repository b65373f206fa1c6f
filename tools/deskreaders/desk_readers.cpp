#include "desk_readers.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "eeprom/eeprom.h"
#include "encoders.h"
#include "lzrhw/scene.h"
#include "nfc/cards.h"
#include "platform/base/lasterror.h"
#include "platform/codepage/codepage.h"
#include "platform/text/text.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry.h"
#include "platform/windows/keyboard.h"
#include "scancore/imager.h"
#include "termsys/termsys.h"

namespace kiv::deskreaders {
namespace {

using kiv::lzr::corpus::Zint;

constexpr win::DWORD kLaserModel = 7;
constexpr std::uint8_t kLaserTrigger = 0x87;  // the laser's centre trigger, accepted everywhere
// The EEPROM's scanner word and the value that says a laser is fitted; the laser driver's key.
constexpr win::DWORD kScannerWordAddress = 106;
constexpr std::uint32_t kLaserWord = 1;
constexpr char16_t kLaserDriverKey[] = u"Drivers\\BuiltIn\\Laser";
constexpr std::size_t kSweeps = 6;
// A clean print: wide quiet zones and a steady module of 20 timer counts.
constexpr std::uint32_t kQuietModules = 12;
constexpr std::uint32_t kModuleCounts = 20;
// How long the imager's trigger stays down: long enough for a decode at its frame period.
constexpr auto kImagerHold = std::chrono::milliseconds(1500);

struct Symbology {
  std::string_view name;
  Zint linear;       // the laser's encoding
  int zintBarcode;   // the imager's picture
  bool twoDimensional;
};

constexpr std::array<Symbology, 4> kSymbologies{{
    {"code128", Zint::kCode128, BARCODE_CODE128, false},
    {"code39", Zint::kCode39, BARCODE_CODE39, false},
    {"ean13", Zint::kEan, BARCODE_EANX, false},
    {"qr", Zint::kCode128, BARCODE_QRCODE, true},
}};

const Symbology* Find(std::string_view name) {
  for (const Symbology& s : kSymbologies)
    if (s.name == name) return &s;
  return nullptr;
}

bool IsLaserTerminal() {
  win::DWORD model = 0;
  win::DWORD second = 0;
  win::DWORD third = 0;
  return SysGetModelName(&model, &second, &third, 0) != 0 && model == kLaserModel;
}

// Whether the terminal has a laser to read with, as its set-up leaves it (kivlaser): the EEPROM
// says one is fitted, as the laser driver reads it, and the driver is registered. Without it a
// trigger reads nothing, and the person waits for a read that cannot come.
bool LaserFitted() {
  std::uint32_t word = 0;
  if (!E2pRead(kScannerWordAddress, reinterpret_cast<win::BYTE*>(&word), sizeof word) || (word & 0xFF) != kLaserWord)
    return false;
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kLaserDriverKey, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return false;
  win::RegCloseKey(key);
  return true;
}

bool Laser(const Symbology& symbology, const std::string& text, std::string& error) {
  if (!LaserFitted()) {
    error = "the terminal has no laser fitted (kivlaser --root <machine folder> fits one)";
    return false;
  }
  if (symbology.twoDimensional) {
    error = "a laser reads no " + std::string(symbology.name);
    return false;
  }
  const auto encoded = kiv::lzr::corpus::EncodeZint(symbology.linear, 0, text);
  if (!encoded) {
    error = std::string(symbology.name) + " cannot hold it";
    return false;
  }
  // Element 0 is a space: the quiet zones frame the symbol's bars and spaces.
  std::vector<std::uint32_t> widths{kQuietModules * kModuleCounts};
  for (std::uint32_t modules : encoded->modules) widths.push_back(modules * kModuleCounts);
  widths.push_back(kQuietModules * kModuleCounts);
  kiv::lzrhw::Scene scene;
  scene.scans = kiv::lzrhw::Sweeps(widths, kSweeps);
  scene.triggers = {{0, kLaserTrigger, true}, {kSweeps - 1, kLaserTrigger, false}};
  kiv::lzrhw::Play(std::move(scene));
  return true;
}

bool ImagerSees(const std::filesystem::path& picture) {
  win::BYTE trigger = 0;
  SysGetDefaultKey(0, &trigger);
  kiv::scancore::Show({picture});
  kiv::keyboard::DeviceKey(trigger, true);
  // The trigger goes up again as a person's thumb does, while the window thread goes on.
  std::thread([trigger] {
    std::this_thread::sleep_for(kImagerHold);
    kiv::keyboard::DeviceKey(trigger, false);
  }).detach();
  return true;
}

bool Imager(const Symbology& symbology, const std::string& text, std::string& error) {
  const std::filesystem::path run = kiv::machine::RunDir();
  if (run.empty()) {
    error = "no run folder for the picture";
    return false;
  }
  const std::filesystem::path picture = run / ("desk-scan-" + std::to_string(::getpid()) + ".png");
  zint_symbol* symbol = ZBarcode_Create();
  if (symbol == nullptr) return false;
  symbol->symbology = symbology.zintBarcode;
  symbol->scale = 2;
  std::snprintf(symbol->outfile, sizeof symbol->outfile, "%s", picture.c_str());
  const int result = ZBarcode_Encode_and_Print(symbol, reinterpret_cast<const unsigned char*>(text.data()),
                                               static_cast<int>(text.size()), 0);
  if (result >= ZINT_ERROR) error = symbol->errtxt;
  ZBarcode_Delete(symbol);
  if (result >= ZINT_ERROR) return false;
  return ImagerSees(picture);
}

bool Hex(const std::string& text, std::vector<std::uint8_t>& out) {
  if (text.empty() || text.size() % 2 != 0 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
    return false;
  out.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return true;
}

}  // namespace

bool Card(const std::vector<std::string>& words, std::string& failure) {
  if (words.size() == 1 && words[0] == "away") {
    kiv::nfc::TakeAway();
    return true;
  }
  kiv::nfc::MifareCard card;
  if (words.size() < 2 || words[0] != "mifare" || !Hex(words[1], card.uid)) {
    failure = "card needs away, or mifare and the card's identification in hex";
    return false;
  }
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) {
      failure = "card: " + word + " is neither block=text nor key<trailer>=key";
      return false;
    }
    if (word.rfind("key", 0) == 0) {
      std::vector<std::uint8_t> key;
      if (!Hex(word.substr(eq + 1), key) || key.size() != 6) {
        failure = "card: a key is 12 hex digits";
        return false;
      }
      kiv::nfc::Key k{};
      std::copy(key.begin(), key.end(), k.begin());
      card.keys[static_cast<std::uint16_t>(std::stoul(word.substr(3, eq - 3)))].a = k;
      continue;
    }
    const std::string text = kiv::codepage::Utf16ToAnsi(kiv::text::Utf8ToUtf16(word.substr(eq + 1)));
    kiv::nfc::Block block{};
    std::copy_n(text.begin(), std::min(text.size(), block.size()), block.begin());
    card.blocks[static_cast<std::uint16_t>(std::stoul(word.substr(0, eq)))] = block;
  }
  kiv::nfc::PutInField(card);
  return true;
}

bool Picture(const std::string& file, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = file + " is no picture file";
    return false;
  }
  return ImagerSees(file);
}

bool Scan(std::string_view symbologyName, const std::string& code, std::string& error) {
  const Symbology* symbology = Find(symbologyName);
  if (symbology == nullptr) {
    error = "no symbology " + std::string(symbologyName);
    return false;
  }
  if (IsLaserTerminal()) return Laser(*symbology, code, error);
  return Imager(*symbology, code, error);
}

}  // namespace kiv::deskreaders
