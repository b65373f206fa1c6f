// Names of the link library's codes for logs and displays: "%s(%d)" of the name and the value
// ("%s(%d:0x%08x)" for return codes), "non" for a value without a name ("No Message" for
// function codes). Each function writes into a buffer of its own that its next call overwrites.
#pragma once

#include <cstdint>

namespace kiv::kivzly {

const char16_t* EventText(std::uint32_t event);
const char16_t* InterfaceText(std::uint32_t type);  // the low byte counts
const char16_t* ReturnText(std::int32_t code);
const char16_t* SideText(std::uint32_t side);
const char16_t* CommandText(std::uint32_t command);
const char16_t* StatusText(std::uint32_t status);
const char16_t* FunctionText(std::uint32_t function);

}  // namespace kiv::kivzly
