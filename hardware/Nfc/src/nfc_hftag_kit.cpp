// NfcHFTagKit.dll: HF tags (4-byte blocks).
#include "entries.h"

namespace e = kiv::nfc::entry;
using win::BYTE;
using win::DWORD;

extern "C" {
NfcResult NFCHFTagGetCardResponse(BYTE* uid) { return e::HFTagGetCardResponse(uid); }
// With 4-byte blocks, a count of 3 stands for 12 bytes of tag data to set against room.
NfcResult NFCHFTagReadMulti(DWORD first, DWORD count, BYTE* data, DWORD room, DWORD* length) {
  return e::HFTagReadMulti(first, count, data, room, length);
}
}
