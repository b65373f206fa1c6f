#include "platform/drawing/bitmap_file.h"

#include <optional>
#include <span>
#include <vector>

#include "platform/files/files.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"

namespace win {
namespace {

// Through the layer's own file calls, so that a bitmap path stays inside its root.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(LPCWSTR fileName) {
  const HANDLE file = CreateFile(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{file};
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  // Larger than any bitmap the reader accepts: 4 bytes a pixel plus headers and colour table.
  constexpr std::uint64_t kLargest = kiv::bmp::kMaxPixels * 4 + 4096;
  if (size == INVALID_FILE_SIZE || high != 0 || size > kLargest) {
    SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(size);
  DWORD done = 0;
  while (done < size) {
    DWORD read = 0;
    if (!ReadFile(file, bytes.data() + done, size - done, &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

HANDLE LoadImage(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT load) {
  if (type != IMAGE_BITMAP || (load & LR_LOADFROMFILE) == 0 || cx != 0 || cy != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  return SHLoadDIBitmap(name);
}

HBITMAP SHLoadDIBitmap(LPCWSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto bytes = ReadWholeFile(fileName);
  if (!bytes) return 0;
  auto image = kiv::bmp::Decode(*bytes);
  if (!image) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  return kiv::gdi::CreateBitmap(std::move(*image));
}

}  // namespace win
