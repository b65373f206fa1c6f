// ScanCoreB: the imager engine with an interface of its own (TD entries), a 16-bit engine: its
// getters write the low 16 bits of the caller's variables. Symbologies are switched with a
// symbology array of 100 entries. Every entry journals its call.
#include <array>
#include <string>

#include "engine_entry.h"

using namespace kiv::scancore;
using ImgResult = std::int32_t;
using win::BYTE;
using win::DWORD;
using win::LPCWSTR;
using win::WCHAR;
using ImgWaitCallback = entry::Callback;

namespace {

// The symbology array's indexes, by the interface's symbology names.
constexpr std::array<const char*, 33> kIndexes{
    "Aztec", "", "Codabar", "Code11", "Code128", "Code39", "Code49", "Code93", "Composite", "DataMatrix", "EAN8",
    "EAN13", "ITF", "Maxicode", "MicroPDF", "", "PDF417", "Postnet", "QR", "RSS", "UPCA", "UPCE", "UPCE", "ISBT",
    "BPO", "CanPost", "AusPost", "IATA", "Codablock", "JaPost", "Planet", "DutchPost", "MSI"};
// Callers must pass an array of at least this many 32-bit entries, because every one is read. It
// is larger than kIndexes, which names only indexes 0 to 32; entries 33 to 99 can appear in the
// journal but switch nothing.
constexpr std::size_t kArrayEntries = 100;

// Journals the indexes set, then switches them.
ImgResult SwitchSymbologies(const char* entryName, const std::int32_t* symbologies, bool on) {
  // Builds a comma-separated list of the nonzero positions, with no leading comma. If entries 0,
  // 15, 18 and 40 are set, the list is "0,15,18,40", even though 15 has no name and 40 lies past
  // the end of kIndexes, so the journal shows what the caller asked for and not just what takes
  // effect.
  std::string set;
  // The null test is part of the loop condition, so a null array gives an empty list and the call
  // is still journaled. Any nonzero value counts as set, negative ones included.
  for (std::size_t i = 0; symbologies != nullptr && i < kArrayEntries; ++i)
    if (symbologies[i] != 0) set += (set.empty() ? "" : ",") + std::to_string(i);
  // A value from Enter ends the call and becomes its result. This has to stay ahead of the second
  // loop, so that a call ended here leaves every symbology as it was.
  if (const auto r = entry::Enter("ScanCoreB", entryName, set)) return *r;
  // Only named positions reach Enable: of entries 0, 15, 18 and 40, Aztec and QR are switched, 15
  // has an empty name and 40 is out of range. The size test must come before kIndexes[i] is read,
  // as i runs to 99. Positions 21 and 22 both name UPCE, so either one switches it, and setting
  // both repeats the same call. Zero entries are left alone, not switched the other way.
  for (std::size_t i = 0; symbologies != nullptr && i < kArrayEntries; ++i)
    if (symbologies[i] != 0 && i < kIndexes.size() && kIndexes[i][0] != 0) Enable(kIndexes[i], on);
  // Reached for a null or all-zero array too, so a call that switches nothing still returns 0.
  return 0;
}

}  // namespace

