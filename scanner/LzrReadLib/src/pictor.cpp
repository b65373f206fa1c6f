#include "pictor.h"

#include <cstdint>
#include <mutex>

#include "platform/process/module.h"

namespace kiv::lzrreadlib::pictor {
namespace {

constexpr ImgResult kUnavailable = -6;

struct Binding {
  std::once_flag once;
  win::HMODULE module = 0;
};

Binding& binding() {
  static Binding b;
  return b;
}

win::HMODULE Module() {
  Binding& b = binding();
  std::call_once(b.once, [&b] { b.module = win::LoadLibrary(u"PictorLib.dll"); });
  return b.module;
}

template <std::uintptr_t Ordinal, class... A>
ImgResult Call(A... args) {
  using Function = ImgResult (*)(A...);
  const win::HMODULE module = Module();
  const auto f = module == 0 ? nullptr
                             : reinterpret_cast<Function>(win::GetProcAddress(module, reinterpret_cast<win::LPCSTR>(Ordinal)));
  return f != nullptr ? f(args...) : kUnavailable;
}

}  // namespace

ImgResult Init() { return Call<1>(); }
ImgResult Deinit() { return Call<2>(); }
ImgResult Connect() { return Call<3>(); }
ImgResult Disconnect() { return Call<4>(); }
ImgResult WaitForDecode(DWORD timeoutMs, WCHAR* text, BYTE* identifiers, void* out4, void* out5, DWORD* out6,
                        ImgWaitCallback callback) {
  return Call<5>(timeoutMs, text, identifiers, out4, out5, out6, callback);
}
ImgResult StopDecode() { return Call<7>(); }
ImgResult LoadConfigFile(LPCWSTR path) { return Call<16>(path); }
ImgResult GetDecodeMode(DWORD* mode, DWORD* count, DWORD* separator) { return Call<18>(mode, count, separator); }
ImgResult SetDecodeMode(DWORD mode, DWORD count, DWORD separator) { return Call<19>(mode, count, separator); }
ImgResult SetCodabar(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) { return Call<29>(p1, p2, p3, p4, p5, p6); }
ImgResult SetCode128(DWORD p1, DWORD p2, DWORD p3) { return Call<35>(p1, p2, p3); }
ImgResult SetCode39(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7) {
  return Call<37>(p1, p2, p3, p4, p5, p6, p7);
}
ImgResult SetCode93(DWORD p1, DWORD p2, DWORD p3) { return Call<41>(p1, p2, p3); }
ImgResult SetEAN13(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) { return Call<49>(p1, p2, p3, p4, p5, p6); }
ImgResult SetEAN8(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6) { return Call<51>(p1, p2, p3, p4, p5, p6); }
ImgResult SetIATA(DWORD p1, DWORD p2, DWORD p3) { return Call<53>(p1, p2, p3); }
ImgResult SetITF(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5) { return Call<55>(p1, p2, p3, p4, p5); }
ImgResult SetMSI(DWORD p1, DWORD p2, DWORD p3, DWORD p4) { return Call<63>(p1, p2, p3, p4); }
ImgResult SetRSS(DWORD p1, DWORD p2, DWORD p3) { return Call<75>(p1, p2, p3); }
ImgResult SetUPCA(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7) {
  return Call<79>(p1, p2, p3, p4, p5, p6, p7);
}
ImgResult SetUPCE(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8) {
  return Call<81>(p1, p2, p3, p4, p5, p6, p7, p8);
}
ImgResult SetLED(DWORD p1) { return Call<97>(p1); }
ImgResult SetBuzzer(DWORD p1) { return Call<99>(p1); }
ImgResult SetDeliberation(DWORD p1) { return Call<101>(p1); }
ImgResult SetVibrator(DWORD p1) { return Call<103>(p1); }

void Release() {
  Binding& b = binding();
  if (b.module != 0) win::FreeLibrary(b.module);
  b.module = 0;
}

}  // namespace kiv::lzrreadlib::pictor
