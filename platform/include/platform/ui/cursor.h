// The cursor. A terminal shows one cursor for the whole machine, whichever program set it: the
// cursor set last is kept in the machine's run folder (run/cursor, with the process that set
// it), so that the desktop display shows it and a test of any process reads it. A cursor set by
// a process that has ended no longer counts: the machine shows the arrow again.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

namespace win {

// A cursor handle is the cursor's resource number (LoadCursor(0, IDC_WAIT) gives IDC_WAIT).
using HCURSOR = std::uint32_t;

inline constexpr UINT IDC_ARROW = 32512;
inline constexpr UINT IDC_WAIT = 32514;

// Only the system's cursors are known (instance 0); 0 for any other.
HCURSOR LoadCursor(HINSTANCE instance, UINT resource);
// Shows cursor on the machine (0: no cursor); the cursor shown until then.
HCURSOR SetCursor(HCURSOR cursor);
// The cursor the machine shows: the arrow until a running process set another.
HCURSOR GetCursor();

}  // namespace win

namespace kiv::ui {

// The framework's wait cursor: shown from construction until destruction. Waits nest within a
// process; the cursor shown before the outermost one comes back at its end.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

  // Shows the wait cursor again after something (a box) changed it while the wait goes on.
  void Restore();
};

}  // namespace kiv::ui