extern "C" {

// C linkage keeps this name unmangled and rules out overloads, so the names and parameter lists in
// this block are the binary interface that callers link to. The name literal passed along is typed
// by hand in each entry and has to be kept equal to the function's name for the journal to be
// right.
ImgResult TDConnect() { return entry::Nothing("ScanCoreB", "TDConnect"); }

ImgResult TDDisconnect() { return entry::Nothing("ScanCoreB", "TDDisconnect"); }

// Takes no array and so journals no index list. Following it with TDEnableSymbology leaves just
// the chosen symbologies on, which TDEnableSymbology cannot do alone, since it ignores zero
// entries.
ImgResult TDDisableSymbologyAll() {
  if (const auto r = entry::Enter("ScanCoreB", "TDDisableSymbologyAll")) return *r;
  EnableAll(false);
  return 0;
}

// Adds to what is already on: a zero entry does not turn its symbology off. The array is only
// read, never written.
ImgResult TDEnableSymbology(const std::int32_t* symbologies) { return SwitchSymbologies("TDEnableSymbology", symbologies, true); }

// A nonzero entry here means "switch off". Passing the same array as to TDEnableSymbology
// therefore undoes that call for the named positions, though it also turns off those that were on
// beforehand.
ImgResult TDDisableSymbology(const std::int32_t* symbologies) { return SwitchSymbologies("TDDisableSymbology", symbologies, false); }

// Reads the setting in two steps: the first two values go through Fill, the third is fetched from
// the stored list directly. Fill's result is dropped, so once Enter lets the call through the
// answer is 0.
ImgResult TDGetDecodeMode(DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetDecodeMode", p1, p2, p3)) return *r;
  entry::Fill<false>("DecodeMode", {p1, p2});
  const auto mode = Values("DecodeMode");
  // A plain assignment, so the whole DWORD is written, not just its low half. With stored values
  // 4, 1, 7 the caller gets 7; with fewer than three values stored it gets 0. A null p3 is
  // skipped.
  if (p3 != nullptr) *p3 = mode.size() >= 3 ? mode[2] : 0;
  return 0;
}

// Stores three values under the name that TDGetDecodeMode reads, so the name and the order of the
// values must stay in step between the two.
ImgResult TDSetDecodeMode(DWORD p1, DWORD p2, DWORD p3) {
  return entry::Set("ScanCoreB", "TDSetDecodeMode", "DecodeMode", p1, p2, p3);
}

// Journals all seven arguments, then leaves the wait to entry::Wait. out4, out5 and out6 go no
// further than Enter, so a caller should not expect results in them from this wait.
ImgResult TDWaitForDecode(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  if (const auto r = entry::Enter("ScanCoreB", "TDWaitForDecode", timeoutMs, text, identifiers, out4, out5, out6, callback)) return *r;
  return entry::Wait(timeoutMs, text, identifiers, callback, 0, 10, 20);
}

// Differs from TDWaitForDecode in two ways: the text buffer is handed on as bytes, so its content
// must not be read as WCHAR text, and out6 is passed to the wait as well. The three closing
// numbers are the same in both and should be changed together.
ImgResult TDWaitForDecodeRaw(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  if (const auto r = entry::Enter("ScanCoreB", "TDWaitForDecodeRaw", timeoutMs, text, identifiers, out4, out5, out6, callback)) return *r;
  return entry::WaitRaw(timeoutMs, reinterpret_cast<BYTE*>(text), identifiers, out6, callback, 0, 10, 20);
}

// All fourteen arguments go to entry::Nothing in declaration order. The function itself writes
// neither image nor size.
ImgResult TDGetImage(BYTE* image, DWORD* size, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8, DWORD p9, DWORD p10, DWORD p11, DWORD p12, DWORD p13, DWORD p14) {
  return entry::Nothing("ScanCoreB", "TDGetImage", image, size, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14);
}

// window must point to at least four DWORDs. They are read while the arguments for Enter are being
// prepared, so the pointer has to be valid even when Enter ends the call.
ImgResult TDImageStreamInit(DWORD p1, const DWORD* window, DWORD p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDImageStreamInit", p1, window[0], window[1], window[2], window[3], p3)) return *r;
  return 0;
}

ImgResult TDImageStreamStart() { return entry::Nothing("ScanCoreB", "TDImageStreamStart"); }

ImgResult TDImageStreamRead(BYTE* buffer, DWORD* size) {
  return entry::Nothing("ScanCoreB", "TDImageStreamRead", buffer, size);
}

ImgResult TDImageStreamStop() { return entry::Nothing("ScanCoreB", "TDImageStreamStop"); }

// request must point to at least eight DWORDs, which are journaled by value. Nothing else is done
// with them here: the result is Enter's value if it gives one, otherwise 0.
ImgResult TDStartIntellImgXfer(const DWORD* request) {
  if (const auto r = entry::Enter("ScanCoreB", "TDStartIntellImgXfer", request[0], request[1], request[2], request[3], request[4], request[5], request[6], request[7])) return *r;
  return 0;
}

// The size comes first and by value here, whereas TDGetImage takes the buffer first and the size
// by pointer, so the two argument lists are not interchangeable.
ImgResult TDGetImageData(DWORD size, BYTE* image, DWORD* p3) {
  return entry::Nothing("ScanCoreB", "TDGetImageData", size, image, p3);
}

ImgResult TDMakeImageFile(LPCWSTR file, const BYTE* image, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return entry::Nothing("ScanCoreB", "TDMakeImageFile", file, image, p3, p4, p5, p6);
}

ImgResult TDAimerOn(DWORD p1) { return entry::Nothing("ScanCoreB", "TDAimerOn", p1); }

ImgResult TDLightsOn(DWORD p1) { return entry::Nothing("ScanCoreB", "TDLightsOn", p1); }

// Get covers journaling and filling in one call, which works because both parameters are outputs.
// Getters that also take an input call Enter and Fill separately, so that the input is journaled
// but not filled.
ImgResult TDGetLEDIntensity(DWORD* p1, DWORD* p2) {
  return entry::Get<false>("ScanCoreB", "TDGetLEDIntensity", "LEDIntensity", p1, p2);
}

ImgResult TDSetLEDIntensity(DWORD p1, DWORD p2) {
  return entry::Set("ScanCoreB", "TDSetLEDIntensity", "LEDIntensity", p1, p2);
}

ImgResult TDGetIndicator(DWORD* p1, DWORD* p2) {
  return entry::Get<false>("ScanCoreB", "TDGetIndicator", "Indicator", p1, p2);
}

ImgResult TDSetIndicator(DWORD p1, DWORD p2) { return entry::Set("ScanCoreB", "TDSetIndicator", "Indicator", p1, p2); }

// Uses Get's default template argument, unlike the LEDIntensity and Indicator getters, which pass
// false. Making them look alike would pick a different instantiation.
ImgResult TDGetScanMode(DWORD* p1) { return entry::Get("ScanCoreB", "TDGetScanMode", "ScanMode", p1); }

ImgResult TDSetScanMode(DWORD p1) { return entry::Set("ScanCoreB", "TDSetScanMode", "ScanMode", p1); }

// p1 is an input that is journaled and has no influence on the value returned; the stored weight
// goes to p2 alone.
ImgResult TDGetPrintWeight(DWORD p1, DWORD* p2) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetPrintWeight", p1, p2)) return *r;
  return entry::Fill<false>("PrintWeight", {p2});
}

