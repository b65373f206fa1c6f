#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/protected_text.h"
#include "fuzz_entries.h"
#include "kivapp/kiv_nfc_reader.h"

namespace kiv::app::fuzz {
namespace {

void Check(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken at nfc_entries.cpp:%d\n", line);
  std::abort();
}

// Every taken key sits under a sector trailer.
void CheckSettings(const KivNfcSettings& s) {
  for (const auto* keys : {&s.keysA, &s.keysB})
    for (const NfcMifareKey& k : *keys) Check(MifareTrailerOf(k.trailer) == k.trailer, __LINE__);
}

// The card's answers, consumed from the input as the reader asks.
struct Replies {
  static inline std::string_view rest;
  static std::uint8_t Byte() {
    if (rest.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    return b;
  }
  // A result: 0 mostly, a failure when the byte says so.
  static std::int32_t Result() { return Byte() < 0xF0 ? 0 : -63720; }
  static void Fill(win::BYTE* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = Byte();
  }
};

NfcFunctions CardFunctions() {
  NfcFunctions f;
  f.exchangeData = [](const win::BYTE*, win::DWORD, win::BYTE* reply, win::DWORD room, win::DWORD* length) {
    const std::int32_t r = Replies::Result();
    *length = Replies::Byte();  // any length, also one beyond the room
    Replies::Fill(reply, std::min<win::DWORD>(*length, room));
    return r;
  };
  f.mifareGetCardResponse = [](win::BYTE* uid, win::BYTE* length) {
    *length = static_cast<win::BYTE>(Replies::Byte() % 11);
    Replies::Fill(uid, *length);
    return Replies::Result();
  };
  f.mifareAuthentication = [](win::DWORD, const win::BYTE*, win::DWORD) { return Replies::Result(); };
  f.mifareRead = [](win::DWORD, win::BYTE* data) {
    Replies::Fill(data, 16);
    return Replies::Result();
  };
  f.felicaGetCardResponse = [](win::BYTE* idm, win::BYTE* pmm) {
    Replies::Fill(idm, 8);
    Replies::Fill(pmm, 8);
    return Replies::Result();
  };
  f.hfTagGetCardResponse = [](win::BYTE* uid) {
    Replies::Fill(uid, 8);
    return Replies::Result();
  };
  f.hfTagReadMulti = [](win::DWORD, win::DWORD, win::BYTE* data, win::DWORD room, win::DWORD* length) {
    *length = static_cast<win::DWORD>(Replies::Byte()) * 8;  // may claim more than the room
    Replies::Fill(data, std::min<win::DWORD>(*length, room));
    return Replies::Result();
  };
  return f;
}

}  // namespace

int ProtectedText(const std::uint8_t* data, std::size_t size) {
  // The text as characters (each byte one), decrypted with either key size; a clear text that
  // comes out is parsed as each setting.
  std::u16string text(data, data + size);
  for (int bits : {128, 40}) {
    const kiv::cmn::ProtectSettings settings{u"Fuzzing pass phrase", bits};
    if (auto clear = kiv::cmn::Kiv_UnprotectText(text, settings)) {
      KivNfcSettings s;
      s.ParseMifare(*clear);
      CheckSettings(s);
    }
  }
  KivNfcSettings mifare, felica, tag;
  mifare.ParseMifare(text);
  felica.ParseFelica(text);
  tag.TakeTag(text);
  CheckSettings(mifare);
  Check(mifare.cardTypes == 0x1 && felica.cardTypes == 0xC && tag.cardTypes == 0x10, __LINE__);
  return 0;
}

int CardReplies(const std::uint8_t* data, std::size_t size) {
  // First byte: the card type; up to the first ';' ... the settings; the rest: the card's answers.
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t end = bytes.find('\n');
  const std::string_view setting = bytes.substr(0, end);
  Replies::rest = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
  KivNfcSettings settings;
  const std::u16string text(setting.begin(), setting.end());
  settings.ParseMifare(text);
  settings.ParseFelica(text);
  settings.TakeTag(text);
  KivNfcReader reader(CardFunctions());
  constexpr std::uint32_t kTypes[] = {0x1, 0x4, 0x8, 0x10};
  const int result = reader.ReadCard(kTypes[data[0] % 4], settings);
  Check(reader.Length() <= KivNfcReader::kDataBytes, __LINE__);
  Check(result != nfc_result::kReadFailed || reader.Length() == 0, __LINE__);
  return 0;
}

}  // namespace kiv::app::fuzz
