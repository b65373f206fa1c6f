// ScanCoreA: the imager engine that offers the IMG interface itself. Every entry journals its
// call; decoding is the common core's; plain settings are kept and given back.
#include "engine_entry.h"

using namespace kiv::scancore;
using ImgResult = std::int32_t;
using win::BYTE;
using win::DWORD;
using win::LPCWSTR;
using win::WCHAR;
using ImgWaitCallback = entry::Callback;

extern "C" {

// Answers 0, or the overridden result, and changes no setting; the waits do not depend on it
// having been called.
ImgResult IMGInit() { return entry::Nothing("ScanCoreA", "IMGInit"); }

// Stored settings and symbology switches outlive this call; Reset is what clears them.
ImgResult IMGDeinit() { return entry::Nothing("ScanCoreA", "IMGDeinit"); }

ImgResult IMGConnect() { return entry::Nothing("ScanCoreA", "IMGConnect"); }

ImgResult IMGDisconnect() { return entry::Nothing("ScanCoreA", "IMGDisconnect"); }

// Answers 0 for a read, 10 for a timeout and 20 for a cancel. The journal notes the buffers only
// as "&" or "null", so their contents need not be set beforehand. out4, out5 and out6 are
// journaled and not written.
ImgResult IMGWaitForDecode(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGWaitForDecode", timeoutMs, text, identifiers, out4, out5, out6, callback)) return *r;
  return entry::Wait(timeoutMs, text, identifiers, callback, 0, 10, 20);
}

// The text buffer is filled as bytes here, up to 4096 of them, which is the room of 2048 WCHARs.
// Unlike in IMGWaitForDecode, out6 is used: it receives the number of bytes.
ImgResult IMGWaitForDecodeRaw(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGWaitForDecodeRaw", timeoutMs, text, identifiers, out4, out5, out6, callback)) return *r;
  return entry::WaitRaw(timeoutMs, reinterpret_cast<BYTE*>(text), identifiers, out6, callback, 0, 10, 20);
}

// Called from another thread, it makes a running wait answer 20. With no wait in progress it has
// no effect on the next one.
ImgResult IMGStopDecode() {
  if (const auto r = entry::Enter("ScanCoreA", "IMGStopDecode")) return *r;
  StopDecode();
  return 0;
}

// Writes only *size, from the value stored under "Image", or 0 if there is none; the image buffer
// is left alone.
ImgResult IMGGetImage(BYTE* image, DWORD* size, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8, DWORD p9) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetImage", image, size, p3, p4, p5, p6, p7, p8, p9)) return *r;
  return entry::Fill<true>("Image", {size});
}

// The parameters go into the journal and are not kept, so they have no bearing on
// IMGGetStreamData.
ImgResult IMGStartStream(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return entry::Nothing("ScanCoreA", "IMGStartStream", p1, p2, p3, p4, p5, p6);
}

// As with IMGGetImage, just *size is written, here from the separate key "StreamData".
ImgResult IMGGetStreamData(BYTE* buffer, DWORD* size) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetStreamData", buffer, size)) return *r;
  return entry::Fill<true>("StreamData", {size});
}

ImgResult IMGStopStream() { return entry::Nothing("ScanCoreA", "IMGStopStream"); }

// The image pointer is journaled as "&" or "null"; nothing is written through it.
ImgResult IMGCaptureSign(BYTE* image, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8) {
  return entry::Nothing("ScanCoreA", "IMGCaptureSign", image, p2, p3, p4, p5, p6, p7, p8);
}

// Does not touch the "Aimer" setting, so IMGGetAimer goes on giving what IMGSetAimer stored.
ImgResult IMGAimerOn(DWORD p1) { return entry::Nothing("ScanCoreA", "IMGAimerOn", p1); }

// Likewise apart from the "Illumination" setting of IMGGetIllumination.
ImgResult IMGIlluminationOn(DWORD p1) { return entry::Nothing("ScanCoreA", "IMGIlluminationOn", p1); }

// The path is journaled as text, since a constant wide string is written out and not reduced to
// "&".
ImgResult IMGSaveConfigFile(LPCWSTR path) { return entry::Nothing("ScanCoreA", "IMGSaveConfigFile", path); }

