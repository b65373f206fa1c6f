// NfcMifareKit.dll: MIFARE cards.
#include "entries.h"

namespace e = kiv::nfc::entry;
using win::BYTE;
using win::DWORD;

extern "C" {
NfcResult NFCMifareGetCardResponse(BYTE* uid, BYTE* uidLength) { return e::MifareGetCardResponse(uid, uidLength); }
// keyType and trailer are both DWORDs on either side of the key, so the order matters here and the
// compiler would not notice a swap.
NfcResult NFCMifareAuthentication(DWORD keyType, const BYTE* key, DWORD trailer) {
  return e::MifareAuthentication(keyType, key, trailer);
}
NfcResult NFCMifareRead(DWORD block, BYTE* data) { return e::MifareRead(block, data); }
}
