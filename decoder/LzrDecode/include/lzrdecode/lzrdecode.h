// LzrDecode, the laser bar-code decoder: turns one scan, an array of measured bar and space
// widths, into a result code and the decoded characters. The laser driver sets the options and
// the customise table, then calls Decode_Req once per scan from one thread; no two calls of this
// library may run at the same time (its state is process-wide and takes no lock).
//
// Result codes: 0 no read; 1-7 EAN/UPC (1 EAN-13 "49", 2 EAN-13 3-9, 3 UPC-A, 4 EAN-8 "49",
// 5 EAN-8 3-9, 6 EAN-13 1-2 or EAN-8 0-2, 7 UPC-E), + 0x4000 / + 0x2000 with a 2- / 5-digit
// add-on; 20 check digit or add-on parity wrong; 21 a read that does not fit the 100-byte buffer.
// The driver counts 20 to 22 as no read.
#pragma once

#include <cstdint>

#include "lzr/lzr_options.h"

extern "C" {

// The data buffer of the request exports holds this many bytes (the driver's buffer).
inline constexpr std::uint32_t kDecodeDataCapacity = 100;

// One scan: widths .. end (at most 1024 elements; more are refused with 0). data receives the
// read, length its byte count. The last three are the driver's noise-filter switch (0/1), the
// margins tried per sweep (MARGECNT, 50) and the noise width (FILTERMARGE, 80).
std::int32_t Decode_Req(const std::uint32_t* widths, const std::uint32_t* end, std::uint8_t* data,
                        std::uint16_t* length, std::uint16_t filterSwitch, std::uint16_t marginCount,
                        std::uint16_t filterWidth);
// A scan whose hardware-found margins carry bit 31 and which ends at its first zero element
// (at most 1024 are taken); the last three arguments are not used.
std::int32_t Decode_ReqHwMgnChk(const std::uint32_t* widths, const std::uint32_t* end, std::uint8_t* data,
                                std::uint16_t* length, std::uint16_t filterSwitch, std::uint16_t marginCount,
                                std::uint16_t filterWidth);
// Where the last symbol lay: its first element and its end, always within the last request's array.
std::int32_t Decode_GetAddress(const std::uint32_t** start, const std::uint32_t** end);
// Entry n (0-511) of the event log; entry 0's code is the index written last. Outputs are left
// alone for n above 511 or when the log is not mapped. Returns 0.
std::int32_t Decode_GetLogData(std::uint32_t n, std::uint32_t* code, std::uint32_t* a, std::uint32_t* b,
                               std::uint32_t* c);

// Keeps the pointer (the record must stay valid) and rebuilds the decoder lists.
std::int32_t Decode_SetOption(const kiv::lzr::LzrOptions* options);
// Copies at most 1152 bytes of the customise table in / out.
std::int32_t Decode_SetCustomise(const void* table, std::uint32_t bytes);
std::int32_t Decode_GetCustomise(void* buffer, std::uint32_t bytes);
std::int32_t Decode_SetDefaultCustomise();
std::int32_t Decode_SetBarInfo(std::uint32_t barInfo);
std::int32_t Decode_SetModuleInfo(std::uint32_t moduleInfo);
std::int32_t Decode_GetModuleInfo(std::uint32_t* moduleInfo);
// Loads the plug-in decoder named by the registry value "Decoder" (a bare file name from the
// program folder) of HKLM\Drivers\NELVO\Laser: 0, or -63741 when it is missing or incomplete.
std::int32_t Decode_LoadDecoder();
// Passed to the plug-in's Decode_SetOtherCode / Decode_GetOtherCode as they are. Pointer-sized:
// the laser driver hands over the address of its plug-in code options.
std::int32_t Decode_SetOtherOption(std::uintptr_t first, std::uintptr_t second);
std::int32_t Decode_GetOtherOption(std::uintptr_t first, std::uintptr_t second);
std::int32_t Decode_ClearBuff();

// Kept for the driver's imports: they do nothing.
std::int32_t Decode_Init();    // 1
std::int32_t Decode_Deinit();  // 1
std::int32_t Decode_Close();   // 1
std::int32_t Decode_Open();    // 0
std::int32_t Decode_RevGet();  // 0
std::int32_t Decode_LogWrite();  // 0

}  // extern "C"

namespace kiv::lzr {

// The entry points of a plug-in decoder library, bound by name.
using PluginDecode = std::int32_t (*)(const std::uint32_t* start, const std::uint32_t* end, std::uint8_t* data,
                                      std::uint16_t* length, std::uint16_t, std::uint16_t, std::uint16_t);
using PluginGetAddress = std::int32_t (*)(const std::uint32_t** start, const std::uint32_t** end);
using PluginOtherCode = std::int32_t (*)(std::uintptr_t first, std::uintptr_t second);

inline constexpr std::int32_t kPluginNotBound = -63741;

}  // namespace kiv::lzr
