// The shape of every LZR function: the platform laser library's function of the operation (its
// arguments screened first), else the imager-backed behaviour, else "not available".
#pragma once

#include <string>
#include <type_traits>

#include "api_names.h"
#include "library.h"
#include "lzrreadlib/lzrreadlib.h"
#include "platform/process/module.h"
#include "lzr/lzr_driver.h"

namespace kiv::lzrreadlib {

inline constexpr LzrResult kUnavailable = -6;
inline constexpr LzrResult kScreenRefused = -3;

template <class... A>
using ExportOf = LzrResult (*)(A...);

// Every argument passes.
inline bool AnyArgument(std::size_t) { return true; }

// The platform library's function for the operation; null when it lacks it.
template <class F>
F LibraryFunction(const Library& lib, std::u16string_view name) {
  return reinterpret_cast<F>(win::GetProcAddressW(lib.laser, std::u16string(name).c_str()));
}

template <class... A, class Screen, class Imager>
LzrResult Forward(Op op, ExportOf<A...>, Screen screen, Imager imager, std::type_identity_t<A>... args) {
  const Library& lib = Lib();
  const std::u16string_view name = NameIn(op, lib.platform);
  if (lib.laser != 0 && !name.empty()) {
    const auto f = LibraryFunction<ExportOf<A...>>(lib, name);
    if (f == nullptr) return kUnavailable;
    if (!screen(lib.platform)) return kScreenRefused;
    return f(args...);
  }
  if (lib.imagerBacked && !name.empty()) return imager();
  return kUnavailable;
}

}  // namespace kiv::lzrreadlib
