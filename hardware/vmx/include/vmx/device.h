// Test controls of the device-memory stand-in.
#pragma once

namespace kiv::vmx {

// While set, every GetVMem fails.
void SetMappingFails(bool fails);
// Zero-fills every window mapped so far and clears the failure switch.
void Reset();

}  // namespace kiv::vmx
