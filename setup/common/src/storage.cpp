#include "setup/storage.h"

#include <array>

#include "termsys/termsys.h"

namespace kiv::setup {

std::u16string StorageRoot() {
  std::array<char16_t, 260> name{};
  if (SysGetSystemName(1, name.data()) == 0 || name[0] == 0) return u"\\FlashDisk";
  return u"\\" + std::u16string(name.data());
}

}  // namespace kiv::setup
