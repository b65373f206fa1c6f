// What the four NFC libraries do, in the shared core; each library's exports call these.
#pragma once

#include "nfc/nfc_api.h"

namespace kiv::nfc::entry {

NfcResult Open(win::HWND window);
NfcResult Close();
NfcResult PollingCard(win::DWORD types, win::DWORD timeMs, win::DWORD* detected);
NfcResult StopPolling();
// Unlike ExchangeData, this takes no room for the buffer; length is the only argument that goes
// with it.
NfcResult GetCardResponse(win::BYTE* response, win::DWORD* length);
NfcResult RadioOff();
NfcResult GetEventNotification(win::DWORD* events);
NfcResult SetAutoRadioOff(win::DWORD timeMs, win::DWORD flags);
// Command and reply have separate buffers, and the reply's length goes through a pointer of its
// own.
NfcResult ExchangeData(const win::BYTE* command, win::DWORD commandLength, win::BYTE* reply, win::DWORD room,
                       win::DWORD* replyLength);
NfcResult MifareGetCardResponse(win::BYTE* uid, win::BYTE* uidLength);
// The key comes without a length; a MIFARE Classic key is 6 bytes.
NfcResult MifareAuthentication(win::DWORD keyType, const win::BYTE* key, win::DWORD trailer);
NfcResult MifareRead(win::DWORD block, win::BYTE* data);
// No lengths are passed here: in FeliCa an IDm and a PMm are 8 bytes each.
NfcResult FelicaGetCardResponse(win::BYTE* idm, win::BYTE* pmm);
NfcResult FelicaRead(win::DWORD service, win::DWORD block, win::BYTE* data);
NfcResult HFTagGetCardResponse(win::BYTE* uid);
NfcResult HFTagReadMulti(win::DWORD first, win::DWORD count, win::BYTE* data, win::DWORD room, win::DWORD* length);

}  // namespace kiv::nfc::entry
