// NfcFelicaKit.dll: FeliCa cards (their commands go through NfcKit's NFCExchangeData).
#include "entries.h"

namespace e = kiv::nfc::entry;
using win::BYTE;
using win::DWORD;

extern "C" {
NfcResult NFCFelicaGetCardResponse(BYTE* idm, BYTE* pmm) { return e::FelicaGetCardResponse(idm, pmm); }
NfcResult NFCFelicaRead(DWORD service, DWORD block, BYTE* data) { return e::FelicaRead(service, block, data); }
}
