// TEMPORARY: until process.h lands. Delete on merge.
#include "platform/pending_wait.h"
#include "platform/lasterror.h"
#include "waitable.h"
namespace win {
DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
  auto w = kiv::handles::Get<kiv::sync::Waitable>(h);
  if (!w) { SetLastError(ERROR_INVALID_HANDLE); return WAIT_FAILED; }
  return w->Wait(ms);
}
}  // namespace win
