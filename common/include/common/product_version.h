// The product version text of a program or library file.
#pragma once

namespace kiv::cmn {

// Capacity of the caller's version buffer, terminator included.
inline constexpr int kProductVersionCapacity = 64;

// Writes "0.0.0.0" to out (kProductVersionCapacity characters, may be null), then the
// ProductVersion string of the file's version resource in its first listed language and code
// page. 1 when that string was read; 0 when the file has no version resource, no such string,
// or one too long for out (out then keeps "0.0.0.0").
int Kiv_GetProductVersion(const char16_t* file, char16_t* out);

}  // namespace kiv::cmn
