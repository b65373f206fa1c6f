// PictorLib: the imager functions applications call (bar-code reading, per-symbology settings,
// aimer, illumination, LED, buzzer and vibrator, images and signatures, the engine's settings
// file). Callers bind them by ordinal (the number after each declaration). The library picks
// the terminal's imager engine when it is loaded and adapts every call to it.
//
// Results: 0 success; -6 when the function is not available on this terminal (no engine, the
// engine does not offer it, or lacks the entry); otherwise the engine's code (mapped into this
// interface's codes for ScanCoreC). Of the engine codes, 10 ends a wait without a read and 20 a
// cancelled wait.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

extern "C" {

using ImgResult = std::int32_t;
using win::BYTE;
using win::DWORD;
using win::LPCWSTR;
using win::WCHAR;
// Polled by the engine while it waits for a read: 0 ends the wait (cancelled).
using ImgWaitCallback = DWORD (*)();

// Callers bind by ordinal, so the number is the contract and the name is not. A renumbered or
// reused ordinal sends an existing caller into a different function, usually with a different
// argument list, and nothing reports it at load time.
ImgResult IMGInit();  // 1
ImgResult IMGDeinit();  // 2
// Connect before choosing symbologies: with ScanCoreB a successful connect is followed by
// switching all symbologies off, so anything enabled earlier has to be enabled again after a
// reconnect.
ImgResult IMGConnect();  // 3
ImgResult IMGDisconnect();  // 4
// Check the result before using the outputs, since 10 and 20 both mean there was no read. No
// argument carries the capacity of text, so the caller has to provide room for the longest read it
// expects.
ImgResult IMGWaitForDecode(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback);  // 5
// The raw form: the read's bytes (at most 4096) into the second argument's buffer, their
// number into the sixth.
ImgResult IMGWaitForDecodeRaw(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6, ImgWaitCallback callback);  // 6
ImgResult IMGStopDecode();  // 7
ImgResult IMGGetImage(BYTE* image, DWORD* size, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8, DWORD p9);  // 8
// ScanCoreB streams only when p6 is 2 and answers 15 for any other value. It takes p1 to p4 as one
// block of four 32-bit values, while p5 is cut to its low 16 bits.
ImgResult IMGStartStream(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6);  // 9
ImgResult IMGGetStreamData(BYTE* buffer, DWORD* size);  // 10
ImgResult IMGStopStream();  // 11
// The call has no argument for the size of image. With ScanCoreB the engine is asked for p5 * p6 *
// p7 * p7 bytes, so 400, 100 and 2 need a buffer of 160000. A product above 32 bits gives -2.
ImgResult IMGCaptureSign(BYTE* image, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8);  // 12
ImgResult IMGAimerOn(DWORD p1);  // 13
ImgResult IMGIlluminationOn(DWORD p1);  // 14
ImgResult IMGSaveConfigFile(LPCWSTR path);  // 15
ImgResult IMGLoadConfigFile(LPCWSTR path);  // 16
ImgResult IMGMakeImageFile(LPCWSTR file, const BYTE* image, DWORD p3, DWORD p4, DWORD p5, DWORD p6);  // 17
// From here on each getter is followed by its setter, which takes the same number of values under
// the next ordinal. A setter carries the whole group, so to change one value read them all, alter
// that one and write them all back.
ImgResult IMGGetDecodeMode(DWORD* p1, DWORD* p2, DWORD* p3);  // 18
ImgResult IMGSetDecodeMode(DWORD p1, DWORD p2, DWORD p3);  // 19
ImgResult IMGGetAusPost(DWORD* p1);  // 20
ImgResult IMGSetAusPost(DWORD p1);  // 21
ImgResult IMGGetAztec(DWORD* p1, DWORD* p2, DWORD* p3);  // 22
// With ScanCoreB a symbology that has a setup entry is set in two steps, first the enable switch
// and then the setup. If the setup fails, the switch has already taken effect, so an error does
// not mean that the old state is still in place.
ImgResult IMGSetAztec(DWORD p1, DWORD p2, DWORD p3);  // 23
ImgResult IMGGetBPO(DWORD* p1);  // 24
ImgResult IMGSetBPO(DWORD p1);  // 25
ImgResult IMGGetCanPost(DWORD* p1);  // 26
ImgResult IMGSetCanPost(DWORD p1);  // 27
ImgResult IMGGetCodabar(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6);  // 28
ImgResult IMGSetCodabar(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6);  // 29
ImgResult IMGGetCodablock(DWORD* p1, DWORD* p2, DWORD* p3);  // 30
ImgResult IMGSetCodablock(DWORD p1, DWORD p2, DWORD p3);  // 31
ImgResult IMGGetCode11(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4);  // 32
ImgResult IMGSetCode11(DWORD p1, DWORD p2, DWORD p3, DWORD p4);  // 33
ImgResult IMGGetCode128(DWORD* p1, DWORD* p2, DWORD* p3);  // 34
ImgResult IMGSetCode128(DWORD p1, DWORD p2, DWORD p3);  // 35
ImgResult IMGGetCode39(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7);  // 36
ImgResult IMGSetCode39(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7);  // 37
ImgResult IMGGetCode49(DWORD* p1, DWORD* p2, DWORD* p3);  // 38
ImgResult IMGSetCode49(DWORD p1, DWORD p2, DWORD p3);  // 39
ImgResult IMGGetCode93(DWORD* p1, DWORD* p2, DWORD* p3);  // 40
ImgResult IMGSetCode93(DWORD p1, DWORD p2, DWORD p3);  // 41
ImgResult IMGGetComposite(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4);  // 42
ImgResult IMGSetComposite(DWORD p1, DWORD p2, DWORD p3, DWORD p4);  // 43
ImgResult IMGGetDataMatrix(DWORD* p1, DWORD* p2, DWORD* p3);  // 44
ImgResult IMGSetDataMatrix(DWORD p1, DWORD p2, DWORD p3);  // 45
ImgResult IMGGetDutchPost(DWORD* p1);  // 46
ImgResult IMGSetDutchPost(DWORD p1);  // 47
ImgResult IMGGetEAN13(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6);  // 48
ImgResult IMGSetEAN13(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6);  // 49
ImgResult IMGGetEAN8(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6);  // 50
ImgResult IMGSetEAN8(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6);  // 51
ImgResult IMGGetIATA(DWORD* p1, DWORD* p2, DWORD* p3);  // 52
ImgResult IMGSetIATA(DWORD p1, DWORD p2, DWORD p3);  // 53
ImgResult IMGGetITF(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5);  // 54
ImgResult IMGSetITF(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5);  // 55
// Handle -6 apart from other errors: it says that this terminal does not have the function, so
// repeating the call with other values cannot help.
ImgResult IMGGetISBT(DWORD* p1);  // 56
ImgResult IMGSetISBT(DWORD p1);  // 57
ImgResult IMGGetMaxicode(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4);  // 58
ImgResult IMGSetMaxicode(DWORD p1, DWORD p2, DWORD p3, DWORD p4);  // 59
ImgResult IMGGetMicroPDF(DWORD* p1, DWORD* p2, DWORD* p3);  // 60
ImgResult IMGSetMicroPDF(DWORD p1, DWORD p2, DWORD p3);  // 61
ImgResult IMGGetMSI(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4);  // 62
ImgResult IMGSetMSI(DWORD p1, DWORD p2, DWORD p3, DWORD p4);  // 63
ImgResult IMGGetOCR(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6);  // 64
ImgResult IMGSetOCR(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6);  // 65
ImgResult IMGGetPDF417(DWORD* p1, DWORD* p2, DWORD* p3);  // 66
ImgResult IMGSetPDF417(DWORD p1, DWORD p2, DWORD p3);  // 67
ImgResult IMGGetPlanet(DWORD* p1, DWORD* p2);  // 68
ImgResult IMGSetPlanet(DWORD p1, DWORD p2);  // 69
ImgResult IMGGetPostnet(DWORD* p1, DWORD* p2);  // 70
ImgResult IMGSetPostnet(DWORD p1, DWORD p2);  // 71
ImgResult IMGGetQR(DWORD* p1, DWORD* p2, DWORD* p3);  // 72
ImgResult IMGSetQR(DWORD p1, DWORD p2, DWORD p3);  // 73
ImgResult IMGGetRSS(DWORD* p1, DWORD* p2, DWORD* p3);  // 74
ImgResult IMGSetRSS(DWORD p1, DWORD p2, DWORD p3);  // 75
ImgResult IMGGetTLC39(DWORD* p1);  // 76
ImgResult IMGSetTLC39(DWORD p1);  // 77
// The argument count differs between related symbologies: seven here, eight for IMGSetUPCE, six
// for IMGSetEAN13. C linkage puts no argument types into the exported symbol, so an added
// parameter would break existing callers without a link error. A longer form needs a new function
// and ordinal.
ImgResult IMGGetUPCA(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7);  // 78
ImgResult IMGSetUPCA(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7);  // 79
ImgResult IMGGetUPCE(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6, DWORD* p7, DWORD* p8);  // 80
ImgResult IMGSetUPCE(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8);  // 81
ImgResult IMGGetMesa(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5, DWORD* p6);  // 82
ImgResult IMGSetMesa(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6);  // 83
ImgResult IMGGetJaPost(DWORD* p1);  // 84
ImgResult IMGSetJaPost(DWORD p1);  // 85
ImgResult IMGGetAimer(DWORD* p1);  // 86
// ScanCoreB keeps aimer and illumination as one pair of 16-bit values. Setting one reads the pair
// and writes it back with the other half as read, so it fails if the pair cannot be read.
ImgResult IMGSetAimer(DWORD p1);  // 87
ImgResult IMGGetIllumination(DWORD* p1);  // 88
ImgResult IMGSetIllumination(DWORD p1);  // 89
ImgResult IMGGetScanMode(DWORD* p1);  // 90
// Values 0 to 5 are this interface's own codes. ScanCoreB numbers the modes differently, for
// example 4 is sent as 0 and 5 as 6, and IMGGetScanMode turns them back.
ImgResult IMGSetScanMode(DWORD p1);  // 91
ImgResult IMGGetImagerAPO(DWORD* p1);  // 92
ImgResult IMGSetImagerAPO(DWORD p1);  // 93
ImgResult IMGGetPrintWeight(DWORD* p1);  // 94
ImgResult IMGSetPrintWeight(DWORD p1);  // 95
ImgResult IMGGetLED(DWORD* p1);  // 96
// ScanCoreC accepts 0, 1 and 2 here, with 1 and 2 exchanged on the way to the engine, and any
// other value gives -2. ScanCoreB holds this value in one pair with the buzzer's.
ImgResult IMGSetLED(DWORD p1);  // 97
ImgResult IMGGetBuzzer(DWORD* p1);  // 98
ImgResult IMGSetBuzzer(DWORD p1);  // 99
ImgResult IMGGetDeliberation(DWORD* p1);  // 100
// The values with a code in ScanCoreC are 0, 100, 200, 400 and 800. Any other is sent there as
// engine code 0, which reads back as 100, so a caller cannot count on reading back what it wrote.
ImgResult IMGSetDeliberation(DWORD p1);  // 101
ImgResult IMGGetVibrator(DWORD* p1);  // 102
ImgResult IMGSetVibrator(DWORD p1);  // 103
ImgResult IMGGetDecodeCenteringWindow(DWORD* p1, DWORD* p2);  // 104
ImgResult IMGSetDecodeCenteringWindow(DWORD p1, DWORD p2);  // 105
ImgResult IMGGetDecodePreview(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5);  // 106
ImgResult IMGSetDecodePreview(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5);  // 107
ImgResult IMGStartPreview(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5);  // 108
ImgResult IMGStopPreview();  // 109
ImgResult IMGGetDecodeWindow(DWORD* p1, DWORD* p2, DWORD* p3, DWORD* p4, DWORD* p5);  // 110
ImgResult IMGSetDecodeWindow(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5);  // 111
ImgResult IMGGetDecodeReverse(DWORD* p1);  // 112
ImgResult IMGSetDecodeReverse(DWORD p1);  // 113
ImgResult IMGGetCode32(DWORD* p1);  // 114
ImgResult IMGSetCode32(DWORD p1);  // 115
ImgResult IMGGetHX(DWORD* p1, DWORD* p2, DWORD* p3);  // 116
// The ordinals run without a gap up to 117, so the next new function takes 118.
ImgResult IMGSetHX(DWORD p1, DWORD p2, DWORD p3);  // 117

}  // extern "C"
