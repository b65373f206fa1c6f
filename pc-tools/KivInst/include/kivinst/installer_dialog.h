// The installer's progress dialog (template 102): its layout, and what it shows of a transfer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.h"
#include "platform/controls/dialog.h"

namespace kiv::inst {

inline constexpr int kProgressBar = 1005;
inline constexpr int kFileName = 1006;
inline constexpr int kCancelButton = 1008;
inline constexpr int kStatusLine = 1010;
inline constexpr int kPercent = 1011;

// "Device Initial Setup", without system menu; the CANCEL button starts hidden.
kiv::dialogs::DialogTemplate InstallerDialogTemplate();

// A transfer's state: the bar runs from 0 to the total at the count done, the file is named
// without its folder, and the percent text shown as given.
void ShowFileProgress(win::HWND dialog, const std::u16string& file, std::uint32_t done, std::uint32_t total,
                      const std::u16string& percent);

// A command ended: the bar back at 0 and no file name; the percent text stays.
void ClearFileProgress(win::HWND dialog);

// A status line of its own: the bar back at 0, no file name and no percent.
void ResetProgress(win::HWND dialog, const std::u16string& status);

}  // namespace kiv::inst
