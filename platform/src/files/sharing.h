// Windows share modes between the opens of this layer, in every process of the host.
#pragma once

#include "platform/base/types.h"

namespace kiv::sharing {

// Marks `fd` (open for reading: the marks are read locks) with the access and share mode of
// one open. False, with nothing marked, when another open's marks conflict; the marks go with
// the last descriptor of that open file description.
bool Claim(int fd, win::DWORD access, win::DWORD share);

// Whether an open with this access and share mode would be allowed now; marks nothing. `fd`
// may be any descriptor of the file.
bool Allowed(int fd, win::DWORD access, win::DWORD share);

}  // namespace kiv::sharing
