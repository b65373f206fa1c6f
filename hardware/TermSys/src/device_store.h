// Where the device's state lives: the machine's run folder, shared by every process of the
// machine. Readers take the state file whole without a lock (it is only ever replaced by a
// rename); changes and journal lines are made under the lock of the device's folder.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "termsys/device.h"

namespace kiv::termsys::detail {

// The state as kept; a fresh device while none is kept yet.
DeviceState Read();

// Under the device's lock: appends the action to the journal (none when function is empty),
// applies change to the kept state and keeps the result. False when the device's folder cannot
// be used.
bool Change(std::string_view function, std::initializer_list<std::uint32_t> arguments,
            const std::function<void(DeviceState&)>& change);
// Appends a request that changes no kept state to the journal, without taking the device's
// lock: one short append never interleaves with another.
bool Note(std::string_view function, const std::vector<std::uint32_t>& arguments);

}  // namespace kiv::termsys::detail
