// The terminal's storage root: "\" followed by the flash folder name the system library gives
// (SysGetSystemName selector 1), or "\FlashDisk" when that name is empty.
#pragma once

#include <string>

namespace kiv::setup {

std::u16string StorageRoot();

}  // namespace kiv::setup
