// SyncGate's warning dialog: the texts by the system's language, and the program that shows it
// only when the sync manager may use USB.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace kiv::syncgate {

struct WarningTexts {
  std::u16string caption;
  std::u16string message;
  std::u16string button;
  std::u16string fontFace;  // 12 points
};

// Japanese texts for the system locale 1041, the template's English ones otherwise.
WarningTexts TextsFor(win::WORD systemLocale);

// Runs the warning modally (the button ends it). The window's title is the caption.
void RunWarning(const WarningTexts& texts);

// The program: the test, then the warning when USB is allowed. Whether it was shown.
bool RunSyncGate();

}  // namespace kiv::syncgate
