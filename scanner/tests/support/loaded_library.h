// A library the test loads as the terminal's programs do (LoadLibrary of its bare name from the
// program folder), and frees at the end, so that what it found out at its first use is found
// out again by the next test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/process/module.h"

namespace kiv::lzr::testing {

class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char16_t* name) : module_(win::LoadLibrary(name)) {
    EXPECT_NE(module_, 0u) << "the library loads";
  }
  ~LoadedLibrary() {
    if (module_ != 0) win::FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // The export of that name, as the function type F.
  template <class F>
  F Function(const char* name) const {
    const auto f = reinterpret_cast<F>(win::GetProcAddress(module_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  template <class F>
  F ByOrdinal(std::uintptr_t ordinal) const {
    const auto f = reinterpret_cast<F>(win::GetProcAddress(module_, reinterpret_cast<win::LPCSTR>(ordinal)));
    EXPECT_NE(f, nullptr) << "ordinal " << ordinal;
    return f;
  }

 private:
  win::HMODULE module_;
};

}  // namespace kiv::lzr::testing