ImgResult TDSetPrintWeight(DWORD p1) { return entry::Set("ScanCoreB", "TDSetPrintWeight", "PrintWeight", p1); }

// The path goes to entry::Nothing like any other argument; no file is opened and no setting is
// changed in this function.
ImgResult TDLoadConfigFile(LPCWSTR path) { return entry::Nothing("ScanCoreB", "TDLoadConfigFile", path); }

ImgResult TDSaveConfigFile(LPCWSTR path) { return entry::Nothing("ScanCoreB", "TDSaveConfigFile", path); }

// p1 is an input and is only journaled. The two outputs are therefore p2 and p3, while the setter
// names its two values p1 and p2.
ImgResult TDGetDecodeCenteringWindow(DWORD p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetDecodeCenteringWindow", p1, p2, p3)) return *r;
  return entry::Fill<false>("DecodeCenteringWindow", {p2, p3});
}

ImgResult TDSetDecodeCenteringWindow(DWORD p1, DWORD p2) {
  return entry::Set("ScanCoreB", "TDSetDecodeCenteringWindow", "DecodeCenteringWindow", p1, p2);
}

// Pattern for the TDGetSetup entries: "one" is journaled but does not choose what is returned, and
// the outputs are listed in the order of the stored values. Enter comes first, so a call it ends
// leaves the caller's variables untouched. AusPost, BPO, CanPost, DutchPost, ISBT and Japost have
// a getter for one value and no TDSetup counterpart in this interface.
ImgResult TDGetSetupAusPost(DWORD one, DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupAusPost", one, p1)) return *r;
  return entry::Fill<false>("AusPost", {p1});
}

