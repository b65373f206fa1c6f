// PictorLib's exports: each function goes to the adapter of the terminal's engine when that
// engine type offers it; 16 from any adapter reaches the caller as -6. Callers bind by ordinal.
#include <array>

#include "adapters.h"
#include "engine.h"
#include "platform/process/module.h"

using namespace kiv::pictorlib;

namespace {

// Says which engine types offer one export. The A types differ among themselves and need a bit
// each, while B and C stand for one type each and need one flag. 0x1F18 has bits 3, 4 and 8 to 12
// set, which are the types AdapterOf sends to A. 0x1F08 leaves out type 4, 0x0210 keeps only 4 and
// 9, 0x0200 only 9, and 0x1600 keeps 9, 10 and 12.
struct Availability {
  // Offered does not read this, since it finds the row by position; the number lets a reader check
  // that the row stands in its place.
  std::uint16_t ordinal;
  std::uint16_t aTypes;  // bit n: engine type n (a ScanCoreA type) offers it
  bool b;                // engine type 5
  bool c;                // engine type 7
};

// Row n - 1 belongs to ordinal n, so rows must not be sorted, dropped or inserted in the middle; a
// new export goes at the end and the array size grows with it. A clear bit or false flag wins over
// the export's own lambda, which then does not run. Turning a feature on for an engine therefore
// takes both the row and a lambda that calls the engine.
constexpr std::array<Availability, 117> kAvailability{{
    {1, 0x1F18, false, false},  // IMGInit
    {2, 0x1F18, false, false},  // IMGDeinit
    {3, 0x1F18, true, true},  // IMGConnect
    {4, 0x1F18, true, true},  // IMGDisconnect
    {5, 0x1F18, true, true},  // IMGWaitForDecode
    {6, 0x1F18, true, true},  // IMGWaitForDecodeRaw
    {7, 0x1F18, false, true},  // IMGStopDecode
    {8, 0x1F18, true, false},  // IMGGetImage
    {9, 0x1F18, true, false},  // IMGStartStream
    {10, 0x1F18, true, false},  // IMGGetStreamData
    {11, 0x1F18, true, false},  // IMGStopStream
    {12, 0x1F18, true, false},  // IMGCaptureSign
    {13, 0x1F18, true, false},  // IMGAimerOn
    {14, 0x1F18, true, false},  // IMGIlluminationOn
    {15, 0x1F18, true, true},  // IMGSaveConfigFile
    {16, 0x1F18, true, true},  // IMGLoadConfigFile
    {17, 0x1F18, true, false},  // IMGMakeImageFile
    {18, 0x1F18, true, false},  // IMGGetDecodeMode
    {19, 0x1F18, true, false},  // IMGSetDecodeMode
    {20, 0x1F08, true, false},  // IMGGetAusPost
    {21, 0x1F08, true, false},  // IMGSetAusPost
    {22, 0x1F08, true, false},  // IMGGetAztec
    {23, 0x1F08, true, false},  // IMGSetAztec
    {24, 0x1F08, true, false},  // IMGGetBPO
    {25, 0x1F08, true, false},  // IMGSetBPO
    {26, 0x1F08, true, false},  // IMGGetCanPost
    {27, 0x1F08, true, false},  // IMGSetCanPost
    {28, 0x1F18, true, false},  // IMGGetCodabar
    {29, 0x1F18, true, false},  // IMGSetCodabar
    {30, 0x1F18, true, false},  // IMGGetCodablock
    {31, 0x1F18, true, false},  // IMGSetCodablock
    {32, 0x1F18, true, false},  // IMGGetCode11
    {33, 0x1F18, true, false},  // IMGSetCode11
    {34, 0x1F18, true, false},  // IMGGetCode128
    {35, 0x1F18, true, false},  // IMGSetCode128
    {36, 0x1F18, true, false},  // IMGGetCode39
    {37, 0x1F18, true, false},  // IMGSetCode39
    {38, 0x1F18, true, false},  // IMGGetCode49
    {39, 0x1F18, true, false},  // IMGSetCode49
    {40, 0x1F18, true, false},  // IMGGetCode93
    {41, 0x1F18, true, false},  // IMGSetCode93
    {42, 0x1F18, true, false},  // IMGGetComposite
    {43, 0x1F18, true, false},  // IMGSetComposite
    {44, 0x1F08, true, true},  // IMGGetDataMatrix
    {45, 0x1F08, true, true},  // IMGSetDataMatrix
    {46, 0x1F08, true, false},  // IMGGetDutchPost
    {47, 0x1F08, true, false},  // IMGSetDutchPost
    {48, 0x1F18, true, false},  // IMGGetEAN13
    {49, 0x1F18, true, false},  // IMGSetEAN13
    {50, 0x1F18, true, false},  // IMGGetEAN8
    {51, 0x1F18, true, false},  // IMGSetEAN8
    {52, 0x1F18, true, false},  // IMGGetIATA
    {53, 0x1F18, true, false},  // IMGSetIATA
    {54, 0x1F18, true, false},  // IMGGetITF
    {55, 0x1F18, true, false},  // IMGSetITF
    {56, 0x1F18, true, false},  // IMGGetISBT
    {57, 0x1F18, true, false},  // IMGSetISBT
    {58, 0x1F08, true, false},  // IMGGetMaxicode
    {59, 0x1F08, true, false},  // IMGSetMaxicode
    {60, 0x1F18, true, false},  // IMGGetMicroPDF
    {61, 0x1F18, true, false},  // IMGSetMicroPDF
    {62, 0x1F18, true, false},  // IMGGetMSI
    {63, 0x1F18, true, false},  // IMGSetMSI
    {64, 0x1F08, true, false},  // IMGGetOCR
    {65, 0x1F08, true, false},  // IMGSetOCR
    {66, 0x1F18, true, true},  // IMGGetPDF417
    {67, 0x1F18, true, true},  // IMGSetPDF417
    {68, 0x1F08, true, false},  // IMGGetPlanet
    {69, 0x1F08, true, false},  // IMGSetPlanet
    {70, 0x1F08, true, false},  // IMGGetPostnet
    {71, 0x1F08, true, false},  // IMGSetPostnet
    {72, 0x1F08, true, true},  // IMGGetQR
    {73, 0x1F08, true, true},  // IMGSetQR
    {74, 0x1F18, true, false},  // IMGGetRSS
    {75, 0x1F18, true, false},  // IMGSetRSS
    {76, 0x1F18, false, false},  // IMGGetTLC39
    {77, 0x1F18, false, false},  // IMGSetTLC39
    {78, 0x1F18, true, false},  // IMGGetUPCA
    {79, 0x1F18, true, false},  // IMGSetUPCA
    {80, 0x1F18, true, false},  // IMGGetUPCE
    {81, 0x1F18, true, false},  // IMGSetUPCE
    {82, 0x0000, true, false},  // IMGGetMesa
    {83, 0x0000, true, false},  // IMGSetMesa
    {84, 0x0200, true, false},  // IMGGetJaPost
    {85, 0x0200, true, false},  // IMGSetJaPost
    {86, 0x1F18, true, false},  // IMGGetAimer
    {87, 0x1F18, true, false},  // IMGSetAimer
    {88, 0x1F18, true, false},  // IMGGetIllumination
    {89, 0x1F18, true, false},  // IMGSetIllumination
    {90, 0x1F18, true, false},  // IMGGetScanMode
    {91, 0x1F18, true, false},  // IMGSetScanMode
    {92, 0x1F18, false, false},  // IMGGetImagerAPO
    {93, 0x1F18, false, false},  // IMGSetImagerAPO
    {94, 0x1F18, true, false},  // IMGGetPrintWeight
    {95, 0x1F18, true, false},  // IMGSetPrintWeight
    {96, 0x1F18, true, true},  // IMGGetLED
    {97, 0x1F18, true, true},  // IMGSetLED
    {98, 0x1F18, true, true},  // IMGGetBuzzer
    {99, 0x1F18, true, true},  // IMGSetBuzzer
    {100, 0x1F18, false, true},  // IMGGetDeliberation
    {101, 0x1F18, false, true},  // IMGSetDeliberation
    {102, 0x0210, false, true},  // IMGGetVibrator
    {103, 0x0210, false, true},  // IMGSetVibrator
    {104, 0x0000, true, false},  // IMGGetDecodeCenteringWindow
    {105, 0x0000, true, false},  // IMGSetDecodeCenteringWindow
    {106, 0x0000, false, true},  // IMGGetDecodePreview
    {107, 0x0000, false, true},  // IMGSetDecodePreview
    {108, 0x0000, false, true},  // IMGStartPreview
    {109, 0x0000, false, true},  // IMGStopPreview
    {110, 0x1600, false, false},  // IMGGetDecodeWindow
    {111, 0x1600, false, false},  // IMGSetDecodeWindow
    {112, 0x1600, false, false},  // IMGGetDecodeReverse
    {113, 0x1600, false, false},  // IMGSetDecodeReverse
    {114, 0x1600, false, false},  // IMGGetCode32
    {115, 0x1600, false, false},  // IMGSetCode32
    {116, 0x1600, false, false},  // IMGGetHX
    {117, 0x1600, false, false},  // IMGSetHX
}};

// The ordinal must be 1 to 117, as it indexes the table directly. The shift is reached only for
// A's types, at most 12, so the bit lies within the 16-bit mask. Ordinal 22 on type 4 gives 0x1F08
// & 0x0010 = 0, not offered; on type 8 it gives 0x1F08 & 0x0100 = 0x0100, offered. Type 0, which
// has no adapter, ends in the default.
bool Offered(std::uint16_t ordinal, std::uint32_t type) {
  const Availability& row = kAvailability[ordinal - 1];
  switch (AdapterOf(type)) {
    case Adapter::A: return (row.aTypes & (1u << type)) != 0;
    case Adapter::B: return row.b;
    case Adapter::C: return row.c;
    default: return false;
  }
}

// Each export passes its ordinal and one callable per adapter, in the order A, B, C; at most one
// of them runs, and it runs before Dispatch returns. That is why the lambdas may capture the
// export's parameters and locals by reference. The ordinal is a plain number at each call, so it
// must agree with both tables: a wrong one would test another export's row and still compile.
template <class A, class B, class C>
ImgResult Dispatch(std::uint16_t ordinal, A a, B b, C c) {
  // The first call to reach this point pays for the registry lookup and the library load; later
  // calls reuse the result.
  const Engine& engine = CurrentEngine();
  // Both tests are needed: a type can be set while its library failed to load, and a loaded engine
  // can lack this feature. In either case no callable runs, so output parameters keep the values
  // the caller put there.
  if (engine.module == 0 || !Offered(ordinal, engine.type)) return kUnavailable;
  ImgResult r = kUnavailable;
  switch (AdapterOf(engine.type)) {
    case Adapter::A: r = a(); break;
    case Adapter::B: r = b(); break;
    case Adapter::C: r = c(); break;
    default: break;
  }
  // A result of 0 comes back as 0 and other codes pass unchanged, but after 16 has become -6 the
  // caller cannot tell it from an export that is not offered or an engine entry that is missing.
  return r == 16 ? kUnavailable : r;
}

}  // namespace

