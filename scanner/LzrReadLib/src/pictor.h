// The imager library functions the imager-backed mode uses, bound by ordinal from
// "PictorLib.dll" at their first use. A function that cannot be bound answers -6.
#pragma once

#include "pictorlib/pictorlib.h"

namespace kiv::lzrreadlib::pictor {

ImgResult Init();
ImgResult Deinit();
ImgResult Connect();
ImgResult Disconnect();
ImgResult WaitForDecode(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6,
                        ImgWaitCallback callback);
ImgResult StopDecode();
ImgResult LoadConfigFile(LPCWSTR path);
ImgResult GetDecodeMode(DWORD* mode, DWORD* count, DWORD* separator);
ImgResult SetDecodeMode(DWORD mode, DWORD count, DWORD separator);
ImgResult SetCodabar(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6);
ImgResult SetCode128(DWORD p1, DWORD p2, DWORD p3);
ImgResult SetCode39(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7);
ImgResult SetCode93(DWORD p1, DWORD p2, DWORD p3);
ImgResult SetEAN13(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6);
ImgResult SetEAN8(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6);
ImgResult SetIATA(DWORD p1, DWORD p2, DWORD p3);
ImgResult SetITF(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5);
ImgResult SetMSI(DWORD p1, DWORD p2, DWORD p3, DWORD p4);
ImgResult SetRSS(DWORD p1, DWORD p2, DWORD p3);
ImgResult SetUPCA(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7);
ImgResult SetUPCE(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8);
ImgResult SetLED(DWORD p1);
ImgResult SetBuzzer(DWORD p1);
ImgResult SetDeliberation(DWORD p1);
ImgResult SetVibrator(DWORD p1);

// Frees the library (the reader library is going).
void Release();

}  // namespace kiv::lzrreadlib::pictor