ImgResult TDGetSetupBPO(DWORD one, DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupBPO", one, p1)) return *r;
  return entry::Fill<false>("BPO", {p1});
}

ImgResult TDGetSetupCanPost(DWORD one, DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupCanPost", one, p1)) return *r;
  return entry::Fill<false>("CanPost", {p1});
}

ImgResult TDGetSetupDutchPost(DWORD one, DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupDutchPost", one, p1)) return *r;
  return entry::Fill<false>("DutchPost", {p1});
}

ImgResult TDGetSetupISBT(DWORD one, DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupISBT", one, p1)) return *r;
  return entry::Fill<false>("ISBT", {p1});
}

ImgResult TDGetSetupJapost(DWORD one, DWORD* p1) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupJapost", one, p1)) return *r;
  return entry::Fill<false>("Japost", {p1});
}

// Hands out three values, while TDSetupAztec takes two. The same difference of one runs through
// the symbologies up to IATA25 below, so getter and setter parameters with the same number should
// not be assumed to mean the same thing.
ImgResult TDGetSetupAztec(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupAztec", one, p1, p2, p3)) return *r;
  return entry::Fill<false>("Aztec", {p1, p2, p3});
}

ImgResult TDSetupAztec(DWORD p1, DWORD p2) { return entry::Set("ScanCoreB", "TDSetupAztec", "Aztec", p1, p2); }

ImgResult TDGetSetupCodablock(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupCodablock", one, p1, p2, p3)) return *r;
  return entry::Fill<false>("Codablock", {p1, p2, p3});
}

ImgResult TDSetupCodablock(DWORD p1, DWORD p2) {
  return entry::Set("ScanCoreB", "TDSetupCodablock", "Codablock", p1, p2);
}

ImgResult TDGetSetupCode128(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupCode128", one, p1, p2, p3)) return *r;
  return entry::Fill<false>("Code128", {p1, p2, p3});
}

ImgResult TDSetupCode128(DWORD p1, DWORD p2) { return entry::Set("ScanCoreB", "TDSetupCode128", "Code128", p1, p2); }

ImgResult TDGetSetupCode49(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupCode49", one, p1, p2, p3)) return *r;
  return entry::Fill<false>("Code49", {p1, p2, p3});
}

ImgResult TDSetupCode49(DWORD p1, DWORD p2) { return entry::Set("ScanCoreB", "TDSetupCode49", "Code49", p1, p2); }

ImgResult TDGetSetupCode93(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupCode93", one, p1, p2, p3)) return *r;
  return entry::Fill<false>("Code93", {p1, p2, p3});
}

ImgResult TDSetupCode93(DWORD p1, DWORD p2) { return entry::Set("ScanCoreB", "TDSetupCode93", "Code93", p1, p2); }

ImgResult TDGetSetupDataMatrix(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupDataMatrix", one, p1, p2, p3)) return *r;
  return entry::Fill<false>("DataMatrix", {p1, p2, p3});
}

ImgResult TDSetupDataMatrix(DWORD p1, DWORD p2) {
  return entry::Set("ScanCoreB", "TDSetupDataMatrix", "DataMatrix", p1, p2);
}

ImgResult TDGetSetupMicroPDF(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupMicroPDF", one, p1, p2, p3)) return *r;
  return entry::Fill<false>("MicroPDF", {p1, p2, p3});
}

ImgResult TDSetupMicroPDF(DWORD p1, DWORD p2) { return entry::Set("ScanCoreB", "TDSetupMicroPDF", "MicroPDF", p1, p2); }

ImgResult TDGetSetupPDF417(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupPDF417", one, p1, p2, p3)) return *r;
  return entry::Fill<false>("PDF417", {p1, p2, p3});
}

ImgResult TDSetupPDF417(DWORD p1, DWORD p2) { return entry::Set("ScanCoreB", "TDSetupPDF417", "PDF417", p1, p2); }

ImgResult TDGetSetupQR(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupQR", one, p1, p2, p3)) return *r;
  return entry::Fill<false>("QR", {p1, p2, p3});
}

ImgResult TDSetupQR(DWORD p1, DWORD p2) { return entry::Set("ScanCoreB", "TDSetupQR", "QR", p1, p2); }

