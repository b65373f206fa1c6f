// In-place trimming of white space (the system's one white-space set, kiv::text::IsSpace).
#pragma once

namespace kiv::cmn {

// Overwrite trailing white space with terminators; return the same pointer (null for null).
// The 8-bit form trims ASCII white space only: bytes above 0x7F are lead bytes or characters
// of the ANSI code page, never white space.
char* trim_rightA(char* text);
char16_t* trim_right(char16_t* text);

#if defined(KIV_TERMINAL_BUILD)
// Moves the text after its leading white space, with its terminator, to the start.
char16_t* trim_left(char16_t* text);
#endif

}  // namespace kiv::cmn
