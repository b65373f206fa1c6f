// Modal loops: a dialog runs its own message loop, nested in whatever loop the thread was in,
// until EndDialog.
#pragma once

#include <cstdint>
#include "platform/base/function_ref.h"
#include "platform/windows/messages.h"

namespace win {
// Ends the dialog's modal loop with the result; the loop ends after the current message.
BOOL EndDialog(HWND dialog, std::intptr_t result);
}  // namespace win

namespace kiv::modal {

// Runs the thread's messages until EndDialog(dialog, result) or the dialog is destroyed (-1),
// with the owner (if given) disabled meanwhile as DialogBox does; destroys the dialog and
// returns the result. A WM_QUIT ends the loop (-1) and is posted again for the outer loop.
// preTranslate may consume a message before it is dispatched (dialog keyboard handling), or change
// it: what it leaves is dispatched. It is asked for every message, so it is called as a plain
// function.
std::intptr_t RunModalLoop(win::HWND dialog, win::HWND owner, FunctionRef<bool(win::MSG&)> preTranslate = {});

}  // namespace kiv::modal
