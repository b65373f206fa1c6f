// A reader library of the terminal, loaded by its bare name for as long as the object lives
// (the platform counts references), with its functions looked up by name or by ordinal.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

namespace kiv::app {

class ReaderLibrary {
 public:
  explicit ReaderLibrary(const char16_t* name);
  ~ReaderLibrary();
  ReaderLibrary(const ReaderLibrary&) = delete;
  ReaderLibrary& operator=(const ReaderLibrary&) = delete;

  bool Loaded() const { return module_ != 0; }
  // The export as the function type F; null when the library or the export is missing.
  template <class F>
  F ByName(const char* name) const {
    return reinterpret_cast<F>(Find(name));
  }
  template <class F>
  F ByOrdinal(std::uint16_t ordinal) const {
    return reinterpret_cast<F>(Find(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(ordinal))));
  }

 private:
  void (*Find(const char* name) const)();
  win::HMODULE module_ = 0;
};

}  // namespace kiv::app
