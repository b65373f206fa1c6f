// The three engine adapters. ScanCoreA offers the IMG interface itself: calls go to the entry
// of the same name. ScanCoreB has an interface of its own (TD entries): arguments are reordered,
// cut to its 16-bit values, symbologies switched through a symbology array, value pairs split,
// and two value codes translated. ScanCoreC offers part of the IMG interface with result and
// value codes of its own, translated here.
#pragma once

#include <initializer_list>
#include <type_traits>

#include "engine.h"

namespace kiv::pictorlib {

namespace a {

template <class... A>
ImgResult Same(const char16_t* name, std::type_identity_t<A>... args) {
  return CallEntry<A...>(name, args...);
}

// Engine type 3 keeps 300 and 600 where the interface has 400 and 800.
DWORD DeliberationToEngine(DWORD value);
DWORD DeliberationFromEngine(DWORD value);

}  // namespace a

namespace b {

// A value as the engine's 16 bits.
inline DWORD Low(DWORD value) { return value & 0xFFFF; }
// A caller's 32-bit variable the engine fills with 16 bits: its upper half is cleared first.
inline DWORD* Zeroed(DWORD* p) {
  if (p != nullptr) *p &= 0xFFFF;
  return p;
}

// The symbology array with the entry of index set, to TDEnableSymbology (enable non-zero) or
// TDDisableSymbology.
ImgResult EnableStep(int index, DWORD enable);

// A symbology setter: its setup entry is looked up first (-6 when missing, nothing sent), then
// the enable step for each index (a failure is returned), then the setup entry; without a setup
// entry the enable step is the whole setter.
template <class... A>
ImgResult SetSymbology(std::initializer_list<int> indexes, DWORD enable, const char16_t* setup,
                       std::type_identity_t<A>... args) {
  ImgResult (*f)(A...) = nullptr;
  if (setup != nullptr) {
    f = Entry<ImgResult (*)(A...)>(setup);
    if (f == nullptr) return kUnavailable;
  }
  ImgResult r = 0;
  for (int index : indexes)
    if ((r = EnableStep(index, enable)) != 0) return r;
  return f != nullptr ? f(args...) : r;
}

// One half of a 16-bit value pair the engine keeps together (aimer and illumination, LED and
// buzzer): read alone, or written with the other half as it was read.
ImgResult GetHalf(const char16_t* getter, bool first, DWORD* value);
ImgResult SetHalf(const char16_t* getter, const char16_t* setter, bool first, DWORD value);

DWORD ScanModeToEngine(DWORD value);
DWORD ScanModeFromEngine(DWORD value);
DWORD ImageOptionToEngine(DWORD value);

ImgResult Connect();
ImgResult StartStream(DWORD p1, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6);
ImgResult CaptureSign(BYTE* image, DWORD p2, DWORD p3, DWORD p4, DWORD p5, DWORD p6, DWORD p7, DWORD p8);
ImgResult GetScanMode(DWORD* value);

}  // namespace b

namespace c {

ImgResult Translated(ImgResult engineResult);

template <class... A>
ImgResult Same(const char16_t* name, std::type_identity_t<A>... args) {
  return Translated(CallEntry<A...>(name, args...));
}

ImgResult GetLED(DWORD* value);
ImgResult SetLED(DWORD value);
ImgResult GetDeliberation(DWORD* value);
ImgResult SetDeliberation(DWORD value);

}  // namespace c

}  // namespace kiv::pictorlib