// The settings in memory stay as they are, whatever path is given.
ImgResult IMGLoadConfigFile(LPCWSTR path) { return entry::Nothing("ScanCoreA", "IMGLoadConfigFile", path); }

// In the journal the file name appears as text and the image as "&" or "null".
ImgResult IMGMakeImageFile(LPCWSTR file, const BYTE* image, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return entry::Nothing("ScanCoreA", "IMGMakeImageFile", file, image, p3, p4, p5, p6);
}

// Gives mode, count and separator in that order. Before any set it gives 0, 0, 0, although a wait
// then uses one read and '/'.
ImgResult IMGGetDecodeMode(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreA", "IMGGetDecodeMode", "DecodeMode", p1, p2, p3);
}

// Takes effect at the next wait, which reads these values once at its start. For example 1, 2, 44
// makes it ask for two different reads and join them with a comma.
ImgResult IMGSetDecodeMode(DWORD p1, DWORD p2, DWORD p3) {
  return entry::Set("ScanCoreA", "IMGSetDecodeMode", "DecodeMode", p1, p2, p3);
}

// Gives the stored value and not the switch itself: before any set it is 0, while the core counts
// the symbology as enabled.
ImgResult IMGGetAusPost(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetAusPost", "AusPost", p1); }

// The core's table has no AusPost, so the switch and the value are kept without affecting what is
// read.
ImgResult IMGSetAusPost(DWORD p1) { return entry::SetSymbology("ScanCoreA", "IMGSetAusPost", "AusPost", p1); }

// A null output is skipped but keeps its place: with p1 null, p2 still gets the second stored
// value.
ImgResult IMGGetAztec(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreA", "IMGGetAztec", "Aztec", p1, p2, p3);
}

// The first value is also the switch: 0, 1, 100 drops Aztec reads, and IMGGetAztec then gives back
// 0, 1, 100.
ImgResult IMGSetAztec(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetAztec", "Aztec", p1, p2, p3);
}

ImgResult IMGGetBPO(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetBPO", "BPO", p1); }

// Another key outside the core's table: kept and given back only.
ImgResult IMGSetBPO(DWORD p1) { return entry::SetSymbology("ScanCoreA", "IMGSetBPO", "BPO", p1); }

ImgResult IMGGetCanPost(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetCanPost", "CanPost", p1); }

ImgResult IMGSetCanPost(DWORD p1) { return entry::SetSymbology("ScanCoreA", "IMGSetCanPost", "CanPost", p1); }

ImgResult IMGGetCodabar(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  return entry::Get("ScanCoreA", "IMGGetCodabar", "Codabar", p1, p2, p3, p4, p5, p6);
}

// p1 switches Codabar; p2 to p6 are stored for the getter and do not change how pictures are
// decoded.
ImgResult IMGSetCodabar(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return entry::SetSymbology("ScanCoreA", "IMGSetCodabar", "Codabar", p1, p2, p3, p4, p5, p6);
}

ImgResult IMGGetCodablock(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreA", "IMGGetCodablock", "Codablock", p1, p2, p3);
}

ImgResult IMGSetCodablock(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetCodablock", "Codablock", p1, p2, p3);
}

// Each output gets a full 32-bit value, as Get is wide unless told otherwise.
ImgResult IMGGetCode11(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  return entry::Get("ScanCoreA", "IMGGetCode11", "Code11", p1, p2, p3, p4);
}

ImgResult IMGSetCode11(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  return entry::SetSymbology("ScanCoreA", "IMGSetCode11", "Code11", p1, p2, p3, p4);
}

ImgResult IMGGetCode128(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreA", "IMGGetCode128", "Code128", p1, p2, p3);
}

// Can be called during a wait: the switch is looked up for each result, so it applies from the
// next one examined.
ImgResult IMGSetCode128(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetCode128", "Code128", p1, p2, p3);
}

ImgResult IMGGetCode39(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7, DWORD* p8) {
  return entry::Get("ScanCoreA", "IMGGetCode39", "Code39", p1, p2, p3, p4, p5, p6, p7, p8);
}

// An overridden result returns first, so then neither the switch nor the eight stored values
// change.
ImgResult IMGSetCode39(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8) {
  return entry::SetSymbology("ScanCoreA", "IMGSetCode39", "Code39", p1, p2, p3, p4, p5, p6, p7, p8);
}

ImgResult IMGGetCode49(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreA", "IMGGetCode49", "Code49", p1, p2, p3);
}

// Kept under its own key, apart from Code39 and Code93, which the core does decode.
ImgResult IMGSetCode49(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetCode49", "Code49", p1, p2, p3);
}

ImgResult IMGGetCode93(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreA", "IMGGetCode93", "Code93", p1, p2, p3);
}

// Any non-zero p1 switches it on, and the getter gives that same number back, not 1.
ImgResult IMGSetCode93(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetCode93", "Code93", p1, p2, p3);
}

ImgResult IMGGetComposite(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  return entry::Get("ScanCoreA", "IMGGetComposite", "Composite", p1, p2, p3, p4);
}

// Switches the name "Composite" alone; the RSS and EAN13 switches stay as they are.
ImgResult IMGSetComposite(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  return entry::SetSymbology("ScanCoreA", "IMGSetComposite", "Composite", p1, p2, p3, p4);
}

ImgResult IMGGetDataMatrix(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreA", "IMGGetDataMatrix", "DataMatrix", p1, p2, p3);
}

// Each call replaces all three values, so a caller that wants to change one should get the others
// first.
ImgResult IMGSetDataMatrix(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetDataMatrix", "DataMatrix", p1, p2, p3);
}

ImgResult IMGGetDutchPost(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetDutchPost", "DutchPost", p1); }

ImgResult IMGSetDutchPost(DWORD p1) { return entry::SetSymbology("ScanCoreA", "IMGSetDutchPost", "DutchPost", p1); }

ImgResult IMGGetEAN13(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  return entry::Get("ScanCoreA", "IMGGetEAN13", "EAN13", p1, p2, p3, p4, p5, p6);
}

// Applies to results that ZXing reports as EAN13; EAN8, UPCA and UPCE have switches of their own.
ImgResult IMGSetEAN13(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return entry::SetSymbology("ScanCoreA", "IMGSetEAN13", "EAN13", p1, p2, p3, p4, p5, p6);
}

ImgResult IMGGetEAN8(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  return entry::Get("ScanCoreA", "IMGGetEAN8", "EAN8", p1, p2, p3, p4, p5, p6);
}

// The key must match the core's table name exactly, or the switch would not reach the EAN8 reads.
ImgResult IMGSetEAN8(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return entry::SetSymbology("ScanCoreA", "IMGSetEAN8", "EAN8", p1, p2, p3, p4, p5, p6);
}

ImgResult IMGGetIATA(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreA", "IMGGetIATA", "IATA", p1, p2, p3);
}

ImgResult IMGSetIATA(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetIATA", "IATA", p1, p2, p3);
}

// Five outputs for the five values of IMGSetITF, in the same order.
ImgResult IMGGetITF(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5) {
  return entry::Get("ScanCoreA", "IMGGetITF", "ITF", p1, p2, p3, p4, p5);
}

ImgResult IMGSetITF(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  return entry::SetSymbology("ScanCoreA", "IMGSetITF", "ITF", p1, p2, p3, p4, p5);
}

ImgResult IMGGetISBT(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetISBT", "ISBT", p1); }

// Has no bearing on Code128 reads, which follow the "Code128" switch.
ImgResult IMGSetISBT(DWORD p1) { return entry::SetSymbology("ScanCoreA", "IMGSetISBT", "ISBT", p1); }

ImgResult IMGGetMaxicode(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  return entry::Get("ScanCoreA", "IMGGetMaxicode", "Maxicode", p1, p2, p3, p4);
}

// The key is spelled "Maxicode" as in the core's table, not as in ZXing's MaxiCode; names are
// compared with case.
ImgResult IMGSetMaxicode(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  return entry::SetSymbology("ScanCoreA", "IMGSetMaxicode", "Maxicode", p1, p2, p3, p4);
}

ImgResult IMGGetMicroPDF(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreA", "IMGGetMicroPDF", "MicroPDF", p1, p2, p3);
}

// Separate from "PDF417": switching one leaves the other as it was.
ImgResult IMGSetMicroPDF(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetMicroPDF", "MicroPDF", p1, p2, p3);
}

ImgResult IMGGetMSI(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  return entry::Get("ScanCoreA", "IMGGetMSI", "MSI", p1, p2, p3, p4);
}

ImgResult IMGSetMSI(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  return entry::SetSymbology("ScanCoreA", "IMGSetMSI", "MSI", p1, p2, p3, p4);
}

ImgResult IMGGetOCR(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  return entry::Get("ScanCoreA", "IMGGetOCR", "OCR", p1, p2, p3, p4, p5, p6);
}

// OCR is not in the core's table either, so p1 to p6 serve only the getter.
ImgResult IMGSetOCR(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return entry::SetSymbology("ScanCoreA", "IMGSetOCR", "OCR", p1, p2, p3, p4, p5, p6);
}

ImgResult IMGGetPDF417(DWORD* p1, DWORD* p2, DWORD* p3) {
  return entry::Get("ScanCoreA", "IMGGetPDF417", "PDF417", p1, p2, p3);
}

// With p1 zero, a PDF417 in view is skipped and the wait goes on to the next frame.
ImgResult IMGSetPDF417(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetPDF417", "PDF417", p1, p2, p3);
}

ImgResult IMGGetPlanet(DWORD* p1, DWORD* p2) { return entry::Get("ScanCoreA", "IMGGetPlanet", "Planet", p1, p2); }

ImgResult IMGSetPlanet(DWORD p1, DWORD p2) {
  return entry::SetSymbology("ScanCoreA", "IMGSetPlanet", "Planet", p1, p2);
}

ImgResult IMGGetPostnet(DWORD* p1, DWORD* p2) { return entry::Get("ScanCoreA", "IMGGetPostnet", "Postnet", p1, p2); }

ImgResult IMGSetPostnet(DWORD p1, DWORD p2) {
  return entry::SetSymbology("ScanCoreA", "IMGSetPostnet", "Postnet", p1, p2);
}

ImgResult IMGGetQR(DWORD* p1, DWORD* p2, DWORD* p3) { return entry::Get("ScanCoreA", "IMGGetQR", "QR", p1, p2, p3); }

// A disabled QR does not count towards the number of reads that the decode mode asks for.
ImgResult IMGSetQR(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetQR", "QR", p1, p2, p3);
}

ImgResult IMGGetRSS(DWORD* p1, DWORD* p2, DWORD* p3) { return entry::Get("ScanCoreA", "IMGGetRSS", "RSS", p1, p2, p3); }

// One switch for two formats, DataBar and DataBar Expanded.
ImgResult IMGSetRSS(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetRSS", "RSS", p1, p2, p3);
}

ImgResult IMGGetTLC39(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetTLC39", "TLC39", p1); }

// The key is independent of Code39, whose reads go on when this is 0.
ImgResult IMGSetTLC39(DWORD p1) { return entry::SetSymbology("ScanCoreA", "IMGSetTLC39", "TLC39", p1); }

ImgResult IMGGetUPCA(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7) {
  return entry::Get("ScanCoreA", "IMGGetUPCA", "UPCA", p1, p2, p3, p4, p5, p6, p7);
}

// The seven values are stored in argument order, with p1 first as the switch.
ImgResult IMGSetUPCA(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7) {
  return entry::SetSymbology("ScanCoreA", "IMGSetUPCA", "UPCA", p1, p2, p3, p4, p5, p6, p7);
}

ImgResult IMGGetUPCE(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7, DWORD* p8) {
  return entry::Get("ScanCoreA", "IMGGetUPCE", "UPCE", p1, p2, p3, p4, p5, p6, p7, p8);
}

// One value more than UPCA; the getter must list as many outputs, or the last ones would not be
// given back.
ImgResult IMGSetUPCE(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8) {
  return entry::SetSymbology("ScanCoreA", "IMGSetUPCE", "UPCE", p1, p2, p3, p4, p5, p6, p7, p8);
}

ImgResult IMGGetJaPost(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetJaPost", "JaPost", p1); }

ImgResult IMGSetJaPost(DWORD p1) { return entry::SetSymbology("ScanCoreA", "IMGSetJaPost", "JaPost", p1); }

ImgResult IMGGetAimer(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetAimer", "Aimer", p1); }

// Set and not SetSymbology from here on for the device settings: "Aimer" names no symbology, so
// the switches must stay out of it.
ImgResult IMGSetAimer(DWORD p1) { return entry::Set("ScanCoreA", "IMGSetAimer", "Aimer", p1); }

ImgResult IMGGetIllumination(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetIllumination", "Illumination", p1); }

ImgResult IMGSetIllumination(DWORD p1) { return entry::Set("ScanCoreA", "IMGSetIllumination", "Illumination", p1); }

ImgResult IMGGetScanMode(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetScanMode", "ScanMode", p1); }

// Kept only; the wait takes its behaviour from "DecodeMode", not from this key.
ImgResult IMGSetScanMode(DWORD p1) { return entry::Set("ScanCoreA", "IMGSetScanMode", "ScanMode", p1); }

ImgResult IMGGetImagerAPO(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetImagerAPO", "ImagerAPO", p1); }

ImgResult IMGSetImagerAPO(DWORD p1) { return entry::Set("ScanCoreA", "IMGSetImagerAPO", "ImagerAPO", p1); }

ImgResult IMGGetPrintWeight(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetPrintWeight", "PrintWeight", p1); }

ImgResult IMGSetPrintWeight(DWORD p1) { return entry::Set("ScanCoreA", "IMGSetPrintWeight", "PrintWeight", p1); }

ImgResult IMGGetLED(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetLED", "LED", p1); }

// Stores the value and drives no light.
ImgResult IMGSetLED(DWORD p1) { return entry::Set("ScanCoreA", "IMGSetLED", "LED", p1); }

ImgResult IMGGetBuzzer(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetBuzzer", "Buzzer", p1); }

// A read does not consult this value; it is there for IMGGetBuzzer.
ImgResult IMGSetBuzzer(DWORD p1) { return entry::Set("ScanCoreA", "IMGSetBuzzer", "Buzzer", p1); }

ImgResult IMGGetDeliberation(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetDeliberation", "Deliberation", p1); }

// Does not lengthen or shorten a wait, whose times come from its timeout and the frame period.
ImgResult IMGSetDeliberation(DWORD p1) { return entry::Set("ScanCoreA", "IMGSetDeliberation", "Deliberation", p1); }

ImgResult IMGGetVibrator(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetVibrator", "Vibrator", p1); }

ImgResult IMGSetVibrator(DWORD p1) { return entry::Set("ScanCoreA", "IMGSetVibrator", "Vibrator", p1); }

ImgResult IMGGetDecodeWindow(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5) {
  return entry::Get("ScanCoreA", "IMGGetDecodeWindow", "DecodeWindow", p1, p2, p3, p4, p5);
}

// The five values do not crop the picture: the core decodes whole frames.
ImgResult IMGSetDecodeWindow(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  return entry::Set("ScanCoreA", "IMGSetDecodeWindow", "DecodeWindow", p1, p2, p3, p4, p5);
}

ImgResult IMGGetDecodeReverse(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetDecodeReverse", "DecodeReverse", p1); }

// Stored for the getter; the decode hints do not depend on it.
ImgResult IMGSetDecodeReverse(DWORD p1) { return entry::Set("ScanCoreA", "IMGSetDecodeReverse", "DecodeReverse", p1); }

ImgResult IMGGetCode32(DWORD* p1) { return entry::Get("ScanCoreA", "IMGGetCode32", "Code32", p1); }

// Back to SetSymbology, so p1 is a switch as well as a value; Code39 is not affected.
ImgResult IMGSetCode32(DWORD p1) { return entry::SetSymbology("ScanCoreA", "IMGSetCode32", "Code32", p1); }

ImgResult IMGGetHX(DWORD* p1, DWORD* p2, DWORD* p3) { return entry::Get("ScanCoreA", "IMGGetHX", "HX", p1, p2, p3); }

// Switches and stores under "HX", a name the core's table does not hold.
ImgResult IMGSetHX(DWORD p1, DWORD p2, DWORD p3) {
  return entry::SetSymbology("ScanCoreA", "IMGSetHX", "HX", p1, p2, p3);
}

// Takes the same arguments as IMGMakeImageFile but journals under its own name, so an override set
// for one does not answer for the other.
ImgResult TDMakeImageFile(LPCWSTR file, const BYTE* image, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return entry::Nothing("ScanCoreA", "TDMakeImageFile", file, image, p3, p4, p5, p6);
}

}  // extern "C"
