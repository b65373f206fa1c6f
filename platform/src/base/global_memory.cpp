#include "platform/base/global_memory.h"

#include <new>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"

namespace {

struct GlobalBlock : kiv::handles::Object {
  std::vector<std::byte> bytes;
};

}  // namespace

namespace win {

HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
  try {
    auto block = std::make_shared<GlobalBlock>();
    block->bytes.resize(bytes);
    return kiv::handles::Insert(std::move(block));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  } catch (const std::length_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

void* GlobalLock(HGLOBAL block) {
  auto b = kiv::handles::Get<GlobalBlock>(block);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The table keeps the block alive until GlobalFree, so the address stays valid.
  return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL block) {
  if (!kiv::handles::Get<GlobalBlock>(block)) SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;  // no lock count is kept: the block is always unlocked afterwards
}

std::size_t GlobalSize(HGLOBAL block) {
  auto b = kiv::handles::Get<GlobalBlock>(block);
  return b ? b->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!kiv::handles::Get<GlobalBlock>(block) || !kiv::handles::Erase(block)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  return 0;
}

}  // namespace win
