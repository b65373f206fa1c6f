// The per-transport settings: checked, normalised and kept until the next initialisation.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "transport_state.h"

namespace prnlib {
namespace {

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Never reads past the field, even when it holds no terminator. The view points into the caller's
// memory and is not a copy.
std::u16string_view Bounded(const char16_t* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return {text, n};
}

bool InRange(std::int32_t value, std::int32_t max) { return value >= 0 && value <= max; }

// XX:XX:XX:XX:XX:XX with hexadecimal digits, in capitals; nothing for any other text.
bool NormalisedAddress(std::u16string_view text, char16_t (&out)[18]) {
  // An unterminated address field gives 18 characters from Bounded and is refused here.
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < 17; ++i) {
    // Positions 2, 5, 8, 11 and 14 hold the colons.
    const bool separator = i % 3 == 2;
    if (separator ? text[i] != u':' : !IsHex(text[i])) return false;
    out[i] = text[i] >= u'a' && text[i] <= u'f' ? static_cast<char16_t>(text[i] - u'a' + u'A') : text[i];
  }
  out[17] = 0;
  return true;
}

// Four numbers of 1-3 digits, each at most 255, joined by dots; rebuilt without leading zeros.
bool NormalisedIPv4(std::u16string_view text, char16_t (&out)[16]) {
  if (text.size() >= 16) return false;
  std::u16string rebuilt;
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    // The last part runs to the end of the text, so a fifth number leaves a dot among its digits
    // and is refused; with too few dots, find gives npos.
    const std::size_t end = part < 3 ? text.find(u'.', start) : text.size();
    if (end == std::u16string_view::npos) return false;
    const std::u16string_view digits = text.substr(start, end - start);
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
      return false;
    int value = 0;
    for (const char16_t c : digits) value = value * 10 + (c - u'0');
    if (value > 255) return false;
    if (part > 0) rebuilt += u'.';
    for (const char c : std::to_string(value)) rebuilt += static_cast<char16_t>(c);
    start = end + 1;
  }
  std::copy(rebuilt.begin(), rebuilt.end(), out);
  out[rebuilt.size()] = 0;
  return true;
}

}  // namespace
}  // namespace prnlib

using namespace prnlib;

extern "C" {

int PRNSetIrDA(const PrnIrdaSettings* settings) {
  // Refused while initialised, so a transport never sees its settings change under it. This comes
  // before the pointer check: a null then gives kPrnFailed, not kPrnInvalid.
  if (Current().transport != 0) return kPrnFailed;
  if (settings == nullptr || !InRange(settings->openTimeout, 60) || !InRange(settings->receiveTimeout, 30))
    return kPrnInvalid;
  Current().irda = *settings;
  return kPrnOk;
}

int PRNGetIrDA(PrnIrdaSettings* settings) {
  if (settings != nullptr) *settings = Current().irda;
  return kPrnOk;
}

int PRNSetBluetooth(const PrnBluetoothSettings* settings) {
  State& state = Current();
  if (state.transport != 0) return kPrnFailed;
  if (settings == nullptr || !InRange(settings->inquiryTimeout, 60) || !InRange(settings->receiveTimeout, 30))
    return kPrnInvalid;
  // Built up apart from the state, so a refused call leaves the earlier settings whole.
  PrnBluetoothSettings stored{};
  const std::u16string_view passKey = Bounded(settings->passKey, 18);
  // Bounded looks at up to 18 characters, so a key of 17 or more shows as too long instead of
  // being cut to 16 unnoticed.
  if (!NormalisedAddress(Bounded(settings->address, 18), stored.address) || passKey.size() > 16) return kPrnInvalid;
  stored.inquiryTimeout = settings->inquiryTimeout;
  stored.receiveTimeout = settings->receiveTimeout;
  // Any non-zero flag is stored as 1.
  stored.usePassKey = settings->usePassKey != 0;
  std::copy(passKey.begin(), passKey.end(), stored.passKey);
  stored.authentication = settings->authentication != 0;
  stored.encryption = settings->encryption != 0;
  // The old pass key goes from memory with the record it lived in.
  explicit_bzero(state.bluetooth.passKey, sizeof state.bluetooth.passKey);
  state.bluetooth = stored;
  // The local copy is cleared as well; a plain memset on a variable about to go out of scope could
  // be optimised away.
  explicit_bzero(stored.passKey, sizeof stored.passKey);
  return kPrnOk;
}

int PRNGetBluetooth(PrnBluetoothSettings* settings) {
  if (settings != nullptr) *settings = Current().bluetooth;
  return kPrnOk;
}

int PRNSetWLAN(const PrnWlanSettings* settings) {
  State& state = Current();
  if (state.transport != 0) return kPrnFailed;
  if (settings == nullptr || !InRange(settings->receiveTimeout, 30) || !InRange(settings->port, 65535))
    return kPrnInvalid;
  // The address starts empty and is filled by NormalisedIPv4; the state is assigned only after
  // that succeeds.
  PrnWlanSettings stored{settings->receiveTimeout, {}, settings->port};
  if (!NormalisedIPv4(Bounded(settings->address, 16), stored.address)) return kPrnInvalid;
  state.wlan = stored;
  return kPrnOk;
}

int PRNGetWLAN(PrnWlanSettings* settings) {
  // A null pointer is accepted and still gives kPrnOk.
  if (settings != nullptr) *settings = Current().wlan;
  return kPrnOk;
}

}  // extern "C"
