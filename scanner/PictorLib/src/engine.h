// The imager engine of the terminal: chosen once from the platform name and build number by the
// engine table, loaded at the library's first use and kept until it is unloaded.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "pictorlib/pictorlib.h"
#include "platform/process/module.h"

namespace kiv::pictorlib {

inline constexpr ImgResult kUnavailable = -6;

enum class Adapter { None, A, B, C };

struct Engine {
  std::uint32_t type = 0;  // 0 to 12: the engine table's row
  win::HMODULE module = 0;
};

const Engine& CurrentEngine();
Adapter AdapterOf(std::uint32_t type);

// The engine's entry of that name, looked up at each call; null when missing.
template <class F>
F Entry(const char16_t* name) {
  const Engine& e = CurrentEngine();
  return e.module == 0 ? nullptr : reinterpret_cast<F>(win::GetProcAddressW(e.module, name));
}

// Calls the engine's entry with the arguments as given; -6 when it is missing.
template <class... A>
ImgResult CallEntry(const char16_t* name, std::type_identity_t<A>... args) {
  const auto f = Entry<ImgResult (*)(A...)>(name);
  return f != nullptr ? f(args...) : kUnavailable;
}

}  // namespace kiv::pictorlib
