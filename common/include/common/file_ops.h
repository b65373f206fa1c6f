// File chores on Windows path text: the read-only bit, the safe replacement of a file, and
// deleting or copying the files of one folder by pattern.
#pragma once

#include <cstdint>

namespace kiv::cmn {

// Sets (readOnly != 0) or clears only the read-only attribute. 0 when the file does not exist
// or the change fails.
int SetReadOnlyFile(const char16_t* path, int readOnly);

// Replaces target with newFile. The target never goes missing on the way: a backup
// "<target>.org" is made beside it (an old one is deleted first) and newFile is renamed over
// the target in one step; the backup is deleted afterwards. 1 when the target now has the new
// content; 0 otherwise (a missing target included), with newFile left where it was.
int SwitchFile(const char16_t* newFile, const char16_t* target);

// Deletes every file (not folder, not below) of folder that matches pattern, clearing its
// read-only bit first; failures are passed over. Always 1.
int Kiv_DeleteFolder(const char16_t* folder, const char16_t* pattern);

// Copies every file of source that matches pattern into the existing destination folder,
// replacing files there (after clearing their read-only bit). Folders and symbolic links are
// passed over. 1 when all were copied (also when none matched), 0 at the first failure, which
// ends the copying.
int Kiv_CopyFindFile(const char16_t* source, const char16_t* pattern, const char16_t* destination);

// Deletes the dated files of folder matching pattern (names starting with "yyyymmdd") that are
// more than days days old: a file dated exactly days ago stays. Names whose leading digits
// make no date count as very old. Always 1.
int DeleteOverDayFile(const char16_t* folder, const char16_t* pattern, std::int32_t days);

}  // namespace kiv::cmn
