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
// Exports C functions that hand their calls on to shared entry helpers, adding the library name,
// the function's own name and, for a kept setting, its key. The getter and setter of a setting
// pass the same key, such as "QR", so a key changed in one must change in the other. The waits and
// the stop go through entry::Enter first, and a result from it ends the call before any decoding
// is touched. No state is held here.
constexpr ImgResult kRead = 0;
constexpr ImgResult kTimedOut = 7;
constexpr ImgResult kCancelled = 6;
}  // namespace

extern "C" {

ImgResult IMGInit() { return entry::Nothing("ScanCoreC", "IMGInit"); }

ImgResult IMGDeinit() { return entry::Nothing("ScanCoreC", "IMGDeinit"); }

ImgResult IMGWaitForDecode(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  // Enter sees the arguments in their declared order; when it yields a result, that goes to the
  // caller unchanged and no wait begins.
  if (const auto r = entry::Enter("ScanCoreC", "IMGWaitForDecode", timeoutMs, text, identifiers, out4, out5, out6, callback)) return *r;
  // The three codes are told apart only by position and share one type, so swapping two would
  // still compile. out4, out5 and out6 go to Enter alone.
  return entry::Wait(timeoutMs, text, identifiers, callback, kRead, kTimedOut, kCancelled);
}

ImgResult IMGWaitForDecodeRaw(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  if (const auto r = entry::Enter("ScanCoreC", "IMGWaitForDecodeRaw", timeoutMs, text, identifiers, out4, out5, out6, callback)) return *r;
  // The raw wait takes the caller's buffer as bytes rather than characters, hence the cast, and
  // unlike the plain wait it is also given out6.
  return entry::WaitRaw(timeoutMs, reinterpret_cast<BYTE*>(text), identifiers, out6, callback, kRead, kTimedOut, kCancelled);
}

ImgResult IMGStopDecode() {
  // Must come before StopDecode: a result from Enter leaves a running decode alone.
  if (const auto r = entry::Enter("ScanCoreC", "IMGStopDecode")) return *r;
  StopDecode();
  return kRead;
}

ImgResult IMGGetDataMatrix(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreC", "IMGGetDataMatrix", "DataMatrix", p1, p2, p3);
}

ImgResult IMGSetDataMatrix(DWORD p1, DWORD p2, DWORD p3) {
  // The three code types go through SetSymbology, whereas the buzzer, LED and similar settings use
  // Set; their getters all share Get.
  return entry::SetSymbology("ScanCoreC", "IMGSetDataMatrix", "DataMatrix", p1, p2, p3);
}

ImgResult IMGGetPDF417(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreC", "IMGGetPDF417", "PDF417", p1, p2, p3);
}

ImgResult IMGSetPDF417(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreC", "IMGSetPDF417", "PDF417", p1, p2, p3);
}

ImgResult IMGGetQR(DWORD* p1, DWORD* p2, DWORD* p3) { return entry::Get("ScanCoreC", "IMGGetQR", "QR", p1, p2, p3); }

ImgResult IMGSetQR(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreC", "IMGSetQR", "QR", p1, p2, p3);
}

ImgResult IMGGetBuzzer(DWORD* p1) { return entry::Get("ScanCoreC", "IMGGetBuzzer", "Buzzer", p1); }

ImgResult IMGSetBuzzer(DWORD p1) { return entry::Set("ScanCoreC", "IMGSetBuzzer", "Buzzer", p1); }

ImgResult IMGGetVibrator(DWORD* p1) { return entry::Get("ScanCoreC", "IMGGetVibrator", "Vibrator", p1); }

ImgResult IMGSetVibrator(DWORD p1) { return entry::Set("ScanCoreC", "IMGSetVibrator", "Vibrator", p1); }

ImgResult IMGLoadConfigFile(LPCWSTR path) { return entry::Nothing("ScanCoreC", "IMGLoadConfigFile", path); }

ImgResult IMGSaveConfigFile(LPCWSTR path) { return entry::Nothing("ScanCoreC", "IMGSaveConfigFile", path); }

ImgResult IMGGetDecodePreview(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5) {
  return entry::Get("ScanCoreC", "IMGGetDecodePreview", "DecodePreview", p1, p2, p3, p4, p5);
}

ImgResult IMGSetDecodePreview(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  // The values keep the order of the getter's pointers, p1 to p5.
  return entry::Set("ScanCoreC", "IMGSetDecodePreview", "DecodePreview", p1, p2, p3, p4, p5);
}

ImgResult IMGStartPreview(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  // Passes the five values without a setting key, unlike IMGSetDecodePreview.
  return entry::Nothing("ScanCoreC", "IMGStartPreview", p1, p2, p3, p4, p5);
}

ImgResult IMGStopPreview() { return entry::Nothing("ScanCoreC", "IMGStopPreview"); }

ImgResult IMGGetLED(DWORD* p1) { return entry::Get("ScanCoreC", "IMGGetLED", "LED", p1); }

ImgResult IMGSetLED(DWORD p1) { return entry::Set("ScanCoreC", "IMGSetLED", "LED", p1); }

ImgResult IMGGetDeliberation(DWORD* p1) { return entry::Get("ScanCoreC", "IMGGetDeliberation", "Deliberation", p1); }

ImgResult IMGSetDeliberation(DWORD p1) { return entry::Set("ScanCoreC", "IMGSetDeliberation", "Deliberation", p1); }

}  // extern "C"
