// What every engine entry does first: write itself into the journal and answer an overridden
// result, and the settings store the plain setters and getters use.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "hwjournal/journal.h"
#include "platform/base/types.h"
#include "platform/text/text.h"
#include "scancore/imager.h"

namespace kiv::scancore::entry {

using Callback = win::DWORD (*)();

template <class T>
kiv::hwjournal::Arg Written(T value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return kiv::hwjournal::Arg(std::string_view(value));
  } else if constexpr (std::is_same_v<T, const char16_t*>) {
    return kiv::hwjournal::Arg(value == nullptr ? std::string("null") : kiv::text::Utf16ToUtf8(value));
  } else if constexpr (std::is_same_v<T, Callback>) {
    return kiv::hwjournal::Arg(value == nullptr ? "none" : "callback");
  } else if constexpr (std::is_pointer_v<T>) {
    return kiv::hwjournal::Arg(value == nullptr ? "null" : "&");
  } else {
    return kiv::hwjournal::Arg(static_cast<std::int64_t>(value));
  }
}

// Journals the call; the overridden result, if the test set one.
template <class... A>
std::optional<std::int32_t> Enter(const char* library, const char* name, A... args) {
  kiv::hwjournal::Record(library, name, {Written(args)...});
  return Overridden(name);
}

inline std::int32_t Store(const char* key, std::initializer_list<std::uint32_t> values) {
  SetValues(key, values);
  return 0;
}

// The stored values into the outputs, in order (0 where none is stored); wide writes 32 bits,
// narrow the low 16 bits only, as a 16-bit engine does.
template <bool Wide>
std::int32_t Fill(const char* key, std::initializer_list<win::DWORD*> outputs) {
  const std::vector<std::uint32_t> values = Values(key);
  std::size_t i = 0;
  for (win::DWORD* out : outputs) {
    const std::uint32_t v = i < values.size() ? values[i] : 0;
    ++i;
    if (out == nullptr) continue;
    if constexpr (Wide) *out = v;
    else *reinterpret_cast<std::uint16_t*>(out) = static_cast<std::uint16_t>(v);
  }
  return 0;
}

// The plain entries, each after journaling its call (and answering an overridden result):
// one that does nothing, a getter of a kept setting, a setter that keeps it, and a symbology's
// setter, which also switches the symbology by its first value.
template <class... A>
std::int32_t Nothing(const char* library, const char* name, A... args) {
  if (const auto r = Enter(library, name, args...)) return *r;
  return 0;
}

template <bool Wide = true, class... P>
std::int32_t Get(const char* library, const char* name, const char* key, P... outputs) {
  if (const auto r = Enter(library, name, outputs...)) return *r;
  return Fill<Wide>(key, {outputs...});
}

template <class... V>
std::int32_t Set(const char* library, const char* name, const char* key, V... values) {
  if (const auto r = Enter(library, name, values...)) return *r;
  return Store(key, {values...});
}

template <class... V>
std::int32_t SetSymbology(const char* library, const char* name, const char* key, win::DWORD enable, V... values) {
  if (const auto r = Enter(library, name, enable, values...)) return *r;
  Enable(key, enable != 0);
  return Store(key, {enable, values...});
}

// A decode wait as the engines answer it: the reads joined by the decode mode's separator into
// the caller's text (1024 characters), one identifier per item.
std::int32_t Wait(win::DWORD timeoutMs, char16_t* text, win::BYTE* identifiers, Callback callback, std::int32_t read,
                  std::int32_t timedOut, std::int32_t cancelled);
// The raw form: the read's bytes (its text in the machine's code page, at most 4096) into
// data and their number into *length.
std::int32_t WaitRaw(win::DWORD timeoutMs, win::BYTE* data, win::BYTE* identifiers, win::DWORD* length,
                     Callback callback, std::int32_t read, std::int32_t timedOut, std::int32_t cancelled);

}  // namespace kiv::scancore::entry
