#include "common/file_ops.h"

#include "common/date.h"

#include <string>

#include "folder_entries.h"
#include "logged_calls.h"
#include "platform/files/files.h"
#include "trace.h"

namespace kiv::cmn {
namespace {

using detail::ClearReadOnly;
using detail::Exists;
using detail::ForEachEntry;
using detail::InFolder;

// The backup is a copy, so the target stays in place until the rename replaces it at once.
int ReplaceKeepingTarget(const char16_t* newFile, const char16_t* target) {
  const std::u16string targetPath(target);
  const std::u16string backup = targetPath + u".org";
  if (Exists(backup) && (!ClearReadOnly(backup) || !logged::DeleteFile(backup.c_str()))) return 0;
  if (!Exists(targetPath) || !ClearReadOnly(targetPath)) return 0;
  if (!logged::CopyFile(targetPath.c_str(), backup.c_str(), win::TRUE)) return 0;
  const bool replaced = win::MoveFileEx(newFile, targetPath.c_str(), win::MOVEFILE_REPLACE_EXISTING) != 0;
  logged::DeleteFile(backup.c_str());
  return replaced ? 1 : 0;
}

}  // namespace

int SetReadOnlyFile(const char16_t* path, int readOnly) {
  const win::DWORD attributes = win::GetFileAttributes(path);
  if (attributes == win::INVALID_FILE_ATTRIBUTES) return 0;
  const win::DWORD changed =
      readOnly != 0 ? attributes | win::FILE_ATTRIBUTE_READONLY : attributes & ~win::FILE_ATTRIBUTE_READONLY;
  return win::SetFileAttributes(path, changed);
}

int SwitchFile(const char16_t* newFile, const char16_t* target) {
  KIV_TRACE_START(nullptr, u"SwitchFile", u"%s, %s", newFile, target);
  const int result = ReplaceKeepingTarget(newFile, target);
  KIV_TRACE_END(u"%d", result);
  return result;
}

int Kiv_DeleteFolder(const char16_t* folder, const char16_t* pattern) {
  KIV_TRACE_START(nullptr, u"Kiv_DeleteFolder", u"%s, %s", folder, pattern);
  ForEachEntry(folder, pattern, [&](const std::u16string& name, win::DWORD attributes) {
    if ((attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
    const std::u16string path = InFolder(folder, name.c_str());
    // A symbolic link goes itself; its target's read-only bit is not ours to change.
    if ((attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) == 0) ClearReadOnly(path);
    logged::DeleteFile(path.c_str());
    return true;
  });
  KIV_TRACE_END(u"%d", 1);
  return 1;
}

int Kiv_CopyFindFile(const char16_t* source, const char16_t* pattern, const char16_t* destination) {
  KIV_TRACE_START(nullptr, u"Kiv_CopyFindFile", u"%s, %s, %s", source, pattern, destination);
  const bool copied = ForEachEntry(source, pattern, [&](const std::u16string& name, win::DWORD attributes) {
    if ((attributes & (win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return true;
    // An empty destination would put the copies in the current folder.
    if (destination == nullptr || destination[0] == u'\0') return false;
    const std::u16string from = InFolder(source, name.c_str());
    const std::u16string to = InFolder(destination, name.c_str());
    if (from.empty() || to.empty()) return false;
    if (Exists(to)) ClearReadOnly(to);
    return logged::CopyFile(from.c_str(), to.c_str(), win::FALSE) != 0;
  });
  KIV_TRACE_END(u"%d", copied ? 1 : 0);
  return copied ? 1 : 0;
}

int DeleteOverDayFile(const char16_t* folder, const char16_t* pattern, std::int32_t days) {
  KIV_TRACE_START(nullptr, u"DeleteOverDayFile", u"%s, %s, %d", folder, pattern, days);
  const std::int32_t today = KivDate_DateToJulius(KivDate_GetToday());
  ForEachEntry(folder, pattern, [&](const std::u16string& name, win::DWORD attributes) {
    if ((attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
    std::int32_t date = 0;
    for (std::size_t i = 0; i < name.size() && i < 8 && name[i] >= u'0' && name[i] <= u'9'; ++i) {
      date = date * 10 + (name[i] - u'0');
    }
    if (static_cast<std::int64_t>(KivDate_DateToJulius(date)) + days < today) {
      logged::DeleteFile(InFolder(folder, name.c_str()).c_str());
    }
    return true;
  });
  KIV_TRACE_END(u"%d", 1);
  return 1;
}

}  // namespace kiv::cmn
