// KivFn7: posts the registered key message NELVO_KIV_FN to the window in front, with the key
// that the program's own file name names.
#include "key_name.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"

int main() {
  const std::u16string self = kiv::text::Utf8ToUtf16(kiv::process::ExecutablePath().string());
  const win::UINT message = win::RegisterWindowMessage(u"NELVO_KIV_FN");
  if (const win::HWND front = win::GetForegroundWindow(); front != 0)
    win::PostMessage(front, message, kiv::fnkey::KeyOfProgramName(self), 0);
  kiv::process::ExitProcess(0);
}
