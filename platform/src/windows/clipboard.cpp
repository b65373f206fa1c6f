#include "platform/windows/clipboard.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "machine/run_paths.h"
#include "platform/base/lasterror.h"
#include "platform/base/unique_fd.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"
#include "platform/windows/registered_messages.h"

namespace fs = std::filesystem;

namespace {

struct OpenState {
  std::mutex mutex;
  kiv::UniqueFd lock;                   // exclusive flock on run/clipboard.lock while open here
  std::vector<win::HGLOBAL> handedOut;  // blocks GetClipboardData gave, freed at close
};
OpenState& state() {
  static OpenState* s = new OpenState;
  return *s;
}

fs::path folder() { return kiv::machine::Current().root / "clipboard"; }
fs::path fileOf(win::UINT format) { return folder() / std::to_string(format); }

win::UINT stored(win::UINT format) { return format == win::CF_BITMAP ? win::CF_DIB : format; }

bool isOpenHere() { return static_cast<bool>(state().lock); }

}  // namespace

namespace win {

BOOL OpenClipboard(HWND) {
  OpenState& s = state();
  std::lock_guard guard(s.mutex);
  if (s.lock) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const fs::path run = kiv::machine::RunDir();
  if (run.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  kiv::UniqueFd fd(::open((run / "clipboard.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  s.lock = std::move(fd);
  return TRUE;
}

BOOL CloseClipboard() {
  OpenState& s = state();
  std::lock_guard guard(s.mutex);
  if (!s.lock) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  for (HGLOBAL h : s.handedOut) GlobalFree(h);
  s.handedOut.clear();
  s.lock = kiv::UniqueFd();
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!isOpenHere()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::error_code ec;
  fs::remove_all(folder(), ec);
  return ec ? FALSE : TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!isOpenHere() || format == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  const void* bytes = GlobalLock(data);
  if (bytes == nullptr) return 0;
  std::error_code ec;
  fs::create_directories(folder(), ec);
  const std::string_view content(static_cast<const char*>(bytes), GlobalSize(data));
  if (!kiv::files::WriteAllAtomic(fileOf(stored(format)), content)) return 0;
  GlobalFree(data);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  if (!isOpenHere()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  std::string bytes;
  if (!kiv::files::ReadAll(fileOf(stored(format)), bytes)) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (block == 0) return 0;
  if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  OpenState& s = state();
  std::lock_guard guard(s.mutex);
  s.handedOut.push_back(block);
  return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::error_code ec;
  return fs::is_regular_file(fileOf(stored(format)), ec) ? TRUE : FALSE;
}

UINT RegisterClipboardFormat(LPCWSTR name) { return RegisterWindowMessage(name); }

}  // namespace win

namespace kiv::clipboard {

std::optional<std::string> Read(win::UINT format) {
  std::string bytes;
  if (!kiv::files::ReadAll(fileOf(stored(format)), bytes)) return std::nullopt;
  return bytes;
}

std::vector<win::UINT> Formats() {
  std::vector<win::UINT> formats;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && name.size() <= 9 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      formats.push_back(static_cast<win::UINT>(std::stoul(name)));
  }
  std::sort(formats.begin(), formats.end());
  return formats;
}

bool Put(win::UINT format, std::string_view bytes) {
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_SHARE, bytes.size());
  if (block == 0) return false;
  if (!bytes.empty()) std::memcpy(win::GlobalLock(block), bytes.data(), bytes.size());
  win::GlobalUnlock(block);
  if (win::SetClipboardData(format, block) != 0) return true;
  win::GlobalFree(block);
  return false;
}

}  // namespace kiv::clipboard
