// Where the device's state lives: a mapping shared by every process of the machine (see
// shared_device.h). Each process keeps the state parsed and parses it again only when the
// mapping's stamp says another process changed it, so queries and unchanged settings cost no
// system call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/function_ref.h"
#include "termsys/device.h"

namespace kiv::termsys::detail {

// The state as kept; a fresh device while none is kept yet.
DeviceState Read();
// Calls read with the state as kept, without copying it; read must not call back into the device.
void Inspect(kiv::FunctionRef<void(const DeviceState&)> read);

// Under the device's lock: applies change to the kept state in place, keeps the result when
// change says it changed something, and appends the action to the journal (none when function is
// empty). A setting asked for as it already is costs only its journal line. False when the device
// cannot be used.
bool Change(std::string_view function, std::initializer_list<std::uint32_t> arguments,
            kiv::FunctionRef<bool(DeviceState&)> change);

// Sets field to value: whether that changed it.
template <class T, class V>
bool Assign(T& field, const V& value) {
  if (field == value) return false;
  field = value;
  return true;
}

// Sets the entry of key in map to value (making the entry when there is none): whether that
// changed the map.
template <class Map, class K, class V>
bool AssignEntry(Map& map, const K& key, const V& value) {
  const auto [it, made] = map.try_emplace(key, value);
  return made || Assign(it->second, value);
}
// Appends a request that changes no kept state to the journal. Allocates nothing: drivers note
// their requests from threads that must not (the laser driver's scan loop).
bool Note(std::string_view function, std::span<const std::uint32_t> arguments);

// A blank and the most digits of a 32-bit argument.
inline constexpr std::size_t kJournalArgumentWidth = 11;
// Writes the journal line of a call into out: the function name, then the arguments,
// blank-separated. The line, or an empty one when out is too small.
std::string_view WriteJournalLine(std::span<char> out, std::string_view function,
                                  std::span<const std::uint32_t> arguments);

}  // namespace kiv::termsys::detail