ImgResult TDGetSetupRSS(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupRSS", one, p1, p2, p3)) return *r;
  return entry::Fill<false>("RSS", {p1, p2, p3});
}

ImgResult TDSetupRSS(DWORD p1, DWORD p2) { return entry::Set("ScanCoreB", "TDSetupRSS", "RSS", p1, p2); }

// Settings names are separate from the symbology names in kIndexes: the settings are kept under
// "IATA25", while the array switches "IATA". Renaming one does not rename the other.
ImgResult TDGetSetupIATA25(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupIATA25", one, p1, p2, p3)) return *r;
  return entry::Fill<false>("IATA25", {p1, p2, p3});
}

ImgResult TDSetupIATA25(DWORD p1, DWORD p2) { return entry::Set("ScanCoreB", "TDSetupIATA25", "IATA25", p1, p2); }

// Six outputs against five values in TDSetupCodabar. The braces fix the order, so swapping two
// pointers there would swap two settings for the caller without any compile error, all being DWORD
// pointers.
ImgResult TDGetSetupCodabar(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupCodabar", one, p1, p2, p3, p4, p5, p6)) return *r;
  return entry::Fill<false>("Codabar", {p1, p2, p3, p4, p5, p6});
}

ImgResult TDSetupCodabar(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  return entry::Set("ScanCoreB", "TDSetupCodabar", "Codabar", p1, p2, p3, p4, p5);
}

ImgResult TDGetSetupCode11(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupCode11", one, p1, p2, p3, p4)) return *r;
  return entry::Fill<false>("Code11", {p1, p2, p3, p4});
}

ImgResult TDSetupCode11(DWORD p1, DWORD p2, DWORD p3) {
  return entry::Set("ScanCoreB", "TDSetupCode11", "Code11", p1, p2, p3);
}

// Eight outputs against seven inputs in the setter. The parameter list, the Enter call and the
// Fill list each repeat the pointers, so a change to one must be made in all three.
ImgResult TDGetSetupCode39(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7, DWORD* p8) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupCode39", one, p1, p2, p3, p4, p5, p6, p7, p8)) return *r;
  return entry::Fill<false>("Code39", {p1, p2, p3, p4, p5, p6, p7, p8});
}

ImgResult TDSetupCode39(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7) {
  return entry::Set("ScanCoreB", "TDSetupCode39", "Code39", p1, p2, p3, p4, p5, p6, p7);
}

// Works on settings named "CompositeEx"; the switchable symbology at index 8 of kIndexes is
// "Composite".
ImgResult TDGetSetupCompositeEx(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupCompositeEx", one, p1, p2, p3, p4)) return *r;
  return entry::Fill<false>("CompositeEx", {p1, p2, p3, p4});
}

ImgResult TDSetupCompositeEx(DWORD p1, DWORD p2, DWORD p3) {
  return entry::Set("ScanCoreB", "TDSetupCompositeEx", "CompositeEx", p1, p2, p3);
}

ImgResult TDGetSetupMaxicode(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupMaxicode", one, p1, p2, p3, p4)) return *r;
  return entry::Fill<false>("Maxicode", {p1, p2, p3, p4});
}

ImgResult TDSetupMaxicode(DWORD p1, DWORD p2, DWORD p3) {
  return entry::Set("ScanCoreB", "TDSetupMaxicode", "Maxicode", p1, p2, p3);
}

ImgResult TDGetSetupMSI(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupMSI", one, p1, p2, p3, p4)) return *r;
  return entry::Fill<false>("MSI", {p1, p2, p3, p4});
}

ImgResult TDSetupMSI(DWORD p1, DWORD p2, DWORD p3) { return entry::Set("ScanCoreB", "TDSetupMSI", "MSI", p1, p2, p3); }

// Settings are kept under "Int25", a name that does not occur in kIndexes, so this name cannot be
// used to find a position in the symbology array.
ImgResult TDGetSetupInt25(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupInt25", one, p1, p2, p3, p4, p5)) return *r;
  return entry::Fill<false>("Int25", {p1, p2, p3, p4, p5});
}

