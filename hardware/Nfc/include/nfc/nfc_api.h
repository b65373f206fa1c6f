// The terminal's NFC libraries as programs bind them by name: NfcKit.dll (reader, polling,
// radio, raw exchange), NfcMifareKit.dll, NfcFelicaKit.dll and NfcHFTagKit.dll. Results: 0
// success, otherwise one of the codes below.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

namespace kiv::nfc {
inline constexpr std::int32_t kNoCard = -63712;        // NFCPollingCard: nothing in the field
inline constexpr std::int32_t kUnusable = -63741;      // NFCGetEventNotification: no usable hardware
inline constexpr std::int32_t kStopped = -63710;       // NFCPollingCard: ended by NFCStopPolling
inline constexpr std::int32_t kFailed = -63720;        // a card call the card did not answer
inline constexpr std::int32_t kAuthFailed = -63721;    // a key the sector refuses, or a read of a locked sector
inline constexpr std::int32_t kBufferTooSmall = -63722;

// Card types NFCPollingCard reports (and takes as a mask).
inline constexpr std::uint32_t kMifare = 0x1;
inline constexpr std::uint32_t kFelica212 = 0x4;
inline constexpr std::uint32_t kFelica424 = 0x8;
inline constexpr std::uint32_t kHFTag = 0x10;
}  // namespace kiv::nfc

extern "C" {
using NfcResult = std::int32_t;

// NfcKit.dll
NfcResult NFCOpen(win::HWND window);
NfcResult NFCClose();
// Waits up to timeMs for a card of the types in the mask; its type in *detected.
NfcResult NFCPollingCard(win::DWORD types, win::DWORD timeMs, win::DWORD* detected);
// Ends a poll in progress, or the next poll to start when none runs (until NFCRadioOff).
NfcResult NFCStopPolling();
NfcResult NFCGetCardResponse(win::BYTE* response, win::DWORD* length);
NfcResult NFCRadioOff();
NfcResult NFCGetEventNotification(win::DWORD* events);
NfcResult NFCSetAutoRadioOff(win::DWORD timeMs, win::DWORD flags);
// One command frame to the card in the field (its first byte the frame's length), its reply
// frame into reply (room bytes), the reply's length in *replyLength.
NfcResult NFCExchangeData(const win::BYTE* command, win::DWORD commandLength, win::BYTE* reply, win::DWORD room,
                          win::DWORD* replyLength);

// NfcMifareKit.dll
NfcResult NFCMifareGetCardResponse(win::BYTE* uid, win::BYTE* uidLength);  // uid: room for 10 bytes
// keyType 1 = key A, 2 = key B; a 6-byte key; the sector's trailer block.
NfcResult NFCMifareAuthentication(win::DWORD keyType, const win::BYTE* key, win::DWORD trailer);
// 16 bytes of the block (of pages block..block+3 on a card with a 7-byte identification).
NfcResult NFCMifareRead(win::DWORD block, win::BYTE* data);

// NfcFelicaKit.dll
NfcResult NFCFelicaGetCardResponse(win::BYTE* idm, win::BYTE* pmm);  // 8 bytes each
NfcResult NFCFelicaRead(win::DWORD service, win::DWORD block, win::BYTE* data);

// NfcHFTagKit.dll
NfcResult NFCHFTagGetCardResponse(win::BYTE* uid);  // 8 bytes
// count blocks from first into data, which has room bytes; the bytes written in *length.
NfcResult NFCHFTagReadMulti(win::DWORD first, win::DWORD count, win::BYTE* data, win::DWORD room, win::DWORD* length);
}
