// Replacing a file by moving another over it, with the old one parked beside it, so that at
// every moment either the old or the new file is at the target or waits parked, and a rerun
// after an interruption finishes the work.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace kiv::setup {

// Moves `installed` to `target`, parking an existing target as `parked` meanwhile:
// 1. a parked copy without target (an interrupted run) goes back to the target first; a parked
//    copy beside a target (a run that ended before its clean-up) is deleted;
// 2. the target is moved to the parked name; a target that cannot move stops here;
// 3. the installed file is moved to the target; when that fails the parked copy moves back;
// 4. the parked copy is deleted, only now.
// TRUE when the installed file is at the target; FALSE with the last error of the failed step.
win::BOOL MoveIntoPlace(const std::u16string& installed, const std::u16string& target, const std::u16string& parked);

// Removes the folder, then each parent folder up to the root, stopping at the first that cannot
// be removed (not empty). TRUE when the folder itself was removed.
win::BOOL RemoveFolderAndEmptyParents(const std::u16string& folder);

// Creates the folder level by level, each missing level in turn. TRUE when it is a folder after
// (a file of its name blocks it).
win::BOOL CreateFolderLevels(const std::u16string& folder);

}  // namespace kiv::setup
