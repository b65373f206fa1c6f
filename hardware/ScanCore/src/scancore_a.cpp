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

ImgResult IMGInit() {
  if (const auto r = entry::Enter("ScanCoreA", "IMGInit")) return *r;
  return 0;
}

ImgResult IMGDeinit() {
  if (const auto r = entry::Enter("ScanCoreA", "IMGDeinit")) return *r;
  return 0;
}

ImgResult IMGConnect() {
  if (const auto r = entry::Enter("ScanCoreA", "IMGConnect")) return *r;
  return 0;
}

ImgResult IMGDisconnect() {
  if (const auto r = entry::Enter("ScanCoreA", "IMGDisconnect")) return *r;
  return 0;
}

ImgResult IMGWaitForDecode(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGWaitForDecode", timeoutMs, text, identifiers, out4, out5, out6, callback)) return *r;
  return entry::Wait(timeoutMs, text, identifiers, callback, 0, 10, 20);
}

ImgResult IMGWaitForDecodeRaw(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGWaitForDecodeRaw", timeoutMs, text, identifiers, out4, out5, out6, callback)) return *r;
  return entry::Wait(timeoutMs, text, identifiers, callback, 0, 10, 20);
}

ImgResult IMGStopDecode() {
  if (const auto r = entry::Enter("ScanCoreA", "IMGStopDecode")) return *r;
  StopDecode();
  return 0;
}

ImgResult IMGGetImage(BYTE* image, DWORD* size, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8, DWORD p9) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetImage", image, size, p3, p4, p5, p6, p7, p8, p9)) return *r;
  return entry::Fill<true>("Image", {size});
}

ImgResult IMGStartStream(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGStartStream", p1, p2, p3, p4, p5, p6)) return *r;
  return 0;
}

ImgResult IMGGetStreamData(BYTE* buffer, DWORD* size) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetStreamData", buffer, size)) return *r;
  return entry::Fill<true>("StreamData", {size});
}

ImgResult IMGStopStream() {
  if (const auto r = entry::Enter("ScanCoreA", "IMGStopStream")) return *r;
  return 0;
}

ImgResult IMGCaptureSign(BYTE* image, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGCaptureSign", image, p2, p3, p4, p5, p6, p7, p8)) return *r;
  return 0;
}

ImgResult IMGAimerOn(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGAimerOn", p1)) return *r;
  return 0;
}

ImgResult IMGIlluminationOn(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGIlluminationOn", p1)) return *r;
  return 0;
}

ImgResult IMGSaveConfigFile(LPCWSTR path) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSaveConfigFile", path)) return *r;
  return 0;
}

ImgResult IMGLoadConfigFile(LPCWSTR path) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGLoadConfigFile", path)) return *r;
  return 0;
}

ImgResult IMGMakeImageFile(LPCWSTR file, const BYTE* image, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGMakeImageFile", file, image, p3, p4, p5, p6)) return *r;
  return 0;
}

ImgResult IMGGetDecodeMode(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetDecodeMode", p1, p2, p3)) return *r;
  return entry::Fill<true>("DecodeMode", {p1, p2, p3});
}

ImgResult IMGSetDecodeMode(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetDecodeMode", p1, p2, p3)) return *r;
  return entry::Store("DecodeMode", {p1, p2, p3});
}

ImgResult IMGGetAusPost(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetAusPost", p1)) return *r;
  return entry::Fill<true>("AusPost", {p1});
}

ImgResult IMGSetAusPost(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetAusPost", p1)) return *r;
  Enable("AusPost", p1 != 0);
  return entry::Store("AusPost", {p1});
}

ImgResult IMGGetAztec(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetAztec", p1, p2, p3)) return *r;
  return entry::Fill<true>("Aztec", {p1, p2, p3});
}

ImgResult IMGSetAztec(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetAztec", p1, p2, p3)) return *r;
  Enable("Aztec", p1 != 0);
  return entry::Store("Aztec", {p1, p2, p3});
}

