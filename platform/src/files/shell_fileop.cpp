/*
 * Deletes the files and folders named in a list of strings, either for good or, when the caller
 * wants undo, by moving them to a Trash folder below the machine's root. Names are taken one after
 * another and the first error code ends the call, so names before it are already gone. For the
 * trash, an info file with the old path and the local deletion time is created first, and the name
 * it gets also becomes the name of the moved item.
 */
#include "platform/files/shell_fileop.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/clock/systemtime.h"
#include "platform/files/files.h"
#include "platform/machine/hostpath.h"
#include "platform/machine/machine.h"

namespace fs = std::filesystem;

namespace {

// RFC 2396 escaping of a host path, as trash info files write it.
std::string UrlEscaped(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    // The slash stays plain so that the path keeps its separators; escaping goes byte by byte, so
    // a blank becomes %20 and a UTF-8 "é" becomes %C3%A9.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string LocalTimeStamp() {
  win::SYSTEMTIME t;
  win::GetLocalTime(&t);
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

// Reserves a free name in the trash by creating its info file first (O_EXCL), as the
// freedesktop rules ask, so that two deletes of equal names never take the same slot.
bool ReserveTrashName(const fs::path& trash, const std::string& base, const std::string& info, std::string* name) {
  // The first try is the plain name, the next ones count from 2: a second "a.txt" is stored as
  // "a.txt.2".
  for (int n = 1; n < 10000; ++n) {
    std::string candidate = n == 1 ? base : base + "." + std::to_string(n);
    std::FILE* f = std::fopen((trash / "info" / (candidate + ".trashinfo")).c_str(), "wx");
    if (f == nullptr) {
      // Only a taken name is worth another number; any other error, such as a missing info folder,
      // would meet every candidate.
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written = std::fputs(info.c_str(), f) >= 0;
    if (std::fclose(f) != 0 || !written) return false;
    *name = std::move(candidate);
    return true;
  }
  return false;
}

bool MoveToTrash(const fs::path& host) {
  const fs::path trash = kiv::machine::Current().root / "Trash";
  std::error_code ec;
  fs::create_directories(trash / "files", ec);
  fs::create_directories(trash / "info", ec);
  const std::string info = "[Trash Info]\nPath=" + UrlEscaped(host.string()) + "\nDeletionDate=" + LocalTimeStamp() + "\n";
  std::string name;
  if (!ReserveTrashName(trash, host.filename().string(), info, &name)) return false;
  const fs::path target = trash / "files" / name;
  fs::rename(host, target, ec);
  // A rename cannot cross file systems, so the item is copied, links as links, and removed only
  // once the copy succeeded.
  if (ec == std::errc::cross_device_link) {
    ec.clear();
    fs::copy(host, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) fs::remove_all(host, ec);
  }
  if (ec) fs::remove(trash / "info" / (name + ".trashinfo"), ec);
  return !ec;
}

}  // namespace

namespace win {

int SHFileOperation(SHFILEOPSTRUCTW* operation) {
  if (operation == nullptr || operation->pFrom == nullptr) return ERROR_INVALID_PARAMETER;
  if (operation->wFunc != FO_DELETE) return ERROR_INVALID_FUNCTION;
  // The list ends at an empty string, so the caller must put a second null after the last name.
  for (LPCWSTR name = operation->pFrom; *name != 0; name += std::char_traits<char16_t>::length(name) + 1) {
    auto resolved = kiv::machine::Resolve(name, nullptr, kiv::machine::Follow::No);
    std::error_code ec;
    // The status of the link itself is asked, so a dangling link can still be deleted; a root is
    // refused as if it did not exist.
    if (!resolved || resolved->isRoot || !fs::exists(fs::symlink_status(resolved->path, ec))) return ERROR_FILE_NOT_FOUND;
    if (operation->fFlags & FOF_ALLOWUNDO) {
      if (!MoveToTrash(resolved->path)) return ERROR_ACCESS_DENIED;
    } else {
      fs::remove_all(resolved->path, ec);
      if (ec) return ERROR_ACCESS_DENIED;
    }
  }
  return 0;
}

}  // namespace win
