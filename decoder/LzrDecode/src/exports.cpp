// The library's exports over its one default decoder, made when the library is loaded.
#include "decoder.h"
#include "lzrdecode/lzrdecode.h"

namespace {

kiv::lzr::Decoder& Default() {
  // Destroyed when the library is unloaded: a scanner driver may load and free it many times.
  static kiv::lzr::Decoder decoder;
  return decoder;
}

// The library entry runs at load, as on the terminal.
[[maybe_unused]] const bool kLoaded = (Default(), true);

kiv::lzr::ReadBuffer DriverBuffer(std::uint8_t* data, std::uint16_t* length) {
  return {data, kDecodeDataCapacity, length};
}

}  // namespace

extern "C" {

std::int32_t Decode_Req(const std::uint32_t* widths, const std::uint32_t* end, std::uint8_t* data,
                        std::uint16_t* length, std::uint16_t filterSwitch, std::uint16_t marginCount,
                        std::uint16_t filterWidth) {
  if (data == nullptr || length == nullptr) return 0;
  return Default().Request(widths, end, DriverBuffer(data, length), filterSwitch, marginCount, filterWidth);
}

std::int32_t Decode_ReqHwMgnChk(const std::uint32_t* widths, const std::uint32_t* end, std::uint8_t* data,
                                std::uint16_t* length, std::uint16_t, std::uint16_t, std::uint16_t) {
  if (data == nullptr || length == nullptr) return 0;
  return Default().RequestHwMargin(widths, end, DriverBuffer(data, length));
}

std::int32_t Decode_GetAddress(const std::uint32_t** start, const std::uint32_t** end) {
  Default().GetAddress(start, end);
  return 0;
}

std::int32_t Decode_GetLogData(std::uint32_t n, std::uint32_t* code, std::uint32_t* a, std::uint32_t* b,
                               std::uint32_t* c) {
  Default().GetLogData(n, code, a, b, c);
  return 0;
}

std::int32_t Decode_SetOption(const kiv::lzr::LzrOptions* options) {
  Default().SetOption(options);
  return 0;
}

std::int32_t Decode_SetCustomise(const void* table, std::uint32_t bytes) {
  Default().SetCustomise(table, bytes);
  return 0;
}

std::int32_t Decode_GetCustomise(void* buffer, std::uint32_t bytes) {
  Default().GetCustomise(buffer, bytes);
  return 0;
}

std::int32_t Decode_SetDefaultCustomise() {
  Default().SetDefaultCustomise();
  return 0;
}

std::int32_t Decode_SetBarInfo(std::uint32_t barInfo) {
  Default().SetBarInfo(barInfo);
  return 0;
}

std::int32_t Decode_SetModuleInfo(std::uint32_t moduleInfo) {
  Default().SetModuleInfo(moduleInfo);
  return 0;
}

std::int32_t Decode_GetModuleInfo(std::uint32_t* moduleInfo) {
  if (moduleInfo != nullptr) *moduleInfo = Default().ModuleInfo();
  return 0;
}

std::int32_t Decode_LoadDecoder() { return Default().LoadDecoder(); }

std::int32_t Decode_SetOtherOption(std::uintptr_t first, std::uintptr_t second) {
  Default().SetOtherOption(first, second);
  return 0;
}

std::int32_t Decode_GetOtherOption(std::uintptr_t first, std::uintptr_t second) {
  Default().GetOtherOption(first, second);
  return 0;
}

std::int32_t Decode_ClearBuff() {
  Default().ClearBuff();
  return 0;
}

std::int32_t Decode_Init() { return 1; }
std::int32_t Decode_Deinit() { return 1; }
std::int32_t Decode_Close() { return 1; }
std::int32_t Decode_Open() { return 0; }
std::int32_t Decode_RevGet() { return 0; }
std::int32_t Decode_LogWrite() { return 0; }

}  // extern "C"