ImgResult IMGGetBPO(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetBPO", p1)) return *r;
  return entry::Fill<true>("BPO", {p1});
}

ImgResult IMGSetBPO(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetBPO", p1)) return *r;
  Enable("BPO", p1 != 0);
  return entry::Store("BPO", {p1});
}

ImgResult IMGGetCanPost(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetCanPost", p1)) return *r;
  return entry::Fill<true>("CanPost", {p1});
}

ImgResult IMGSetCanPost(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetCanPost", p1)) return *r;
  Enable("CanPost", p1 != 0);
  return entry::Store("CanPost", {p1});
}

ImgResult IMGGetCodabar(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetCodabar", p1, p2, p3, p4, p5, p6)) return *r;
  return entry::Fill<true>("Codabar", {p1, p2, p3, p4, p5, p6});
}

ImgResult IMGSetCodabar(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetCodabar", p1, p2, p3, p4, p5, p6)) return *r;
  Enable("Codabar", p1 != 0);
  return entry::Store("Codabar", {p1, p2, p3, p4, p5, p6});
}

ImgResult IMGGetCodablock(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetCodablock", p1, p2, p3)) return *r;
  return entry::Fill<true>("Codablock", {p1, p2, p3});
}

ImgResult IMGSetCodablock(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetCodablock", p1, p2, p3)) return *r;
  Enable("Codablock", p1 != 0);
  return entry::Store("Codablock", {p1, p2, p3});
}

ImgResult IMGGetCode11(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetCode11", p1, p2, p3, p4)) return *r;
  return entry::Fill<true>("Code11", {p1, p2, p3, p4});
}

ImgResult IMGSetCode11(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetCode11", p1, p2, p3, p4)) return *r;
  Enable("Code11", p1 != 0);
  return entry::Store("Code11", {p1, p2, p3, p4});
}

ImgResult IMGGetCode128(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetCode128", p1, p2, p3)) return *r;
  return entry::Fill<true>("Code128", {p1, p2, p3});
}

ImgResult IMGSetCode128(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetCode128", p1, p2, p3)) return *r;
  Enable("Code128", p1 != 0);
  return entry::Store("Code128", {p1, p2, p3});
}

ImgResult IMGGetCode39(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7, DWORD* p8) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetCode39", p1, p2, p3, p4, p5, p6, p7, p8)) return *r;
  return entry::Fill<true>("Code39", {p1, p2, p3, p4, p5, p6, p7, p8});
}

ImgResult IMGSetCode39(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetCode39", p1, p2, p3, p4, p5, p6, p7, p8)) return *r;
  Enable("Code39", p1 != 0);
  return entry::Store("Code39", {p1, p2, p3, p4, p5, p6, p7, p8});
}

ImgResult IMGGetCode49(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetCode49", p1, p2, p3)) return *r;
  return entry::Fill<true>("Code49", {p1, p2, p3});
}

ImgResult IMGSetCode49(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetCode49", p1, p2, p3)) return *r;
  Enable("Code49", p1 != 0);
  return entry::Store("Code49", {p1, p2, p3});
}

ImgResult IMGGetCode93(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetCode93", p1, p2, p3)) return *r;
  return entry::Fill<true>("Code93", {p1, p2, p3});
}

ImgResult IMGSetCode93(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetCode93", p1, p2, p3)) return *r;
  Enable("Code93", p1 != 0);
  return entry::Store("Code93", {p1, p2, p3});
}

ImgResult IMGGetComposite(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetComposite", p1, p2, p3, p4)) return *r;
  return entry::Fill<true>("Composite", {p1, p2, p3, p4});
}

ImgResult IMGSetComposite(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetComposite", p1, p2, p3, p4)) return *r;
  Enable("Composite", p1 != 0);
  return entry::Store("Composite", {p1, p2, p3, p4});
}

ImgResult IMGGetDataMatrix(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetDataMatrix", p1, p2, p3)) return *r;
  return entry::Fill<true>("DataMatrix", {p1, p2, p3});
}

