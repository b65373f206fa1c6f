// A plug-in decoder for tests. It reads a scan whose first element is 7777 (positions two and
// four elements in) or 7778 (positions outside the scan), and with its second entry one whose
// first element is 9999 (result 0xFFFF). Built without Decode_Req2 as the incomplete plug-in.
#include <cstdint>
#include <cstring>

namespace {
const std::uint32_t* g_start = nullptr;
const std::uint32_t* g_end = nullptr;
std::uintptr_t g_other[3] = {};  // which (1 set, 2 get), first, second

std::int32_t Read(const std::uint32_t* start, const std::uint32_t* end, std::uint8_t* data, std::uint16_t* length,
                  const char* text, std::int32_t code) {
  std::memcpy(data, text, std::strlen(text));
  *length = static_cast<std::uint16_t>(std::strlen(text));
  g_start = start;
  g_end = end;
  return code;
}
}  // namespace

extern "C" {

std::int32_t Decode_Req(const std::uint32_t* start, const std::uint32_t* end, std::uint8_t* data, std::uint16_t* length,
                        std::uint16_t, std::uint16_t, std::uint16_t) {
  if (end - start < 5) return 0;
  if (start[0] == 7777) {
    Read(start, end, data, length, "PLUGIN", 51);
    g_start = start + 2;
    g_end = start + 4;
    return 51;
  }
  if (start[0] == 7778) {
    Read(start, end, data, length, "PLUGIN", 51);
    g_start = start - 100;
    g_end = end + 100;
    return 51;
  }
  return 0;
}

#ifndef FAKE_WITHOUT_REQ2
std::int32_t Decode_Req2(const std::uint32_t* start, const std::uint32_t* end, std::uint8_t* data, std::uint16_t* length,
                         std::uint16_t, std::uint16_t, std::uint16_t) {
  if (end - start >= 1 && start[0] == 9999) return Read(start, end, data, length, "TWO", 0xFFFF);
  return 0;
}
#endif

std::int32_t Decode_GetAddress(const std::uint32_t** start, const std::uint32_t** end) {
  *start = g_start;
  *end = g_end;
  return 0;
}

std::int32_t Decode_SetOtherCode(std::uintptr_t first, std::uintptr_t second) {
  g_other[0] = 1;
  g_other[1] = first;
  g_other[2] = second;
  return 0;
}

std::int32_t Decode_GetOtherCode(std::uintptr_t first, std::uintptr_t second) {
  g_other[0] = 2;
  g_other[1] = first;
  g_other[2] = second;
  return 0;
}

// For the tests: the last other-option call.
void FakeDecoder_LastOther(std::uintptr_t* out) { std::memcpy(out, g_other, sizeof g_other); }

}  // extern "C"
