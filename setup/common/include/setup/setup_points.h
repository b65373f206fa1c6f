// The four points at which the terminal's cabinet installer calls a cabinet's setup library,
// exported with C linkage under these names. Every point answers kSetupContinue, except that
// Install_Init may answer kSetupCancel to stop the installation before any file is copied.
#pragma once

#include "platform/base/types.h"

namespace kiv::setup {

inline constexpr int kSetupContinue = 0;
inline constexpr int kSetupCancel = 1;

using InstallInitPoint = int (*)(win::HWND parent, win::BOOL firstCall, win::BOOL previouslyInstalled,
                                 win::LPCWSTR installFolder);
using InstallExitPoint = int (*)(win::HWND parent, win::LPCWSTR installFolder, win::WORD failedFolders,
                                 win::WORD failedFiles, win::WORD failedKeys, win::WORD failedValues,
                                 win::WORD failedShortcuts);
using UninstallInitPoint = int (*)(win::HWND parent, win::LPCWSTR installFolder);
using UninstallExitPoint = int (*)(win::HWND parent);

inline constexpr char kInstallInit[] = "Install_Init";
inline constexpr char kInstallExit[] = "Install_Exit";
inline constexpr char kUninstallInit[] = "Uninstall_Init";
inline constexpr char kUninstallExit[] = "Uninstall_Exit";

}  // namespace kiv::setup