ImgResult IMGSetDataMatrix(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetDataMatrix", p1, p2, p3)) return *r;
  Enable("DataMatrix", p1 != 0);
  return entry::Store("DataMatrix", {p1, p2, p3});
}

ImgResult IMGGetDutchPost(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetDutchPost", p1)) return *r;
  return entry::Fill<true>("DutchPost", {p1});
}

ImgResult IMGSetDutchPost(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetDutchPost", p1)) return *r;
  Enable("DutchPost", p1 != 0);
  return entry::Store("DutchPost", {p1});
}

ImgResult IMGGetEAN13(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetEAN13", p1, p2, p3, p4, p5, p6)) return *r;
  return entry::Fill<true>("EAN13", {p1, p2, p3, p4, p5, p6});
}

ImgResult IMGSetEAN13(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetEAN13", p1, p2, p3, p4, p5, p6)) return *r;
  Enable("EAN13", p1 != 0);
  return entry::Store("EAN13", {p1, p2, p3, p4, p5, p6});
}

ImgResult IMGGetEAN8(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetEAN8", p1, p2, p3, p4, p5, p6)) return *r;
  return entry::Fill<true>("EAN8", {p1, p2, p3, p4, p5, p6});
}

ImgResult IMGSetEAN8(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetEAN8", p1, p2, p3, p4, p5, p6)) return *r;
  Enable("EAN8", p1 != 0);
  return entry::Store("EAN8", {p1, p2, p3, p4, p5, p6});
}

ImgResult IMGGetIATA(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetIATA", p1, p2, p3)) return *r;
  return entry::Fill<true>("IATA", {p1, p2, p3});
}

ImgResult IMGSetIATA(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetIATA", p1, p2, p3)) return *r;
  Enable("IATA", p1 != 0);
  return entry::Store("IATA", {p1, p2, p3});
}

ImgResult IMGGetITF(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetITF", p1, p2, p3, p4, p5)) return *r;
  return entry::Fill<true>("ITF", {p1, p2, p3, p4, p5});
}

ImgResult IMGSetITF(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetITF", p1, p2, p3, p4, p5)) return *r;
  Enable("ITF", p1 != 0);
  return entry::Store("ITF", {p1, p2, p3, p4, p5});
}

ImgResult IMGGetISBT(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetISBT", p1)) return *r;
  return entry::Fill<true>("ISBT", {p1});
}

ImgResult IMGSetISBT(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetISBT", p1)) return *r;
  Enable("ISBT", p1 != 0);
  return entry::Store("ISBT", {p1});
}

ImgResult IMGGetMaxicode(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetMaxicode", p1, p2, p3, p4)) return *r;
  return entry::Fill<true>("Maxicode", {p1, p2, p3, p4});
}

ImgResult IMGSetMaxicode(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetMaxicode", p1, p2, p3, p4)) return *r;
  Enable("Maxicode", p1 != 0);
  return entry::Store("Maxicode", {p1, p2, p3, p4});
}

ImgResult IMGGetMicroPDF(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetMicroPDF", p1, p2, p3)) return *r;
  return entry::Fill<true>("MicroPDF", {p1, p2, p3});
}

ImgResult IMGSetMicroPDF(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetMicroPDF", p1, p2, p3)) return *r;
  Enable("MicroPDF", p1 != 0);
  return entry::Store("MicroPDF", {p1, p2, p3});
}

ImgResult IMGGetMSI(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetMSI", p1, p2, p3, p4)) return *r;
  return entry::Fill<true>("MSI", {p1, p2, p3, p4});
}

ImgResult IMGSetMSI(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetMSI", p1, p2, p3, p4)) return *r;
  Enable("MSI", p1 != 0);
  return entry::Store("MSI", {p1, p2, p3, p4});
}

ImgResult IMGGetOCR(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetOCR", p1, p2, p3, p4, p5, p6)) return *r;
  return entry::Fill<true>("OCR", {p1, p2, p3, p4, p5, p6});
}