ImgResult TDSetupInt25(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  return entry::Set("ScanCoreB", "TDSetupInt25", "Int25", p1, p2, p3, p4);
}

ImgResult TDGetSetupEAN13(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupEAN13", one, p1, p2, p3, p4, p5, p6)) return *r;
  return entry::Fill<false>("EAN13", {p1, p2, p3, p4, p5, p6});
}

ImgResult TDSetupEAN13(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  return entry::Set("ScanCoreB", "TDSetupEAN13", "EAN13", p1, p2, p3, p4, p5);
}

ImgResult TDGetSetupEAN8(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupEAN8", one, p1, p2, p3, p4, p5, p6)) return *r;
  return entry::Fill<false>("EAN8", {p1, p2, p3, p4, p5, p6});
}

ImgResult TDSetupEAN8(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  return entry::Set("ScanCoreB", "TDSetupEAN8", "EAN8", p1, p2, p3, p4, p5);
}

ImgResult TDGetSetupUPCA(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupUPCA", one, p1, p2, p3, p4, p5, p6, p7)) return *r;
  return entry::Fill<false>("UPCA", {p1, p2, p3, p4, p5, p6, p7});
}

ImgResult TDSetupUPCA(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return entry::Set("ScanCoreB", "TDSetupUPCA", "UPCA", p1, p2, p3, p4, p5, p6);
}

// The longest getter, with nine outputs against seven values in TDSetupUPCE, a difference of two
// where most pairs differ by one. One set of settings serves UPCE, although the symbology array
// has two positions for it.
ImgResult TDGetSetupUPCE(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7, DWORD* p8, DWORD* p9) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupUPCE", one, p1, p2, p3, p4, p5, p6, p7, p8, p9)) return *r;
  return entry::Fill<false>("UPCE", {p1, p2, p3, p4, p5, p6, p7, p8, p9});
}

ImgResult TDSetupUPCE(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7) {
  return entry::Set("ScanCoreB", "TDSetupUPCE", "UPCE", p1, p2, p3, p4, p5, p6, p7);
}

ImgResult TDGetSetupPlanet(DWORD one, DWORD* p1, DWORD* p2) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupPlanet", one, p1, p2)) return *r;
  return entry::Fill<false>("Planet", {p1, p2});
}

// Takes a single value, while TDGetSetupPlanet hands out two; Postnet is laid out the same way.
ImgResult TDSetupPlanet(DWORD p1) { return entry::Set("ScanCoreB", "TDSetupPlanet", "Planet", p1); }

ImgResult TDGetSetupPostnet(DWORD one, DWORD* p1, DWORD* p2) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupPostnet", one, p1, p2)) return *r;
  return entry::Fill<false>("Postnet", {p1, p2});
}

ImgResult TDSetupPostnet(DWORD p1) { return entry::Set("ScanCoreB", "TDSetupPostnet", "Postnet", p1); }

// Getter and setter both deal in six values here, as they do for Mesa, unlike the symbology pairs
// above. OCR has no position in kIndexes, so the symbology array cannot switch it.
ImgResult TDGetSetupOCR(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupOCR", one, p1, p2, p3, p4, p5, p6)) return *r;
  return entry::Fill<false>("OCR", {p1, p2, p3, p4, p5, p6});
}

ImgResult TDSetupOCR(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return entry::Set("ScanCoreB", "TDSetupOCR", "OCR", p1, p2, p3, p4, p5, p6);
}

// Mesa, like OCR, has no position in kIndexes, so within this interface it is reached by name
// through this getter and TDSetupMesa, not through the symbology array.
ImgResult TDGetSetupMesa(DWORD one, DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  if (const auto r = entry::Enter("ScanCoreB", "TDGetSetupMesa", one, p1, p2, p3, p4, p5, p6)) return *r;
  return entry::Fill<false>("Mesa", {p1, p2, p3, p4, p5, p6});
}

ImgResult TDSetupMesa(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return entry::Set("ScanCoreB", "TDSetupMesa", "Mesa", p1, p2, p3, p4, p5, p6);
}

}  // extern "C"
