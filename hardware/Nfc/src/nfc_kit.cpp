// NfcKit.dll: the reader, its polling and radio, and raw frames to the card.
#include "entries.h"

namespace e = kiv::nfc::entry;
using win::BYTE;
using win::DWORD;

extern "C" {
// Like the other exports here, it adds no check and no state of its own, so the result is the
// shared core's as it stands.
NfcResult NFCOpen(win::HWND window) { return e::Open(window); }
NfcResult NFCClose() { return e::Close(); }
NfcResult NFCPollingCard(DWORD types, DWORD timeMs, DWORD* detected) { return e::PollingCard(types, timeMs, detected); }
NfcResult NFCStopPolling() { return e::StopPolling(); }
NfcResult NFCGetCardResponse(BYTE* response, DWORD* length) { return e::GetCardResponse(response, length); }
NfcResult NFCRadioOff() { return e::RadioOff(); }
NfcResult NFCGetEventNotification(DWORD* events) { return e::GetEventNotification(events); }
NfcResult NFCSetAutoRadioOff(DWORD timeMs, DWORD flags) { return e::SetAutoRadioOff(timeMs, flags); }
// The arguments go on in the same order; commandLength and room are both plain DWORDs, so swapping
// them in the call would still compile.
NfcResult NFCExchangeData(const BYTE* command, DWORD commandLength, BYTE* reply, DWORD room, DWORD* replyLength) {
  return e::ExchangeData(command, commandLength, reply, room, replyLength);
}
}