ImgResult IMGSetOCR(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetOCR", p1, p2, p3, p4, p5, p6)) return *r;
  Enable("OCR", p1 != 0);
  return entry::Store("OCR", {p1, p2, p3, p4, p5, p6});
}

ImgResult IMGGetPDF417(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetPDF417", p1, p2, p3)) return *r;
  return entry::Fill<true>("PDF417", {p1, p2, p3});
}

ImgResult IMGSetPDF417(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetPDF417", p1, p2, p3)) return *r;
  Enable("PDF417", p1 != 0);
  return entry::Store("PDF417", {p1, p2, p3});
}

ImgResult IMGGetPlanet(DWORD* p1, DWORD* p2) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetPlanet", p1, p2)) return *r;
  return entry::Fill<true>("Planet", {p1, p2});
}

ImgResult IMGSetPlanet(DWORD p1, DWORD p2) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetPlanet", p1, p2)) return *r;
  Enable("Planet", p1 != 0);
  return entry::Store("Planet", {p1, p2});
}

ImgResult IMGGetPostnet(DWORD* p1, DWORD* p2) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetPostnet", p1, p2)) return *r;
  return entry::Fill<true>("Postnet", {p1, p2});
}

ImgResult IMGSetPostnet(DWORD p1, DWORD p2) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetPostnet", p1, p2)) return *r;
  Enable("Postnet", p1 != 0);
  return entry::Store("Postnet", {p1, p2});
}

ImgResult IMGGetQR(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetQR", p1, p2, p3)) return *r;
  return entry::Fill<true>("QR", {p1, p2, p3});
}

ImgResult IMGSetQR(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetQR", p1, p2, p3)) return *r;
  Enable("QR", p1 != 0);
  return entry::Store("QR", {p1, p2, p3});
}

ImgResult IMGGetRSS(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetRSS", p1, p2, p3)) return *r;
  return entry::Fill<true>("RSS", {p1, p2, p3});
}

ImgResult IMGSetRSS(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetRSS", p1, p2, p3)) return *r;
  Enable("RSS", p1 != 0);
  return entry::Store("RSS", {p1, p2, p3});
}

ImgResult IMGGetTLC39(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetTLC39", p1)) return *r;
  return entry::Fill<true>("TLC39", {p1});
}

ImgResult IMGSetTLC39(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetTLC39", p1)) return *r;
  Enable("TLC39", p1 != 0);
  return entry::Store("TLC39", {p1});
}

ImgResult IMGGetUPCA(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetUPCA", p1, p2, p3, p4, p5, p6, p7)) return *r;
  return entry::Fill<true>("UPCA", {p1, p2, p3, p4, p5, p6, p7});
}

ImgResult IMGSetUPCA(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetUPCA", p1, p2, p3, p4, p5, p6, p7)) return *r;
  Enable("UPCA", p1 != 0);
  return entry::Store("UPCA", {p1, p2, p3, p4, p5, p6, p7});
}

ImgResult IMGGetUPCE(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7, DWORD* p8) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetUPCE", p1, p2, p3, p4, p5, p6, p7, p8)) return *r;
  return entry::Fill<true>("UPCE", {p1, p2, p3, p4, p5, p6, p7, p8});
}

ImgResult IMGSetUPCE(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetUPCE", p1, p2, p3, p4, p5, p6, p7, p8)) return *r;
  Enable("UPCE", p1 != 0);
  return entry::Store("UPCE", {p1, p2, p3, p4, p5, p6, p7, p8});
}

ImgResult IMGGetJaPost(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetJaPost", p1)) return *r;
  return entry::Fill<true>("JaPost", {p1});
}

ImgResult IMGSetJaPost(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetJaPost", p1)) return *r;
  Enable("JaPost", p1 != 0);
  return entry::Store("JaPost", {p1});
}

ImgResult IMGGetAimer(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetAimer", p1)) return *r;
  return entry::Fill<true>("Aimer", {p1});
}

ImgResult IMGSetAimer(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetAimer", p1)) return *r;
  return entry::Store("Aimer", {p1});
}

