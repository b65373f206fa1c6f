// ScanCoreC: the camera engine that offers part of the IMG interface with result codes of its
// own (a read 0, a time-out 7, a cancelled wait 6). Every entry journals its call.
#include "engine_entry.h"

using namespace kiv::scancore;
using ImgResult = std::int32_t;
using win::BYTE;
using win::DWORD;
using win::LPCWSTR;
using win::WCHAR;
using ImgWaitCallback = entry::Callback;

namespace {
constexpr ImgResult kRead = 0;
constexpr ImgResult kTimedOut = 7;
constexpr ImgResult kCancelled = 6;
}  // namespace

extern "C" {

ImgResult IMGInit() {
  if (const auto r = entry::Enter("ScanCoreC", "IMGInit")) return *r;
  return 0;
}

ImgResult IMGDeinit() {
  if (const auto r = entry::Enter("ScanCoreC", "IMGDeinit")) return *r;
  return 0;
}

ImgResult IMGWaitForDecode(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGWaitForDecode", timeoutMs, text, identifiers, out4, out5, out6, callback)) return *r;
  return entry::Wait(timeoutMs, text, identifiers, callback, kRead, kTimedOut, kCancelled);
}

ImgResult IMGWaitForDecodeRaw(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGWaitForDecodeRaw", timeoutMs, text, identifiers, out4, out5, out6, callback)) return *r;
  return entry::Wait(timeoutMs, text, identifiers, callback, kRead, kTimedOut, kCancelled);
}

ImgResult IMGStopDecode() {
  if (const auto r = entry::Enter("ScanCoreC", "IMGStopDecode")) return *r;
  StopDecode();
  return kRead;
}

ImgResult IMGGetDataMatrix(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGGetDataMatrix", p1, p2, p3)) return *r;
  return entry::Fill<true>("DataMatrix", {p1, p2, p3});
}

ImgResult IMGSetDataMatrix(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGSetDataMatrix", p1, p2, p3)) return *r;
  Enable("DataMatrix", p1 != 0);
  return entry::Store("DataMatrix", {p1, p2, p3});
}

ImgResult IMGGetPDF417(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGGetPDF417", p1, p2, p3)) return *r;
  return entry::Fill<true>("PDF417", {p1, p2, p3});
}

ImgResult IMGSetPDF417(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGSetPDF417", p1, p2, p3)) return *r;
  Enable("PDF417", p1 != 0);
  return entry::Store("PDF417", {p1, p2, p3});
}

ImgResult IMGGetQR(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGGetQR", p1, p2, p3)) return *r;
  return entry::Fill<true>("QR", {p1, p2, p3});
}

ImgResult IMGSetQR(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGSetQR", p1, p2, p3)) return *r;
  Enable("QR", p1 != 0);
  return entry::Store("QR", {p1, p2, p3});
}

ImgResult IMGGetBuzzer(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGGetBuzzer", p1)) return *r;
  return entry::Fill<true>("Buzzer", {p1});
}

ImgResult IMGSetBuzzer(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGSetBuzzer", p1)) return *r;
  return entry::Store("Buzzer", {p1});
}

ImgResult IMGGetVibrator(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGGetVibrator", p1)) return *r;
  return entry::Fill<true>("Vibrator", {p1});
}

ImgResult IMGSetVibrator(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGSetVibrator", p1)) return *r;
  return entry::Store("Vibrator", {p1});
}

ImgResult IMGLoadConfigFile(LPCWSTR path) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGLoadConfigFile", path)) return *r;
  return 0;
}

ImgResult IMGSaveConfigFile(LPCWSTR path) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGSaveConfigFile", path)) return *r;
  return 0;
}

ImgResult IMGGetDecodePreview(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGGetDecodePreview", p1, p2, p3, p4, p5)) return *r;
  return entry::Fill<true>("DecodePreview", {p1, p2, p3, p4, p5});
}

ImgResult IMGSetDecodePreview(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGSetDecodePreview", p1, p2, p3, p4, p5)) return *r;
  return entry::Store("DecodePreview", {p1, p2, p3, p4, p5});
}

ImgResult IMGStartPreview(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGStartPreview", p1, p2, p3, p4, p5)) return *r;
  return 0;
}

ImgResult IMGStopPreview() {
  if (const auto r = entry::Enter("ScanCoreC", "IMGStopPreview")) return *r;
  return 0;
}

ImgResult IMGGetLED(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGGetLED", p1)) return *r;
  return entry::Fill<true>("LED", {p1});
}

ImgResult IMGSetLED(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGSetLED", p1)) return *r;
  return entry::Store("LED", {p1});
}

ImgResult IMGGetDeliberation(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGGetDeliberation", p1)) return *r;
  return entry::Fill<true>("Deliberation", {p1});
}

ImgResult IMGSetDeliberation(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGSetDeliberation", p1)) return *r;
  return entry::Store("Deliberation", {p1});
}

}  // extern "C"
