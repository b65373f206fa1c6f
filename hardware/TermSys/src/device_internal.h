// The device's lock, shared by the exported functions and the control interface.
#pragma once

#include <initializer_list>
#include <mutex>
#include <string_view>

#include "termsys/device.h"

namespace kiv::termsys::detail {

std::mutex& Lock();
DeviceState& StateLocked();
void RecordLocked(std::string_view function, std::initializer_list<std::uint32_t> arguments);

}  // namespace kiv::termsys::detail