extern "C" {

// Pairs each ordinal with its exported name and ends with a row of 0 and null. The same numbers
// stand in kAvailability and in the Dispatch calls, so all three places change together, and a
// number already in use must keep its function because callers hold the number, not the name. The
// extern is needed since a const array at namespace scope would otherwise be local to this source
// file.
extern const kiv::module::ExportOrdinal KivExportOrdinals[] = {
    {1, "IMGInit"},
    {2, "IMGDeinit"},
    {3, "IMGConnect"},
    {4, "IMGDisconnect"},
    {5, "IMGWaitForDecode"},
    {6, "IMGWaitForDecodeRaw"},
    {7, "IMGStopDecode"},
    {8, "IMGGetImage"},
    {9, "IMGStartStream"},
    {10, "IMGGetStreamData"},
    {11, "IMGStopStream"},
    {12, "IMGCaptureSign"},
    {13, "IMGAimerOn"},
    {14, "IMGIlluminationOn"},
    {15, "IMGSaveConfigFile"},
    {16, "IMGLoadConfigFile"},
    {17, "IMGMakeImageFile"},
    {18, "IMGGetDecodeMode"},
    {19, "IMGSetDecodeMode"},
    {20, "IMGGetAusPost"},
    {21, "IMGSetAusPost"},
    {22, "IMGGetAztec"},
    {23, "IMGSetAztec"},
    {24, "IMGGetBPO"},
    {25, "IMGSetBPO"},
    {26, "IMGGetCanPost"},
    {27, "IMGSetCanPost"},
    {28, "IMGGetCodabar"},
    {29, "IMGSetCodabar"},
    {30, "IMGGetCodablock"},
    {31, "IMGSetCodablock"},
    {32, "IMGGetCode11"},
    {33, "IMGSetCode11"},
    {34, "IMGGetCode128"},
    {35, "IMGSetCode128"},
    {36, "IMGGetCode39"},
    {37, "IMGSetCode39"},
    {38, "IMGGetCode49"},
    {39, "IMGSetCode49"},
    {40, "IMGGetCode93"},
    {41, "IMGSetCode93"},
    {42, "IMGGetComposite"},
    {43, "IMGSetComposite"},
    {44, "IMGGetDataMatrix"},
    {45, "IMGSetDataMatrix"},
    {46, "IMGGetDutchPost"},
    {47, "IMGSetDutchPost"},
    {48, "IMGGetEAN13"},
    {49, "IMGSetEAN13"},
    {50, "IMGGetEAN8"},
    {51, "IMGSetEAN8"},
    {52, "IMGGetIATA"},
    {53, "IMGSetIATA"},
    {54, "IMGGetITF"},
    {55, "IMGSetITF"},
    {56, "IMGGetISBT"},
    {57, "IMGSetISBT"},
    {58, "IMGGetMaxicode"},
    {59, "IMGSetMaxicode"},
    {60, "IMGGetMicroPDF"},
    {61, "IMGSetMicroPDF"},
    {62, "IMGGetMSI"},
    {63, "IMGSetMSI"},
    {64, "IMGGetOCR"},
    {65, "IMGSetOCR"},
    {66, "IMGGetPDF417"},
    {67, "IMGSetPDF417"},
    {68, "IMGGetPlanet"},
    {69, "IMGSetPlanet"},
    {70, "IMGGetPostnet"},
    {71, "IMGSetPostnet"},
    {72, "IMGGetQR"},
    {73, "IMGSetQR"},
    {74, "IMGGetRSS"},
    {75, "IMGSetRSS"},
    {76, "IMGGetTLC39"},
    {77, "IMGSetTLC39"},
    {78, "IMGGetUPCA"},
    {79, "IMGSetUPCA"},
    {80, "IMGGetUPCE"},
    {81, "IMGSetUPCE"},
    {82, "IMGGetMesa"},
    {83, "IMGSetMesa"},
    {84, "IMGGetJaPost"},
    {85, "IMGSetJaPost"},
    {86, "IMGGetAimer"},
    {87, "IMGSetAimer"},
    {88, "IMGGetIllumination"},
    {89, "IMGSetIllumination"},
    {90, "IMGGetScanMode"},
    {91, "IMGSetScanMode"},
    {92, "IMGGetImagerAPO"},
    {93, "IMGSetImagerAPO"},
    {94, "IMGGetPrintWeight"},
    {95, "IMGSetPrintWeight"},
    {96, "IMGGetLED"},
    {97, "IMGSetLED"},
    {98, "IMGGetBuzzer"},
    {99, "IMGSetBuzzer"},
    {100, "IMGGetDeliberation"},
    {101, "IMGSetDeliberation"},
    {102, "IMGGetVibrator"},
    {103, "IMGSetVibrator"},
    {104, "IMGGetDecodeCenteringWindow"},
    {105, "IMGSetDecodeCenteringWindow"},
    {106, "IMGGetDecodePreview"},
    {107, "IMGSetDecodePreview"},
    {108, "IMGStartPreview"},
    {109, "IMGStopPreview"},
    {110, "IMGGetDecodeWindow"},
    {111, "IMGSetDecodeWindow"},
    {112, "IMGGetDecodeReverse"},
    {113, "IMGSetDecodeReverse"},
    {114, "IMGGetCode32"},
    {115, "IMGSetCode32"},
    {116, "IMGGetHX"},
    {117, "IMGSetHX"},
    {0, nullptr},
};

// Types 5 and 7 do not offer this, so callers get -6 there although IMGConnect is offered on both;
// the -6 says nothing about the state of the engine. The two lambdas returning kUnavailable exist
// because Dispatch takes one callable per adapter, and the table ends the call before they run.
ImgResult IMGInit() {
  return Dispatch(1, [&] { return a::Same<>(u"IMGInit"); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// As with IMGInit, types 5 and 7 answer -6 without a call into the engine. Type 7 has its
// IMGDeinit entry reached through IMGDisconnect instead.
ImgResult IMGDeinit() {
  return Dispatch(2, [&] { return a::Same<>(u"IMGDeinit"); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// On type 7 a connect is served by the engine's IMGInit entry, and since the export IMGInit is not
// offered there, this is the export that leads to it. Type 5 goes through b::Connect, not straight
// to a named entry.
ImgResult IMGConnect() {
  return Dispatch(3, [&] { return a::Same<>(u"IMGConnect"); },
                  [&] { return b::Connect(); },
                  [&] { return c::Same<>(u"IMGInit"); });
}

// Counterpart of IMGConnect on each adapter, to be changed together with it: type 7 pairs IMGInit
// with IMGDeinit, and type 5 ends with the TDDisconnect entry.
ImgResult IMGDisconnect() {
  return Dispatch(4, [&] { return a::Same<>(u"IMGDisconnect"); },
                  [&] { return CallEntry<>(u"TDDisconnect"); },
                  [&] { return c::Same<>(u"IMGDeinit"); });
}

// The type list given to CallEntry is the signature the looked-up entry is cast to. No compiler
// check ties it to the engine, so a wrong type there would pass the entry wrong arguments at run
// time. The types are not deduced from the arguments either, so a plain number is converted to the
// listed type. On type 5 only out6 goes through b::Zeroed; the other arguments and the callback
// are passed as they came.
ImgResult IMGWaitForDecode(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  return Dispatch(5, [&] { return a::Same<DWORD, WCHAR*, BYTE*, void*, void*, DWORD*, ImgWaitCallback>(u"IMGWaitForDecode", timeoutMs, text, identifiers, out4, out5, out6, callback); },
                  [&] { return CallEntry<DWORD, WCHAR*, BYTE*, void*, void*, DWORD*, ImgWaitCallback>(u"TDWaitForDecode", timeoutMs, text, identifiers, out4, out5, b::Zeroed(out6), callback); },
                  [&] { return c::Same<DWORD, WCHAR*, BYTE*, void*, void*, DWORD*, ImgWaitCallback>(u"IMGWaitForDecode", timeoutMs, text, identifiers, out4, out5, out6, callback); });
}

// Takes the same parameters and handles them the same way as IMGWaitForDecode, so a change to one
// signature belongs in both. On type 5 the entry is TDWaitForDecodeRaw.
ImgResult IMGWaitForDecodeRaw(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback) {
  return Dispatch(6, [&] { return a::Same<DWORD, WCHAR*, BYTE*, void*, void*, DWORD*, ImgWaitCallback>(u"IMGWaitForDecodeRaw", timeoutMs, text, identifiers, out4, out5, out6, callback); },
                  [&] { return CallEntry<DWORD, WCHAR*, BYTE*, void*, void*, DWORD*, ImgWaitCallback>(u"TDWaitForDecodeRaw", timeoutMs, text, identifiers, out4, out5, b::Zeroed(out6), callback); },
                  [&] { return c::Same<DWORD, WCHAR*, BYTE*, void*, void*, DWORD*, ImgWaitCallback>(u"IMGWaitForDecodeRaw", timeoutMs, text, identifiers, out4, out5, out6, callback); });
}

// On type 5 this answers -6 and the engine is told nothing, so a caller that needs to break off a
// wait cannot count on it there.
ImgResult IMGStopDecode() {
  return Dispatch(7, [&] { return a::Same<>(u"IMGStopDecode"); },
                  [&] { return kUnavailable; },
                  [&] { return c::Same<>(u"IMGStopDecode"); });
}

// Type 5 takes more arguments in a different order. p4 goes before p3, a fixed 8 stands between p7
// and p8, p8 is translated by b::ImageOptionToEngine, and 5, 20, 0, 0 close the list. With p3 = 1
// and p4 = 2 the entry gets b::Low(2) first and b::Low(1) after it. Nine arguments so become
// fourteen, and the type list must name all fourteen or the call does not compile.
ImgResult IMGGetImage(BYTE* image, DWORD* size, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8, DWORD p9) {
  return Dispatch(8, [&] { return a::Same<BYTE*, DWORD*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGGetImage", image, size, p3, p4, p5, p6, p7, p8, p9); },
                  [&] { return CallEntry<BYTE*, DWORD*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"TDGetImage", image, size, b::Low(p4), b::Low(p3), b::Low(p5), b::Low(p6), b::Low(p7), 8, b::ImageOptionToEngine(p8), b::Low(p9), 5, 20, 0, 0); },
                  [&] { return kUnavailable; });
}

// The three stream exports are offered on the same types, the A types and type 5, so a type that
// lacks one lacks them all. On type 5 the start goes through b::StartStream with the six arguments
// unchanged, while reading and stopping are plain entry calls.
ImgResult IMGStartStream(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return Dispatch(9, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGStartStream", p1, p2, p3, p4, p5, p6); },
                  [&] { return b::StartStream(p1, p2, p3, p4, p5, p6); },
                  [&] { return kUnavailable; });
}

// On type 5 the entry is TDImageStreamRead. Both pointers go to it as they are, so what size must
// hold before the call and holds after it is the engine's rule, not one set here.
ImgResult IMGGetStreamData(BYTE* buffer, DWORD* size) {
  return Dispatch(10, [&] { return a::Same<BYTE*, DWORD*>(u"IMGGetStreamData", buffer, size); },
                  [&] { return CallEntry<BYTE*, DWORD*>(u"TDImageStreamRead", buffer, size); },
                  [&] { return kUnavailable; });
}

// On type 5 TDImageStreamStop is called whether or not a stream was started, since no state is
// kept here; the answer in that case is the engine's own.
ImgResult IMGStopStream() {
  return Dispatch(11, [&] { return a::Same<>(u"IMGStopStream"); },
                  [&] { return CallEntry<>(u"TDImageStreamStop"); },
                  [&] { return kUnavailable; });
}

// Type 5 goes through b::CaptureSign with all eight arguments unchanged and in order. Type 7
// answers -6 and leaves image untouched.
ImgResult IMGCaptureSign(BYTE* image, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8) {
  return Dispatch(12, [&] { return a::Same<BYTE*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGCaptureSign", image, p2, p3, p4, p5, p6, p7, p8); },
                  [&] { return b::CaptureSign(image, p2, p3, p4, p5, p6, p7, p8); },
                  [&] { return kUnavailable; });
}

// On type 5 p1 goes unchanged to TDAimerOn. IMGSetAimer is a separate path there and works with
// the LED intensity entries, so a change to one does not carry over to the other.
ImgResult IMGAimerOn(DWORD p1) {
  return Dispatch(13, [&] { return a::Same<DWORD>(u"IMGAimerOn", p1); },
                  [&] { return CallEntry<DWORD>(u"TDAimerOn", p1); },
                  [&] { return kUnavailable; });
}

// The type 5 entry does not follow the export's name: it is TDLightsOn. The string is what the
// lookup uses, so it must stay as it is even if the export is renamed.
ImgResult IMGIlluminationOn(DWORD p1) {
  return Dispatch(14, [&] { return a::Same<DWORD>(u"IMGIlluminationOn", p1); },
                  [&] { return CallEntry<DWORD>(u"TDLightsOn", p1); },
                  [&] { return kUnavailable; });
}

// Offered on each type that has an adapter. On type 5 the path pointer goes to TDSaveConfigFile as
// the caller gave it, with no test for null or for an empty path before the call.
ImgResult IMGSaveConfigFile(LPCWSTR path) {
  return Dispatch(15, [&] { return a::Same<LPCWSTR>(u"IMGSaveConfigFile", path); },
                  [&] { return CallEntry<LPCWSTR>(u"TDSaveConfigFile", path); },
                  [&] { return c::Same<LPCWSTR>(u"IMGSaveConfigFile", path); });
}

// Has the same row values as IMGSaveConfigFile, so no engine type is offered the saving of a file
// without the loading of one. Type 5 uses TDLoadConfigFile.
ImgResult IMGLoadConfigFile(LPCWSTR path) {
  return Dispatch(16, [&] { return a::Same<LPCWSTR>(u"IMGLoadConfigFile", path); },
                  [&] { return CallEntry<LPCWSTR>(u"TDLoadConfigFile", path); },
                  [&] { return c::Same<LPCWSTR>(u"IMGLoadConfigFile", path); });
}

// On the A types as on type 5 the entry asked for is TDMakeImageFile, and p5 is the one number
// that goes through b::Low. Type 7 answers -6, so no file is asked for there.
ImgResult IMGMakeImageFile(LPCWSTR file, const BYTE* image, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return Dispatch(17, [&] { return a::Same<LPCWSTR, const BYTE*, DWORD, DWORD, DWORD, DWORD>(u"TDMakeImageFile", file, image, p3, p4, b::Low(p5), p6); },
                  [&] { return CallEntry<LPCWSTR, const BYTE*, DWORD, DWORD, DWORD, DWORD>(u"TDMakeImageFile", file, image, p3, p4, b::Low(p5), p6); },
                  [&] { return kUnavailable; });
}

// On type 5 p1 and p2 go through b::Zeroed and p3 does not, just as IMGSetDecodeMode puts p1 and
// p2 through b::Low but not p3. A change to how one parameter is treated should be made in both.
ImgResult IMGGetDecodeMode(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(18, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetDecodeMode", p1, p2, p3); },
                  [&] { return CallEntry<DWORD*, DWORD*, DWORD*>(u"TDGetDecodeMode", b::Zeroed(p1), b::Zeroed(p2), p3); },
                  [&] { return kUnavailable; });
}

// The three values keep the caller's order on type 5. No number for a symbology goes with them, so
// this calls its entry directly where the symbology setters below use b::SetSymbology.
ImgResult IMGSetDecodeMode(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(19, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetDecodeMode", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD, DWORD>(u"TDSetDecodeMode", b::Low(p1), b::Low(p2), p3); },
                  [&] { return kUnavailable; });
}

// Shows the pattern of the symbology getters on type 5: the TDGetSetup entry takes a DWORD of 1
// ahead of the caller's pointers, while the A branch hands over the pointers alone. The mask
// 0x1F08 lacks bit 4, so type 4 answers -6.
ImgResult IMGGetAusPost(DWORD* p1) {
  return Dispatch(20, [&] { return a::Same<DWORD*>(u"IMGGetAusPost", p1); },
                  [&] { return CallEntry<DWORD, DWORD*>(u"TDGetSetupAusPost", 1, p1); },
                  [&] { return kUnavailable; });
}

// On type 5 the symbology setters other than OCR and Mesa go through b::SetSymbology. It gets a
// list of numbers belonging to the symbology, then p1, an entry name, and the remaining values in
// that entry's order. AusPost has no value besides p1, so the name is null and the type list is
// empty.
ImgResult IMGSetAusPost(DWORD p1) {
  return Dispatch(21, [&] { return a::Same<DWORD>(u"IMGSetAusPost", p1); },
                  [&] { return b::SetSymbology<>({26}, p1, nullptr); },
                  [&] { return kUnavailable; });
}

// On type 5 p2 and p3 go through b::Zeroed, the same two that IMGSetAztec puts through b::Low. p1
// gets neither treatment in either export.
ImgResult IMGGetAztec(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(22, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetAztec", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*>(u"TDGetSetupAztec", 1, p1, b::Zeroed(p2), b::Zeroed(p3)); },
                  [&] { return kUnavailable; });
}

// The list {0} holds one number that happens to be 0; it is not an empty list. p1 = 1, p2 = 1 and
// p3 = 100 are passed as {0}, 1, the name TDSetupAztec, b::Low(1) and b::Low(100).
ImgResult IMGSetAztec(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(23, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetAztec", p1, p2, p3); },
                  [&] { return b::SetSymbology<DWORD, DWORD>({0}, p1, u"TDSetupAztec", b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// Has the same row values as IMGSetBPO. That holds for each get and set pair in kAvailability, so
// a setting that is offered for reading on a type is offered for writing too.
ImgResult IMGGetBPO(DWORD* p1) {
  return Dispatch(24, [&] { return a::Same<DWORD*>(u"IMGGetBPO", p1); },
                  [&] { return CallEntry<DWORD, DWORD*>(u"TDGetSetupBPO", 1, p1); },
                  [&] { return kUnavailable; });
}

// The 24 stands between ISBT's 23 and CanPost's 25. A slip of one would hand over another
// symbology's number, and the compiler would not notice.
ImgResult IMGSetBPO(DWORD p1) {
  return Dispatch(25, [&] { return a::Same<DWORD>(u"IMGSetBPO", p1); },
                  [&] { return b::SetSymbology<>({24}, p1, nullptr); },
                  [&] { return kUnavailable; });
}

ImgResult IMGGetCanPost(DWORD* p1) {
  return Dispatch(26, [&] { return a::Same<DWORD*>(u"IMGGetCanPost", p1); },
                  [&] { return CallEntry<DWORD, DWORD*>(u"TDGetSetupCanPost", 1, p1); },
                  [&] { return kUnavailable; });
}

// Hands over the number 25 with a null entry name, so p1 is the only value of the caller that
// travels on type 5. Type 4 answers -6, as it does for the getter.
ImgResult IMGSetCanPost(DWORD p1) {
  return Dispatch(27, [&] { return a::Same<DWORD>(u"IMGSetCanPost", p1); },
                  [&] { return b::SetSymbology<>({25}, p1, nullptr); },
                  [&] { return kUnavailable; });
}

// After the leading 1, type 5 takes the pointers in the caller's order, p1 to p6. IMGSetCodabar
// does not keep that order, so one call cannot serve as the model for the other.
ImgResult IMGGetCodabar(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  return Dispatch(28, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetCodabar", p1, p2, p3, p4, p5, p6); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupCodabar", 1, p1, b::Zeroed(p2), b::Zeroed(p3), p4, p5, p6); },
                  [&] { return kUnavailable; });
}

// The type 5 entry has p4, p5 and p6 ahead of p2 and p3. With p2 = 4, p3 = 60, p4 = 1, p5 = 0 and
// p6 = 1, the values after the entry name are 1, 0, 1, b::Low(4), b::Low(60). They are all DWORDs,
// so a swapped pair would compile and reach the engine as the wrong settings.
ImgResult IMGSetCodabar(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return Dispatch(29, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGSetCodabar", p1, p2, p3, p4, p5, p6); },
                  [&] { return b::SetSymbology<DWORD, DWORD, DWORD, DWORD, DWORD>({2}, p1, u"TDSetupCodabar", p4, p5, p6, b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// Unlike the postal getters above, this one has 0x1F18 in its row and so is offered on type 4 as
// well. On type 5 p2 and p3 go through b::Zeroed.
ImgResult IMGGetCodablock(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(30, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetCodablock", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*>(u"TDGetSetupCodablock", 1, p1, b::Zeroed(p2), b::Zeroed(p3)); },
                  [&] { return kUnavailable; });
}

// Passes the number 28. With only p2 and p3 left after p1, there is nothing to put ahead of them,
// so the order on type 5 is the caller's.
ImgResult IMGSetCodablock(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(31, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetCodablock", p1, p2, p3); },
                  [&] { return b::SetSymbology<DWORD, DWORD>({28}, p1, u"TDSetupCodablock", b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// On type 5 p4 comes last, after p2 and p3, and is the one of these three that does not go through
// b::Zeroed.
ImgResult IMGGetCode11(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  return Dispatch(32, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetCode11", p1, p2, p3, p4); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupCode11", 1, p1, b::Zeroed(p2), b::Zeroed(p3), p4); },
                  [&] { return kUnavailable; });
}

// Here p4 moves to the front: p2 = 4, p3 = 80 and p4 = 1 are passed as 1, b::Low(4), b::Low(80).
// The getter has it at the end, so the orders must be kept apart.
ImgResult IMGSetCode11(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  return Dispatch(33, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD>(u"IMGSetCode11", p1, p2, p3, p4); },
                  [&] { return b::SetSymbology<DWORD, DWORD, DWORD>({3}, p1, u"TDSetupCode11", p4, b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// The same shape as IMGGetCodablock: three pointers, with p2 and p3 through b::Zeroed on type 5.
// No test for null is made here before they are handed on.
ImgResult IMGGetCode128(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(34, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetCode128", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*>(u"TDGetSetupCode128", 1, p1, b::Zeroed(p2), b::Zeroed(p3)); },
                  [&] { return kUnavailable; });
}

// Differs from the other setters with p2 and p3 alone, such as IMGSetCode93, just in the number,
// here 4, and the entry name; the two must be changed as a pair.
ImgResult IMGSetCode128(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(35, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetCode128", p1, p2, p3); },
                  [&] { return b::SetSymbology<DWORD, DWORD>({4}, p1, u"TDSetupCode128", b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// The caller has seven pointers and both engines' entries want one more, so scratch fills the gap.
// A takes it last. Type 5 wants p4, p7, scratch, p5, p6 after p2 and p3, so scratch sits in the
// middle there. It is a local, which is enough because Dispatch runs the lambda before this
// function returns.
ImgResult IMGGetCode39(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7) {
  DWORD scratch = 0;  // a value the engine fills that the interface does not return
  return Dispatch(36, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetCode39", p1, p2, p3, p4, p5, p6, p7, &scratch); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupCode39", 1, p1, b::Zeroed(p2), b::Zeroed(p3), p4, p7, &scratch, p5, p6); },
                  [&] { return kUnavailable; });
}

// The value that the getter drops into scratch is sent as 0 here, so a setting read and written
// back through these exports does not carry it. A takes the 0 last. On type 5 the order is p4, p5,
// p6, p7, 0, then p2 and p3 through b::Low.
ImgResult IMGSetCode39(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7) {
  return Dispatch(37, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGSetCode39", p1, p2, p3, p4, p5, p6, p7, 0); },
                  [&] { return b::SetSymbology<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>({5}, p1, u"TDSetupCode39", p4, p5, p6, p7, 0, b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// Offered on the A types and type 5; type 7 answers -6 and the three values stay as the caller
// left them.
ImgResult IMGGetCode49(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(38, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetCode49", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*>(u"TDGetSetupCode49", 1, p1, b::Zeroed(p2), b::Zeroed(p3)); },
                  [&] { return kUnavailable; });
}

// Passes 6 with TDSetupCode49. p1 is not part of the entry's type list: it goes to b::SetSymbology
// as an argument of its own, which is why the list names two DWORDs for three parameters.
ImgResult IMGSetCode49(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(39, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetCode49", p1, p2, p3); },
                  [&] { return b::SetSymbology<DWORD, DWORD>({6}, p1, u"TDSetupCode49", b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// The type list counts one more entry than the export has parameters, because of the leading 1: a
// DWORD and then three pointers.
ImgResult IMGGetCode93(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(40, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetCode93", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*>(u"TDGetSetupCode93", 1, p1, b::Zeroed(p2), b::Zeroed(p3)); },
                  [&] { return kUnavailable; });
}

// Passes 7 with TDSetupCode93, then p2 and p3 through b::Low in the caller's order.
ImgResult IMGSetCode93(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(41, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetCode93", p1, p2, p3); },
                  [&] { return b::SetSymbology<DWORD, DWORD>({7}, p1, u"TDSetupCode93", b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// On type 5 the entry name ends in Ex, for the getter and the setter alike. The lookup is by exact
// name, so leaving the ending off would look for a different entry.
ImgResult IMGGetComposite(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  return Dispatch(42, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetComposite", p1, p2, p3, p4); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupCompositeEx", 1, p1, b::Zeroed(p2), b::Zeroed(p3), p4); },
                  [&] { return kUnavailable; });
}

// Here p4 stays behind p2 and p3 on type 5, unlike in IMGSetCode11 and IMGSetMaxicode, where it
// goes first. p2 = 1, p3 = 300 and p4 = 2 are passed as b::Low(1), b::Low(300), 2.
ImgResult IMGSetComposite(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  return Dispatch(43, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD>(u"IMGSetComposite", p1, p2, p3, p4); },
                  [&] { return b::SetSymbology<DWORD, DWORD, DWORD>({8}, p1, u"TDSetupCompositeEx", b::Low(p2), b::Low(p3), p4); },
                  [&] { return kUnavailable; });
}

// One of the few symbologies that type 7 offers, with PDF417 and QR. There the export's own name
// and arguments are used, without the leading 1 that type 5 takes.
ImgResult IMGGetDataMatrix(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(44, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetDataMatrix", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*>(u"TDGetSetupDataMatrix", 1, p1, b::Zeroed(p2), b::Zeroed(p3)); },
                  [&] { return c::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetDataMatrix", p1, p2, p3); });
}

// Type 4 is left out by 0x1F08 while types 5 and 7 are in, so the answer cannot be foretold from
// the adapter alone; the A types have to be looked up bit by bit.
ImgResult IMGSetDataMatrix(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(45, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetDataMatrix", p1, p2, p3); },
                  [&] { return b::SetSymbology<DWORD, DWORD>({9}, p1, u"TDSetupDataMatrix", b::Low(p2), b::Low(p3)); },
                  [&] { return c::Same<DWORD, DWORD, DWORD>(u"IMGSetDataMatrix", p1, p2, p3); });
}

// A single pointer goes to TDGetSetupDutchPost on type 5, after the 1 and without b::Zeroed. Type
// 4 and type 7 answer -6.
ImgResult IMGGetDutchPost(DWORD* p1) {
  return Dispatch(46, [&] { return a::Same<DWORD*>(u"IMGGetDutchPost", p1); },
                  [&] { return CallEntry<DWORD, DWORD*>(u"TDGetSetupDutchPost", 1, p1); },
                  [&] { return kUnavailable; });
}

// Passes 31 and a null entry name on type 5, as there is no value besides p1 to set.
ImgResult IMGSetDutchPost(DWORD p1) {
  return Dispatch(47, [&] { return a::Same<DWORD>(u"IMGSetDutchPost", p1); },
                  [&] { return b::SetSymbology<>({31}, p1, nullptr); },
                  [&] { return kUnavailable; });
}

// None of the six pointers goes through b::Zeroed, in contrast to getters such as IMGGetCodabar.
// On type 5 they follow the 1 in the caller's order.
ImgResult IMGGetEAN13(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  return Dispatch(48, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetEAN13", p1, p2, p3, p4, p5, p6); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupEAN13", 1, p1, p2, p3, p4, p5, p6); },
                  [&] { return kUnavailable; });
}

// The type 5 entry takes p2, p5, p6, p3, p4. For p2 = 1, p3 = 0, p4 = 1, p5 = 0 and p6 = 0 that
// gives 1, 0, 0, 0, 1. Passing the values in the caller's order would compile but put p3 and p4
// where p5 and p6 belong.
ImgResult IMGSetEAN13(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return Dispatch(49, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGSetEAN13", p1, p2, p3, p4, p5, p6); },
                  [&] { return b::SetSymbology<DWORD, DWORD, DWORD, DWORD, DWORD>({11}, p1, u"TDSetupEAN13", p2, p5, p6, p3, p4); },
                  [&] { return kUnavailable; });
}

// Handled like IMGGetEAN13, with the same six pointers in the same order and its own entry name on
// type 5.
ImgResult IMGGetEAN8(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  return Dispatch(50, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetEAN8", p1, p2, p3, p4, p5, p6); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupEAN8", 1, p1, p2, p3, p4, p5, p6); },
                  [&] { return kUnavailable; });
}

// Uses the order of IMGSetEAN13, p2, p5, p6, p3, p4, but the number 10 where EAN13 has 11. The
// numbers run against the order of the exports here, so they are easily swapped.
ImgResult IMGSetEAN8(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return Dispatch(51, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGSetEAN8", p1, p2, p3, p4, p5, p6); },
                  [&] { return b::SetSymbology<DWORD, DWORD, DWORD, DWORD, DWORD>({10}, p1, u"TDSetupEAN8", p2, p5, p6, p3, p4); },
                  [&] { return kUnavailable; });
}

// On type 5 the entry is called TDGetSetupIATA25, with a 25 that the export's name lacks.
ImgResult IMGGetIATA(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(52, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetIATA", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*>(u"TDGetSetupIATA25", 1, p1, b::Zeroed(p2), b::Zeroed(p3)); },
                  [&] { return kUnavailable; });
}

// Passes 27 with the entry TDSetupIATA25, so the 25 in the name appears in the setter as it does
// in the getter.
ImgResult IMGSetIATA(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(53, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetIATA", p1, p2, p3); },
                  [&] { return b::SetSymbology<DWORD, DWORD>({27}, p1, u"TDSetupIATA25", b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// Type 5 knows this symbology as Int25, and the entry is TDGetSetupInt25. p2 and p3 go through
// b::Zeroed; p4 and p5 follow them as given.
ImgResult IMGGetITF(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5) {
  return Dispatch(54, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetITF", p1, p2, p3, p4, p5); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupInt25", 1, p1, b::Zeroed(p2), b::Zeroed(p3), p4, p5); },
                  [&] { return kUnavailable; });
}

// On type 5 p4 and p5 go ahead of p2 and p3, the reverse of the getter's grouping. p2 = 6, p3 =
// 14, p4 = 1 and p5 = 0 are passed as 1, 0, b::Low(6), b::Low(14).
ImgResult IMGSetITF(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  return Dispatch(55, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGSetITF", p1, p2, p3, p4, p5); },
                  [&] { return b::SetSymbology<DWORD, DWORD, DWORD, DWORD>({12}, p1, u"TDSetupInt25", p4, p5, b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// Offered on type 4 too, since its row has 0x1F18, although it has the same single value as the
// postal getters that type 4 lacks.
ImgResult IMGGetISBT(DWORD* p1) {
  return Dispatch(56, [&] { return a::Same<DWORD*>(u"IMGGetISBT", p1); },
                  [&] { return CallEntry<DWORD, DWORD*>(u"TDGetSetupISBT", 1, p1); },
                  [&] { return kUnavailable; });
}

// Passes 23 and a null entry name; on type 5 nothing but p1 can be set.
ImgResult IMGSetISBT(DWORD p1) {
  return Dispatch(57, [&] { return a::Same<DWORD>(u"IMGSetISBT", p1); },
                  [&] { return b::SetSymbology<>({23}, p1, nullptr); },
                  [&] { return kUnavailable; });
}

// p4 is passed last and without b::Zeroed on type 5. Type 4 answers -6 and leaves all four values
// alone.
ImgResult IMGGetMaxicode(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  return Dispatch(58, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetMaxicode", p1, p2, p3, p4); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupMaxicode", 1, p1, b::Zeroed(p2), b::Zeroed(p3), p4); },
                  [&] { return kUnavailable; });
}

// As in IMGSetCode11, the type 5 entry takes p4 first and then p2 and p3: p2 = 1, p3 = 150 and p4
// = 0 become 0, b::Low(1), b::Low(150).
ImgResult IMGSetMaxicode(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  return Dispatch(59, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD>(u"IMGSetMaxicode", p1, p2, p3, p4); },
                  [&] { return b::SetSymbology<DWORD, DWORD, DWORD>({13}, p1, u"TDSetupMaxicode", p4, b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// Has its own entry and its own row, apart from PDF417: type 7 offers PDF417 but not this, and
// type 4 offers both.
ImgResult IMGGetMicroPDF(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(60, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetMicroPDF", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*>(u"TDGetSetupMicroPDF", 1, p1, b::Zeroed(p2), b::Zeroed(p3)); },
                  [&] { return kUnavailable; });
}

// Passes 14 on type 5, where PDF417 passes 16. The two setters are otherwise alike, so the number
// and the entry name are what tells them apart.
ImgResult IMGSetMicroPDF(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(61, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetMicroPDF", p1, p2, p3); },
                  [&] { return b::SetSymbology<DWORD, DWORD>({14}, p1, u"TDSetupMicroPDF", b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// The type 5 order is that of the parameters, with p4 last, and IMGSetMSI keeps the same order.
ImgResult IMGGetMSI(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4) {
  return Dispatch(62, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetMSI", p1, p2, p3, p4); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupMSI", 1, p1, b::Zeroed(p2), b::Zeroed(p3), p4); },
                  [&] { return kUnavailable; });
}

// Passes 32, then p2 and p3 through b::Low, then p4 as given. Since p4 stays last, the setters
// with four parameters do not share one order: Code11 and Maxicode put it first.
ImgResult IMGSetMSI(DWORD p1, DWORD p2, DWORD p3, DWORD p4) {
  return Dispatch(63, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD>(u"IMGSetMSI", p1, p2, p3, p4); },
                  [&] { return b::SetSymbology<DWORD, DWORD, DWORD>({32}, p1, u"TDSetupMSI", b::Low(p2), b::Low(p3), p4); },
                  [&] { return kUnavailable; });
}

// All six pointers go to type 5 behind the 1, none of them through b::Zeroed.
ImgResult IMGGetOCR(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  return Dispatch(64, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetOCR", p1, p2, p3, p4, p5, p6); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupOCR", 1, p1, p2, p3, p4, p5, p6); },
                  [&] { return kUnavailable; });
}

// Calls TDSetupOCR directly on type 5, with p1 as the entry's first argument. No list number is
// passed and no value goes through b::Low, so this is not the place to copy the usual setter
// pattern from.
ImgResult IMGSetOCR(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return Dispatch(65, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGSetOCR", p1, p2, p3, p4, p5, p6); },
                  [&] { return CallEntry<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"TDSetupOCR", p1, p2, p3, p4, p5, p6); },
                  [&] { return kUnavailable; });
}

// Offered on all A types and on types 5 and 7, so it is the symbology getter with the widest
// reach: DataMatrix and QR lack type 4.
ImgResult IMGGetPDF417(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(66, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetPDF417", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*>(u"TDGetSetupPDF417", 1, p1, b::Zeroed(p2), b::Zeroed(p3)); },
                  [&] { return c::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetPDF417", p1, p2, p3); });
}

// On type 7 p2 and p3 are handed over as given, whereas type 5 gets them through b::Low and with
// the number 16.
ImgResult IMGSetPDF417(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(67, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetPDF417", p1, p2, p3); },
                  [&] { return b::SetSymbology<DWORD, DWORD>({16}, p1, u"TDSetupPDF417", b::Low(p2), b::Low(p3)); },
                  [&] { return c::Same<DWORD, DWORD, DWORD>(u"IMGSetPDF417", p1, p2, p3); });
}

// On type 5 p2 goes over without b::Zeroed, although p2 of getters such as IMGGetAztec does go
// through it. The treatment belongs to the single parameter, not to its position.
ImgResult IMGGetPlanet(DWORD* p1, DWORD* p2) {
  return Dispatch(68, [&] { return a::Same<DWORD*, DWORD*>(u"IMGGetPlanet", p1, p2); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*>(u"TDGetSetupPlanet", 1, p1, p2); },
                  [&] { return kUnavailable; });
}

// Passes 30, and p2 without b::Low, in line with the getter. Type 4 answers -6.
ImgResult IMGSetPlanet(DWORD p1, DWORD p2) {
  return Dispatch(69, [&] { return a::Same<DWORD, DWORD>(u"IMGSetPlanet", p1, p2); },
                  [&] { return b::SetSymbology<DWORD>({30}, p1, u"TDSetupPlanet", p2); },
                  [&] { return kUnavailable; });
}

// Works like IMGGetPlanet, with two plain pointers behind the 1 on type 5 and type 4 left out.
ImgResult IMGGetPostnet(DWORD* p1, DWORD* p2) {
  return Dispatch(70, [&] { return a::Same<DWORD*, DWORD*>(u"IMGGetPostnet", p1, p2); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*>(u"TDGetSetupPostnet", 1, p1, p2); },
                  [&] { return kUnavailable; });
}

// Passes 17, far from Planet's 30, though the two setters have the same shape and the same types.
ImgResult IMGSetPostnet(DWORD p1, DWORD p2) {
  return Dispatch(71, [&] { return a::Same<DWORD, DWORD>(u"IMGSetPostnet", p1, p2); },
                  [&] { return b::SetSymbology<DWORD>({17}, p1, u"TDSetupPostnet", p2); },
                  [&] { return kUnavailable; });
}

// Type 7 gets the three pointers as the caller gave them; type 5 gets the 1 first and p2 and p3
// through b::Zeroed.
ImgResult IMGGetQR(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(72, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetQR", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*>(u"TDGetSetupQR", 1, p1, b::Zeroed(p2), b::Zeroed(p3)); },
                  [&] { return c::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetQR", p1, p2, p3); });
}

// Passes 18 on type 5. Type 4 answers -6 here while types 5 and 7 set the values, so a caller
// should not take the answer of one type for all.
ImgResult IMGSetQR(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(73, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetQR", p1, p2, p3); },
                  [&] { return b::SetSymbology<DWORD, DWORD>({18}, p1, u"TDSetupQR", b::Low(p2), b::Low(p3)); },
                  [&] { return c::Same<DWORD, DWORD, DWORD>(u"IMGSetQR", p1, p2, p3); });
}

// Type 5 offers this and type 7 does not, which sets it apart from QR just above, though the
// parameters and their handling on type 5 are the same.
ImgResult IMGGetRSS(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(74, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetRSS", p1, p2, p3); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*>(u"TDGetSetupRSS", 1, p1, b::Zeroed(p2), b::Zeroed(p3)); },
                  [&] { return kUnavailable; });
}

// Passes 19 with TDSetupRSS, and p2 and p3 through b::Low in the caller's order.
ImgResult IMGSetRSS(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(75, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetRSS", p1, p2, p3); },
                  [&] { return b::SetSymbology<DWORD, DWORD>({19}, p1, u"TDSetupRSS", b::Low(p2), b::Low(p3)); },
                  [&] { return kUnavailable; });
}

// Only the A types offer this. Types 5 and 7 have false in the row and a lambda that answers -6,
// so neither change alone would open it to them.
ImgResult IMGGetTLC39(DWORD* p1) {
  return Dispatch(76, [&] { return a::Same<DWORD*>(u"IMGGetTLC39", p1); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// Follows the getter: on types 5 and 7 p1 is dropped and the caller gets -6.
ImgResult IMGSetTLC39(DWORD p1) {
  return Dispatch(77, [&] { return a::Same<DWORD>(u"IMGSetTLC39", p1); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// All seven pointers keep the caller's order on type 5, p7 at the end. The setter moves p7
// forward, so compare the two before changing either.
ImgResult IMGGetUPCA(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7) {
  return Dispatch(78, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetUPCA", p1, p2, p3, p4, p5, p6, p7); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupUPCA", 1, p1, p2, p3, p4, p5, p6, p7); },
                  [&] { return kUnavailable; });
}

// The type 5 order is p2, p7, p5, p6, p3, p4. It is the EAN13 order with p7 put in after p2: p2 =
// 1, p3 = 2, p4 = 3, p5 = 4, p6 = 5 and p7 = 6 come out as 1, 6, 4, 5, 2, 3.
ImgResult IMGSetUPCA(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7) {
  return Dispatch(79, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGSetUPCA", p1, p2, p3, p4, p5, p6, p7); },
                  [&] { return b::SetSymbology<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>({20}, p1, u"TDSetupUPCA", p2, p7, p5, p6, p3, p4); },
                  [&] { return kUnavailable; });
}

// Only type 5 needs scratch here; the A entry takes just the caller's eight pointers. On type 5
// scratch comes right after p1, and p8 moves up between p3 and p4, giving p1, scratch, p2, p3, p8,
// p4, p5, p6, p7.
ImgResult IMGGetUPCE(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7, DWORD* p8) {
  DWORD scratch = 0;  // a value the engine fills that the interface does not return
  return Dispatch(80, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetUPCE", p1, p2, p3, p4, p5, p6, p7, p8); },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupUPCE", 1, p1, &scratch, p2, p3, p8, p4, p5, p6, p7); },
                  [&] { return kUnavailable; });
}

// The one setter that passes two numbers, 21 and 22, with a single p1, so type 5 has no way
// through this export to set them apart. The values follow as p2, p7, p8, p5, p6, p3, p4: with
// each parameter holding its own number that is 2, 7, 8, 5, 6, 3, 4.
ImgResult IMGSetUPCE(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8) {
  return Dispatch(81, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGSetUPCE", p1, p2, p3, p4, p5, p6, p7, p8); },
                  [&] { return b::SetSymbology<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>({21, 22}, p1, u"TDSetupUPCE", p2, p7, p8, p5, p6, p3, p4); },
                  [&] { return kUnavailable; });
}

// Offered on type 5 alone. The mask is 0 and the A lambda answers kUnavailable, so an A type would
// need both a bit and an engine call.
ImgResult IMGGetMesa(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6) {
  return Dispatch(82, [&] { return kUnavailable; },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"TDGetSetupMesa", 1, p1, p2, p3, p4, p5, p6); },
                  [&] { return kUnavailable; });
}

// Like IMGSetOCR, this calls its entry directly with p1 first and no list number, so p2 to p6 also
// keep the caller's order.
ImgResult IMGSetMesa(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) {
  return Dispatch(83, [&] { return kUnavailable; },
                  [&] { return CallEntry<DWORD, DWORD, DWORD, DWORD, DWORD, DWORD>(u"TDSetupMesa", p1, p2, p3, p4, p5, p6); },
                  [&] { return kUnavailable; });
}

// Among the A types only 9 offers this: 0x0200 & (1 << 9) = 0x0200, but 0x0200 & (1 << 8) = 0. The
// type 5 entry is spelled TDGetSetupJapost with a small p, and the name must stay exactly so, as
// the lookup distinguishes case.
ImgResult IMGGetJaPost(DWORD* p1) {
  return Dispatch(84, [&] { return a::Same<DWORD*>(u"IMGGetJaPost", p1); },
                  [&] { return CallEntry<DWORD, DWORD*>(u"TDGetSetupJapost", 1, p1); },
                  [&] { return kUnavailable; });
}

// Passes 29 and a null entry name on type 5, so the odd spelling of the getter's entry has no
// counterpart here.
ImgResult IMGSetJaPost(DWORD p1) {
  return Dispatch(85, [&] { return a::Same<DWORD>(u"IMGSetJaPost", p1); },
                  [&] { return b::SetSymbology<>({29}, p1, nullptr); },
                  [&] { return kUnavailable; });
}

// On type 5 aimer and illumination share the entry TDGetLEDIntensity, and the flag tells them
// apart: true here, false in IMGGetIllumination. Swapping it would make the two exports trade
// places.
ImgResult IMGGetAimer(DWORD* p1) {
  return Dispatch(86, [&] { return a::Same<DWORD*>(u"IMGGetAimer", p1); },
                  [&] { return b::GetHalf(u"TDGetLEDIntensity", true, p1); },
                  [&] { return kUnavailable; });
}

// Gets the names of both the reading and the writing entry, since one intensity setting serves two
// exports on type 5. The flag must be true as in the getter, or a value would be read from one and
// written to the other.
ImgResult IMGSetAimer(DWORD p1) {
  return Dispatch(87, [&] { return a::Same<DWORD>(u"IMGSetAimer", p1); },
                  [&] { return b::SetHalf(u"TDGetLEDIntensity", u"TDSetLEDIntensity", true, p1); },
                  [&] { return kUnavailable; });
}

// Uses the same entry as IMGGetAimer on type 5, with false for the flag.
ImgResult IMGGetIllumination(DWORD* p1) {
  return Dispatch(88, [&] { return a::Same<DWORD*>(u"IMGGetIllumination", p1); },
                  [&] { return b::GetHalf(u"TDGetLEDIntensity", false, p1); },
                  [&] { return kUnavailable; });
}

// Shares both intensity entries with IMGSetAimer on type 5. No lock is taken here, so callers that
// change aimer and illumination from two threads should not rely on this layer to order the calls.
ImgResult IMGSetIllumination(DWORD p1) {
  return Dispatch(89, [&] { return a::Same<DWORD>(u"IMGSetIllumination", p1); },
                  [&] { return b::SetHalf(u"TDGetLEDIntensity", u"TDSetLEDIntensity", false, p1); },
                  [&] { return kUnavailable; });
}

// On type 5 the reading is done by b::GetScanMode and not by a plain entry call, because the
// setter translates the value on its way to the engine.
ImgResult IMGGetScanMode(DWORD* p1) {
  return Dispatch(90, [&] { return a::Same<DWORD*>(u"IMGGetScanMode", p1); },
                  [&] { return b::GetScanMode(p1); },
                  [&] { return kUnavailable; });
}

// On type 5 p1 goes through b::ScanModeToEngine first, so the number the engine sees need not be
// the caller's. A change to that translation has to be matched in b::GetScanMode.
ImgResult IMGSetScanMode(DWORD p1) {
  return Dispatch(91, [&] { return a::Same<DWORD>(u"IMGSetScanMode", p1); },
                  [&] { return CallEntry<DWORD>(u"TDSetScanMode", b::ScanModeToEngine(p1)); },
                  [&] { return kUnavailable; });
}

// Open to the A types only; on types 5 and 7 the value behind p1 is left as it was.
ImgResult IMGGetImagerAPO(DWORD* p1) {
  return Dispatch(92, [&] { return a::Same<DWORD*>(u"IMGGetImagerAPO", p1); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// Has the same types as its getter, so a -6 from types 5 and 7 means that p1 was not passed on.
ImgResult IMGSetImagerAPO(DWORD p1) {
  return Dispatch(93, [&] { return a::Same<DWORD>(u"IMGSetImagerAPO", p1); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// The type 5 entry takes the leading 1 like the symbology getters, although its name has no
// GetSetup in it, and p1 goes through b::Zeroed.
ImgResult IMGGetPrintWeight(DWORD* p1) {
  return Dispatch(94, [&] { return a::Same<DWORD*>(u"IMGGetPrintWeight", p1); },
                  [&] { return CallEntry<DWORD, DWORD*>(u"TDGetPrintWeight", 1, b::Zeroed(p1)); },
                  [&] { return kUnavailable; });
}

// Takes no leading 1 on type 5, unlike the getter; p1 goes through b::Low and is the entry's only
// argument.
ImgResult IMGSetPrintWeight(DWORD p1) {
  return Dispatch(95, [&] { return a::Same<DWORD>(u"IMGSetPrintWeight", p1); },
                  [&] { return CallEntry<DWORD>(u"TDSetPrintWeight", b::Low(p1)); },
                  [&] { return kUnavailable; });
}

// LED and buzzer share TDGetIndicator on type 5 as aimer and illumination share the intensity
// entry, with true for the LED. Type 7 needs c::GetLED here, while its buzzer goes through
// c::Same.
ImgResult IMGGetLED(DWORD* p1) {
  return Dispatch(96, [&] { return a::Same<DWORD*>(u"IMGGetLED", p1); },
                  [&] { return b::GetHalf(u"TDGetIndicator", true, p1); },
                  [&] { return c::GetLED(p1); });
}

// Type 5 is given both indicator entries and the flag true, to match IMGGetLED. On type 7
// c::SetLED is the partner of c::GetLED, and the two should change together.
ImgResult IMGSetLED(DWORD p1) {
  return Dispatch(97, [&] { return a::Same<DWORD>(u"IMGSetLED", p1); },
                  [&] { return b::SetHalf(u"TDGetIndicator", u"TDSetIndicator", true, p1); },
                  [&] { return c::SetLED(p1); });
}

// The flag is false here on type 5, which is all that separates this call from the one in
// IMGGetLED.
ImgResult IMGGetBuzzer(DWORD* p1) {
  return Dispatch(98, [&] { return a::Same<DWORD*>(u"IMGGetBuzzer", p1); },
                  [&] { return b::GetHalf(u"TDGetIndicator", false, p1); },
                  [&] { return c::Same<DWORD*>(u"IMGGetBuzzer", p1); });
}

// Uses the same pair of indicator entries as IMGSetLED on type 5, so a change to either entry name
// affects the LED and the buzzer together.
ImgResult IMGSetBuzzer(DWORD p1) {
  return Dispatch(99, [&] { return a::Same<DWORD>(u"IMGSetBuzzer", p1); },
                  [&] { return b::SetHalf(u"TDGetIndicator", u"TDSetIndicator", false, p1); },
                  [&] { return c::Same<DWORD>(u"IMGSetBuzzer", p1); });
}

// Type 3 needs its value translated on the way out, while the other A types return it as read. The
// translation is done in place and only after a result of 0 with a p1 that is not null, so a
// failed read leaves *p1 as the engine left it. The inner lambda hands back r itself, and a 16
// still reaches Dispatch.
ImgResult IMGGetDeliberation(DWORD* p1) {
  return Dispatch(100, [&] { return [&] { const ImgResult r = a::Same<DWORD*>(u"IMGGetDeliberation", p1); if (r == 0 && p1 != nullptr && CurrentEngine().type == 3) *p1 = a::DeliberationFromEngine(*p1); return r; }(); },
                  [&] { return kUnavailable; },
                  [&] { return c::GetDeliberation(p1); });
}

// The reverse of the getter: on type 3 p1 is translated before the call, on other A types it goes
// as given. The type test must be the same in both, or a value written and read back would be
// translated one way only. Type 7 uses c::SetDeliberation, type 5 answers -6.
ImgResult IMGSetDeliberation(DWORD p1) {
  return Dispatch(101, [&] { return a::Same<DWORD>(u"IMGSetDeliberation", CurrentEngine().type == 3 ? a::DeliberationToEngine(p1) : p1); },
                  [&] { return kUnavailable; },
                  [&] { return c::SetDeliberation(p1); });
}

// 0x0210 opens this to types 4 and 9 among the A types: 0x0210 & 0x0010 and 0x0210 & 0x0200 are
// both nonzero. Type 7 offers it too.
ImgResult IMGGetVibrator(DWORD* p1) {
  return Dispatch(102, [&] { return a::Same<DWORD*>(u"IMGGetVibrator", p1); },
                  [&] { return kUnavailable; },
                  [&] { return c::Same<DWORD*>(u"IMGGetVibrator", p1); });
}

// Follows the getter's row, so types 4, 9 and 7 pass p1 on and the others answer -6 without a
// call.
ImgResult IMGSetVibrator(DWORD p1) {
  return Dispatch(103, [&] { return a::Same<DWORD>(u"IMGSetVibrator", p1); },
                  [&] { return kUnavailable; },
                  [&] { return c::Same<DWORD>(u"IMGSetVibrator", p1); });
}

// Only type 5 offers this. Its entry takes a 1 ahead of the two pointers, which the setter's entry
// does not.
ImgResult IMGGetDecodeCenteringWindow(DWORD* p1, DWORD* p2) {
  return Dispatch(104, [&] { return kUnavailable; },
                  [&] { return CallEntry<DWORD, DWORD*, DWORD*>(u"TDGetDecodeCenteringWindow", 1, p1, p2); },
                  [&] { return kUnavailable; });
}

// Two values and no leading 1 on type 5. Copying the getter's type list here would add an argument
// and shift p1 and p2 by one place.
ImgResult IMGSetDecodeCenteringWindow(DWORD p1, DWORD p2) {
  return Dispatch(105, [&] { return kUnavailable; },
                  [&] { return CallEntry<DWORD, DWORD>(u"TDSetDecodeCenteringWindow", p1, p2); },
                  [&] { return kUnavailable; });
}

// The four preview exports are offered on type 7 alone, so on other types the five values are left
// untouched.
ImgResult IMGGetDecodePreview(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5) {
  return Dispatch(106, [&] { return kUnavailable; },
                  [&] { return kUnavailable; },
                  [&] { return c::Same<DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetDecodePreview", p1, p2, p3, p4, p5); });
}

// Its five numbers go to type 7 in the caller's order; no range is checked here before the call.
ImgResult IMGSetDecodePreview(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  return Dispatch(107, [&] { return kUnavailable; },
                  [&] { return kUnavailable; },
                  [&] { return c::Same<DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGSetDecodePreview", p1, p2, p3, p4, p5); });
}

// Takes five numbers of its own, separate from those of IMGSetDecodePreview; nothing is remembered
// here from one call to the next.
ImgResult IMGStartPreview(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  return Dispatch(108, [&] { return kUnavailable; },
                  [&] { return kUnavailable; },
                  [&] { return c::Same<DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGStartPreview", p1, p2, p3, p4, p5); });
}

// Offered on type 7, like the start. No record of a running preview is kept here, so the engine
// decides what a stop without a start returns.
ImgResult IMGStopPreview() {
  return Dispatch(109, [&] { return kUnavailable; },
                  [&] { return kUnavailable; },
                  [&] { return c::Same<>(u"IMGStopPreview"); });
}

// The last eight exports, from here on, have 0x1600 and so belong to types 9, 10 and 12. Type 11
// has the same library and adapter but gets 0x1600 & 0x0800 = 0 and answers -6; type 12 gets
// 0x1000 and is let through.
ImgResult IMGGetDecodeWindow(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5) {
  return Dispatch(110, [&] { return a::Same<DWORD*, DWORD*, DWORD*, DWORD*, DWORD*>(u"IMGGetDecodeWindow", p1, p2, p3, p4, p5); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// The values travel as five DWORDs, while the getter's list has five pointers. The two lists look
// alike, and the cast to the entry's type would hide a mix-up from the compiler.
ImgResult IMGSetDecodeWindow(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) {
  return Dispatch(111, [&] { return a::Same<DWORD, DWORD, DWORD, DWORD, DWORD>(u"IMGSetDecodeWindow", p1, p2, p3, p4, p5); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// Being open to A types alone, this needs no B or C entry name; on types 5 and 7 p1 is not
// written.
ImgResult IMGGetDecodeReverse(DWORD* p1) {
  return Dispatch(112, [&] { return a::Same<DWORD*>(u"IMGGetDecodeReverse", p1); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// Types 3, 4, 8 and 11 answer -6 here even though their engine loads from the same library name as
// that of types 9, 10 and 12.
ImgResult IMGSetDecodeReverse(DWORD p1) {
  return Dispatch(113, [&] { return a::Same<DWORD>(u"IMGSetDecodeReverse", p1); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// A separate export from IMGGetCode39, with a narrower row: a type such as 8 offers Code 39 but
// answers -6 here.
ImgResult IMGGetCode32(DWORD* p1) {
  return Dispatch(114, [&] { return a::Same<DWORD*>(u"IMGGetCode32", p1); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// Takes the same row values as the getter, so p1 is passed on for types 9, 10 and 12 only.
ImgResult IMGSetCode32(DWORD p1) {
  return Dispatch(115, [&] { return a::Same<DWORD>(u"IMGSetCode32", p1); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// Has the three pointers usual for symbologies with p2 and p3, but no type 5 form, so b::Zeroed
// has no part in it.
ImgResult IMGGetHX(DWORD* p1, DWORD* p2, DWORD* p3) {
  return Dispatch(116, [&] { return a::Same<DWORD*, DWORD*, DWORD*>(u"IMGGetHX", p1, p2, p3); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

// The highest ordinal, 117, which uses the table's last row at index 116. A further export would
// need a row there, a pair before the closing null row and its own number in Dispatch.
ImgResult IMGSetHX(DWORD p1, DWORD p2, DWORD p3) {
  return Dispatch(117, [&] { return a::Same<DWORD, DWORD, DWORD>(u"IMGSetHX", p1, p2, p3); },
                  [&] { return kUnavailable; },
                  [&] { return kUnavailable; });
}

}  // extern "C"
