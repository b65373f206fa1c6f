// The options record as the platforms' laser libraries take it, and the defaults export.
// Platforms 6 and 7 take a 228-byte record of twelve codes (the code mask, the first twelve code
// records, the option bytes and the first six words); the others the 252-byte record without
// its reserved groups. The library converts both ways, so callers always see LzrOptions.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "dispatch.h"

namespace kiv::lzrreadlib {

using PlatformRecord = std::array<std::uint8_t, sizeof(lzr::LzrOptions)>;

void FromPlatformRecord(std::size_t platform, const PlatformRecord& record, lzr::LzrOptions* options);
PlatformRecord ToPlatformRecord(std::size_t platform, const lzr::LzrOptions& options);

// A record the library fills: its form zeroed, then converted into the caller's record.
template <class F, class Imager, class Call>
LzrResult GetRecord(Op op, lzr::LzrOptions* options, Imager imager, Call call) {
  const Library& lib = Lib();
  const std::u16string_view name = NameIn(op, lib.platform);
  if (lib.laser != 0 && !name.empty()) {
    const F f = LibraryFunction<F>(lib, name);
    if (f == nullptr) return kUnavailable;
    PlatformRecord record{};
    const LzrResult r = call(f, record.data());
    FromPlatformRecord(lib.platform, record, options);
    return r;
  }
  if (lib.imagerBacked && !name.empty()) return imager();
  return kUnavailable;
}

// A record the library takes: the caller's converted into the platform's form.
template <class F, class Imager, class Call>
LzrResult PutRecord(Op op, const lzr::LzrOptions* options, Imager imager, Call call) {
  const Library& lib = Lib();
  const std::u16string_view name = NameIn(op, lib.platform);
  if (lib.laser != 0 && !name.empty()) {
    const F f = LibraryFunction<F>(lib, name);
    if (f == nullptr) return kUnavailable;
    const PlatformRecord record = ToPlatformRecord(lib.platform, *options);
    return call(f, record.data());
  }
  if (lib.imagerBacked && !name.empty()) return imager();
  return kUnavailable;
}

LzrResult SetDefaultSymbologyEx();

}  // namespace kiv::lzrreadlib