ImgResult IMGGetIllumination(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetIllumination", p1)) return *r;
  return entry::Fill<true>("Illumination", {p1});
}

ImgResult IMGSetIllumination(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetIllumination", p1)) return *r;
  return entry::Store("Illumination", {p1});
}

ImgResult IMGGetScanMode(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetScanMode", p1)) return *r;
  return entry::Fill<true>("ScanMode", {p1});
}

ImgResult IMGSetScanMode(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetScanMode", p1)) return *r;
  return entry::Store("ScanMode", {p1});
}

ImgResult IMGGetImagerAPO(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetImagerAPO", p1)) return *r;
  return entry::Fill<true>("ImagerAPO", {p1});
}

ImgResult IMGSetImagerAPO(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetImagerAPO", p1)) return *r;
  return entry::Store("ImagerAPO", {p1});
}

ImgResult IMGGetPrintWeight(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetPrintWeight", p1)) return *r;
  return entry::Fill<true>("PrintWeight", {p1});
}

ImgResult IMGSetPrintWeight(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetPrintWeight", p1)) return *r;
  return entry::Store("PrintWeight", {p1});
}

ImgResult IMGGetLED(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetLED", p1)) return *r;
  return entry::Fill<true>("LED", {p1});
}

ImgResult IMGSetLED(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetLED", p1)) return *r;
  return entry::Store("LED", {p1});
}

ImgResult IMGGetBuzzer(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetBuzzer", p1)) return *r;
  return entry::Fill<true>("Buzzer", {p1});
}

ImgResult IMGSetBuzzer(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetBuzzer", p1)) return *r;
  return entry::Store("Buzzer", {p1});
}

ImgResult IMGGetDeliberation(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetDeliberation", p1)) return *r;
  return entry::Fill<true>("Deliberation", {p1});
}

ImgResult IMGSetDeliberation(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetDeliberation", p1)) return *r;
  return entry::Store("Deliberation", {p1});
}

ImgResult IMGGetVibrator(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetVibrator", p1)) return *r;
  return entry::Fill<true>("Vibrator", {p1});
}

ImgResult IMGSetVibrator(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetVibrator", p1)) return *r;
  return entry::Store("Vibrator", {p1});
}

ImgResult IMGGetDecodeWindow(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetDecodeWindow", p1, p2, p3, p4, p5)) return *r;
  return entry::Fill<true>("DecodeWindow", {p1, p2, p3, p4, p5});
}

ImgResult IMGSetDecodeWindow(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetDecodeWindow", p1, p2, p3, p4, p5)) return *r;
  return entry::Store("DecodeWindow", {p1, p2, p3, p4, p5});
}

ImgResult IMGGetDecodeReverse(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetDecodeReverse", p1)) return *r;
  return entry::Fill<true>("DecodeReverse", {p1});
}

ImgResult IMGSetDecodeReverse(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetDecodeReverse", p1)) return *r;
  return entry::Store("DecodeReverse", {p1});
}

ImgResult IMGGetCode32(DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetCode32", p1)) return *r;
  return entry::Fill<true>("Code32", {p1});
}

ImgResult IMGSetCode32(DWORD p1) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetCode32", p1)) return *r;
  Enable("Code32", p1 != 0);
  return entry::Store("Code32", {p1});
}

ImgResult IMGGetHX(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGGetHX", p1, p2, p3)) return *r;
  return entry::Fill<true>("HX", {p1, p2, p3});
}

ImgResult IMGSetHX(DWORD p1, DWORD p2, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreA", "IMGSetHX", p1, p2, p3)) return *r;
  Enable("HX", p1 != 0);
  return entry::Store("HX", {p1, p2, p3});
}

ImgResult TDMakeImageFile(LPCWSTR file, const BYTE* image, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  if (const auto r = entry::Enter("ScanCoreA", "TDMakeImageFile", file, image, p3, p4, p5, p6)) return *r;
  return 0;
}

}  // extern "C"
